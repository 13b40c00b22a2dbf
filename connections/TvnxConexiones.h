#pragma once
// The machine's named connections: where each one's data folder is and how to
// reach it. Loaded from and saved to the machine-wide settings file under
// \Software\Velantix\Conexiones, one sub-key per connection.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qm {

// Ordinals are stored in the settings file. Other programs of the suite may
// store ordinals this program does not know; they are carried through as they
// are (hence the fixed underlying type).
enum TTipoAcceso : int { taRemoto = 0, taLocal = 1 };
enum TProtocolo : int { prTCP = 0, prNetBeui = 1, prSPX = 2 };

struct TDatosConexion {
    TTipoAcceso TipoAcceso = taRemoto;
    QString ServerName;  // may carry a port after "/" (srv/3050); empty for a local connection
    TProtocolo Protocolo = prTCP;  // always prTCP for a local connection
    QString DirDatos;    // the data folder as the server sees it
};

// Every operation on the list loads it first when it has not been loaded yet.
class TvnxConexiones : public QObject {
    Q_OBJECT
public:
    explicit TvnxConexiones(QObject* AOwner = nullptr);
    ~TvnxConexiones() override;

    void Clear();
    // Replaces the list with the stored connections; an unreadable or invalid
    // stored connection is skipped without a message.
    void Load();
    // Replaces the stored catalogue with the list. Write failures are not reported.
    void Save();
    // Replaces Lista with the names in list order.
    void GetNames(QStringList& Lista);
    // Validates (warning through showWarning, silent while loading) and
    // appends; false when the data are not valid.
    bool Add(const QString& AConnectName, TTipoAcceso ATipoAcceso, const QString& AServerName, TProtocolo AProtocolo,
             const QString& ADirDatos);
    // Nothing when the name is unknown. Deleting the current connection leaves
    // none selected.
    void Delete(const QString& AConnectName);

    QString ConexionActual() const { return FConexionActual; }
    // Selects by name; an unknown name
    // raises "Error al seleccionar conexión. <name> no existe.".
    void SetConexionActual(const QString& V);
    bool UsarSintaxisLegacy() const { return FUsarSintaxisLegacy; }
    void SetUsarSintaxisLegacy(bool value) { FUsarSintaxisLegacy = value; }
    bool Loaded() const { return FLoaded; }

    // About the current connection; each raises "No esta asignada una
    // conexión." when none is selected.
    TTipoAcceso TipoAcceso() const;
    QString ServerName() const;  // every "/" turned into ":"
    TProtocolo Protocolo() const;
    QString DirDatos() const;
    // Connection path of the data folder: xnet://D or inet://S/D, or in the
    // legacy syntax D, \\S\D (NetBEUI) or S:D.
    QString DataBasePath() const;

private:
    struct Entrada {
        QString Nombre;
        std::unique_ptr<TDatosConexion> Datos;
    };

    // The list is read from the settings file before its first use, so that
    // a change and a save never drop stored connections that were not loaded.
    void EnsureLoaded();
    int IndexOf(const QString& name) const;
    bool Validar(const QString& AConnectName, TTipoAcceso ATipoAcceso, const QString& AServerName,
                 const QString& ADirDatos) const;
    const TDatosConexion& Actual() const;

    std::vector<Entrada> FConexiones;
    QString FConexionActual;
    int FIndex = -1;
    bool FLoaded = false;
    bool FEnLoad = false;
    bool FUsarSintaxisLegacy = false;
};

} // namespace qm
