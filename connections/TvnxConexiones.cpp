/*
 * Keeps the list of named database connections stored under \Software\Velantix\Conexiones at the
 * local-machine root, one subkey per connection holding access type, server, protocol and data
 * folder. Load reads every subkey into owned records, and Save deletes the whole key and writes
 * the list back. Save, GetNames, Add, Delete and SetConexionActual load the list on first use.
 * FIndex marks the current connection, which SetConexionActual chooses. TipoAcceso, ServerName,
 * Protocolo, DirDatos and DataBasePath read from that connection and throw when none is chosen.
 */
#include "TvnxConexiones.h"

#include "Exception.h"
#include "TxmlRegistry.h"
#include "WarningHook.h"

namespace qm {

namespace {

const QString kClave = QStringLiteral("\\Software\\Velantix\\Conexiones");
const QString kTipoAcceso = QStringLiteral("Tipo de acceso");
const QString kServidor = QStringLiteral("Nombre del servidor");
const QString kProtocolo = QStringLiteral("Protocolo");
const QString kDirectorio = QStringLiteral("Directorio de datos");

[[noreturn]] void fallar(const QString& message) { throw Exception(message.toStdString()); }

} // namespace

TvnxConexiones::TvnxConexiones(QObject* AOwner) : QObject(AOwner) {}

TvnxConexiones::~TvnxConexiones() { Clear(); }

void TvnxConexiones::Clear()
{
    FConexiones.clear();
    FIndex = -1;  // the records it pointed into are gone
}

// A linear, case-insensitive search by name, so "Central" and "CENTRAL" are the same connection;
// it returns -1 when the name is absent.
int TvnxConexiones::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < FConexiones.size(); ++i)
        if (FConexiones[i].Nombre.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void TvnxConexiones::Load()
{
    // This is taken before Clear resets FIndex, so that the selection can be looked up again by
    // name once the list is reloaded.
    const bool seleccionada = FIndex >= 0;
    QStringList nombres;
    {
        TxmlRegistry registro;
        registro.SetAccess(KEY_READ);
        registro.SetRootKey(HKEY_LOCAL_MACHINE);
        if (registro.OpenKey(kClave, false))
            registro.GetKeyNames(nombres);
        registro.CloseKey();

        Clear();
        // FEnLoad stops Add's EnsureLoaded from starting a nested Load and silences Validar's
        // warnings, so a duplicate or incomplete stored entry is just skipped.
        FEnLoad = true;
        for (const QString& nombre : nombres) {
            if (!registro.OpenKey(kClave + QLatin1Char('\\') + nombre, false))
                continue;
            try {
                const QString servidor = registro.ReadString(kServidor);
                const int protocolo = registro.ReadInteger(kProtocolo);
                const QString directorio = registro.ReadString(kDirectorio);
                const int tipo = registro.ReadInteger(kTipoAcceso);
                // An ordinal this program does not know belongs to another
                // program of the suite: it is kept as read, so that the next
                // Save, which rewrites the whole key, writes it back.
                Add(nombre, static_cast<TTipoAcceso>(tipo), servidor, static_cast<TProtocolo>(protocolo), directorio);
            } catch (const std::exception&) {
                // An unreadable connection is skipped; the others still load.
            }
            registro.CloseKey();
        }
        FEnLoad = false;
    }
    FLoaded = true;
    // A selection survives a reload when its connection is still there.
    if (seleccionada)
        FIndex = IndexOf(FConexionActual);
}

void TvnxConexiones::EnsureLoaded()
{
    if (!FLoaded && !FEnLoad)
        Load();
}

void TvnxConexiones::Save()
{
    // Loading first matters here: deleting the key while the list is still unloaded would erase
    // every stored connection.
    EnsureLoaded();
    TxmlRegistry registro;
    registro.SetRootKey(HKEY_LOCAL_MACHINE);
    // The whole key is rewritten. Stored connections that are no longer in the list disappear, and
    // any value this class does not write is dropped.
    registro.DeleteKey(kClave);
    for (const Entrada& e : FConexiones) {
        registro.OpenKey(kClave + QLatin1Char('\\') + e.Nombre, true);
        registro.WriteInteger(kTipoAcceso, e.Datos->TipoAcceso);
        registro.WriteString(kServidor, e.Datos->ServerName);
        registro.WriteInteger(kProtocolo, e.Datos->Protocolo);
        registro.WriteString(kDirectorio, e.Datos->DirDatos);
        registro.CloseKey();
    }
}

void TvnxConexiones::GetNames(QStringList& Lista)
{
    EnsureLoaded();
    Lista.clear();
    for (const Entrada& e : FConexiones)
        Lista << e.Nombre;
}

bool TvnxConexiones::Validar(const QString& AConnectName, TTipoAcceso ATipoAcceso, const QString& AServerName,
                             const QString& ADirDatos) const
{
    QString problema;
    // A name already in the list, compared without case, is refused just like an empty one.
    if (AConnectName.trimmed().isEmpty() || IndexOf(AConnectName) >= 0)
        problema = QStringLiteral("El nombre de la conexión no es válido.");
    else if (ATipoAcceso == taRemoto && AServerName.trimmed().isEmpty())
        problema = QStringLiteral("El nombre del servidor no es válido.");
    else if (ADirDatos.trimmed().isEmpty())
        problema = QStringLiteral("El directorio de datos de la conexión no es válido.");
    else
        return true;
    if (!FEnLoad)
        showWarning(problema);
    return false;
}

bool TvnxConexiones::Add(const QString& AConnectName, TTipoAcceso ATipoAcceso, const QString& AServerName,
                         TProtocolo AProtocolo, const QString& ADirDatos)
{
    EnsureLoaded();
    if (!Validar(AConnectName, ATipoAcceso, AServerName, ADirDatos))
        return false;
    auto datos = std::make_unique<TDatosConexion>();
    datos->TipoAcceso = ATipoAcceso;
    // A local connection always stores no server and protocol TCP, whatever was passed in.
    if (ATipoAcceso == taLocal) {
        datos->ServerName.clear();
        datos->Protocolo = prTCP;
    } else {
        datos->ServerName = AServerName;
        datos->Protocolo = AProtocolo;
    }
    datos->DirDatos = ADirDatos;
    FConexiones.push_back({AConnectName, std::move(datos)});
    return true;
}

void TvnxConexiones::Delete(const QString& AConnectName)
{
    EnsureLoaded();
    const int i = IndexOf(AConnectName);
    if (i < 0)
        return;
    FConexiones.erase(FConexiones.begin() + i);
    // Example: with FIndex 3, deleting entry 1 leaves the current connection at index 2, while
    // deleting entry 3 clears the selection.
    if (i == FIndex)
        FIndex = -1;
    else if (i < FIndex)
        --FIndex;  // the current connection moved up one place
}

void TvnxConexiones::SetConexionActual(const QString& V)
{
    EnsureLoaded();
    FIndex = IndexOf(V);
    if (FIndex < 0)
        fallar(QStringLiteral("Error al seleccionar conexión. ") + V + QStringLiteral(" no existe."));
    // The name is kept as given so that Load can find the selection again after a reload.
    FConexionActual = V;
}

const TDatosConexion& TvnxConexiones::Actual() const
{
    if (FIndex < 0)
        fallar(QStringLiteral("No esta asignada una conexión."));
    return *FConexiones[static_cast<size_t>(FIndex)].Datos;
}

TTipoAcceso TvnxConexiones::TipoAcceso() const { return Actual().TipoAcceso; }

// A slash in the stored server name becomes a colon, so srv/3050 reads as srv:3050.
QString TvnxConexiones::ServerName() const { return QString(Actual().ServerName).replace(QLatin1Char('/'), QLatin1Char(':')); }

TProtocolo TvnxConexiones::Protocolo() const { return Actual().Protocolo; }

QString TvnxConexiones::DirDatos() const { return Actual().DirDatos; }

QString TvnxConexiones::DataBasePath() const
{
    const TDatosConexion& c = Actual();
    if (!FUsarSintaxisLegacy) {
        if (c.TipoAcceso == taLocal)
            return QStringLiteral("xnet://") + c.DirDatos;
        return QStringLiteral("inet://") + QString(c.ServerName).replace(QLatin1Char('/'), QLatin1Char(':')) +
               QLatin1Char('/') + c.DirDatos;
    }
    if (c.TipoAcceso == taLocal)
        return c.DirDatos;
    // Legacy syntax: NetBeui gives \\srv\datos\a.fdb and any other protocol gives srv:datos\a.fdb.
    // Here the server name is used as stored, without turning slashes into colons.
    if (c.Protocolo == prNetBeui)
        return QStringLiteral("\\\\") + c.ServerName + QLatin1Char('\\') + c.DirDatos;
    return c.ServerName + QLatin1Char(':') + c.DirDatos;
}

} // namespace qm
