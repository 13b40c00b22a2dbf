#pragma once
// The program's positional command-line arguments: database path, company id,
// user, password, connection name. No switches; a missing argument is empty.
#include <QString>
#include <QStringList>

class TvnxParametrosLineaComando {
public:
    // Reads the running program's command line.
    TvnxParametrosLineaComando();
    // `arguments` as the program receives them: its own path first.
    // Throws std::invalid_argument when argument 2 is present and not an integer.
    explicit TvnxParametrosLineaComando(const QStringList& arguments);

    const QString& DatabasePath() const { return FDatabasePath; }
    int EmpresaId() const { return FEmpresaId; }
    const QString& Usuario() const { return FUsuario; }
    const QString& Password() const { return FPassword; }
    const QString& NombreConexion() const { return FNombreConexion; }

    // The running program's arguments, its own path first; empty without an application object.
    static QStringList ArgumentosDelPrograma();
    // Argument `position` counted from 1 after the program's path; empty when missing.
    static QString Argumento(const QStringList& arguments, int position);

private:
    QString FDatabasePath;
    int FEmpresaId = 0;
    QString FUsuario;
    QString FPassword;
    QString FNombreConexion;
};
