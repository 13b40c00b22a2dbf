#pragma once
// What each check before a run says it checked, as its line starts
// ("<what> ... ok"), built here once: the checks, the run and the tests that
// expect their lines all take them from these functions. Paths are shown
// with the system's separators.
#include <QString>

class TvnxTextosRevision {
public:
    static QString ConversionEnCurso(const QString& ARutaDirDatos);
    // AVersionMayor: 3 or 5; ACarpeta: the tools' folder.
    static QString Herramientas(int AVersionMayor, const QString& ACarpeta);
    // ARutaConfiguracion: the firebird.conf of the Firebird 5.0 tools.
    static QString TrabajadoresRestauracion(const QString& ARutaConfiguracion);
    static QString BdSeguridad(const QString& ARuta);
    static QString EscrituraDatos(const QString& ARutaDirDatos);
    static QString EscrituraBitacoras(const QString& ACarpetaLog);
    static QString Espacio(const QString& ARutaDirDatos);
    static QString EscrituraServidor(const QString& ACarpetaRespaldos);
    // The attachment check, with the security database when it is converted too.
    static QString UsuariosConectados(bool AConSeguridad);
};
