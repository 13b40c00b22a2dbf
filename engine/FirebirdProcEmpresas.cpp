// The steps that read databases through the data-access layer: who else is
// attached, and which companies Config lists.
#include "FirebirdProcMigracion.h"
#include "TablaEmpresas.h"

#include "ConexionBD.h"
#include "DAErrors.h"
#include "EnOrdenALaVez.h"
#include "MemTable.h"
#include "NombreEmpresa.h"
#include "RutasDatos.h"
#include "TextosArchivo.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {

// The client's text when the database file cannot be opened because it does
// not exist: Windows servers name CreateFile, POSIX servers open.
bool EsArchivoInexistente(const QString& AMensaje)
{
    return AMensaje.contains(QStringLiteral("I/O error during \"CreateFile (open)\" operation for file")) ||
           AMensaje.contains(QStringLiteral("I/O error during \"open\" operation for file"));
}

// Whether the server's refusal to open a database is about what the file
// holds: not a valid database, damaged or cut short, a page of the wrong
// kind. Such a file costs its database only; any other refusal (the server
// gone, the login refused, a shutdown) is raised as it came.
bool EsArchivoDanado(const TvnxDAFirebirdError& AError)
{
    constexpr qint64 kDelArchivo[] = {
        335544323, // isc_bad_db_format
        335544333, // isc_bug_check
        335544335, // isc_db_corrupt
        335544344, // isc_io_error (a read past the end of a file cut short)
        335544379, // isc_wrong_ods
        335544403, // isc_badpagtyp
        335544649, // isc_bad_checksum
    };
    return std::any_of(std::begin(kDelArchivo), std::end(kDelArchivo),
                       [&AError](qint64 ACodigo) { return AError.HasErrorCode(ACodigo); });
}

std::filesystem::path RutaSistema(const QString& ARuta)
{
#ifdef _WIN32
    return std::filesystem::path(ARuta.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(ARuta).toStdString());
#endif
}

} // namespace

void TvnxFirebirdProcMigracion::ChecarUsuariosConectados(const QString& ARutaBD, const QString& AServer,
                                                         const QString& ADBUser, const QString& ADBPass)
{
    TvnxConexionBD c(NombreConexion(AServer, ARutaBD), ADBUser, ADBPass);
    try {
        c.database.Open();
    } catch (const TvnxDAFirebirdError& error) {
        if (EsArchivoInexistente(error.Message()) || EsArchivoInexistente(QString::fromUtf8(error.what()))) {
            // The server could not open the file: missing, or refused by the
            // system (permissions, another process holding it), which is
            // said as such, not as a missing file.
            const TvnxCausaFallo causa = TvnxCausaFallo::Leer(error.Message() + QLatin1Char('\n') +
                                                              QString::fromUtf8(error.what()));
            if (causa.Codigo != TvnxCausaFallo::TCodigo::Permisos &&
                causa.Codigo != TvnxCausaFallo::TCodigo::ArchivoEnUso)
                throw TvnxExceptionBDNoExiste(MensajeBDNoExiste());
            throw TvnxExceptionBDNoConvertida(
                TvnxTextosArchivo::NoConvertible(QFileInfo(ARutaBD).completeBaseName(), ARutaBD,
                                                 TvnxTextosArchivo::NoAbreServidor()),
                causa);
        }
        if (!EsArchivoDanado(error))
            throw;
        // A header that looks like Firebird 3.0's in front of a file the
        // server cannot open: refused in words, this database alone.
        throw TvnxExceptionBDNoConvertida(
            TvnxTextosArchivo::NoConvertible(QFileInfo(ARutaBD).completeBaseName(), ARutaBD,
                                             TvnxTextosArchivo::NoAbre(error.Message())),
            TvnxCausaFallo(TvnxCausaFallo::TCodigo::ArchivoNoConvertible));
    }
    c.transaction.StartTransaction();
    c.query.SQL() << QStringLiteral("SELECT MON$USER, MON$REMOTE_PROCESS ")
                  << QStringLiteral("FROM MON$ATTACHMENTS ")
                  << QStringLiteral("WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION ")
                  << QStringLiteral("AND MON$USER <> 'Cache Writer' ")
                  << QStringLiteral("AND MON$USER <> 'Garbage Collector' ");
    c.query.ExecQuery();
    ListaUsuariosConectados.clear();
    bool hayUsuarios = false;
    while (!c.query.Eof()) {
        ListaUsuariosConectados << LineaUsuarioConectado(
            c.query.FieldByName(QStringLiteral("MON$USER"))->AsString(),
            c.query.FieldByName(QStringLiteral("MON$REMOTE_PROCESS"))->AsString());
        hayUsuarios = true;
        c.query.Next();
    }
    c.query.Close();
    c.transaction.Commit();
    c.database.Close();

    if (!hayUsuarios)
        return;
    throw TvnxExceptionBDUsuariosConectados(MensajeUsuariosConectados(ListaUsuariosConectados));
}

// Every company's header, several at a time; the caller reports them
// afterwards on its own thread, in the list's order.
QList<TvnxFirebirdProc::TLecturaODS> TvnxFirebirdProcMigracion::LeerODSEmpresas(IvnxFirebirdProcCaller& ACaller,
                                                                                const TvnxRutasDatos& ARutas,
                                                                                const QStringList& ANombres)
{
    const QList<TLecturaODS> lecturas = EnOrdenALaVez(ACaller, ANombres.size(), [&](qsizetype i, qsizetype ranura) {
        return LeerODSEnRanura(ARutas.Empresa(ANombres[i]), ranura);
    });
    BorrarReportesRanuras(std::min(ANombres.size(), TareasALaVez()));
    return lecturas;
}

// Rows of EMPRESAS that name one database: the same short name twice, or
// names that differ only in letter case on a file system that ignores it
// (then both name one existing file). The first row in the list's order
// stands for the others; each other row gets a line saying so.
QStringList TvnxFirebirdProcMigracion::UnirFilasMismoArchivo(const TvnxRutasDatos& ARutas, const QStringList& ANombres)
{
    QStringList unicos;
    FFilasUnidas.clear();
    for (const QString& nombre : ANombres) {
        const auto mismo = std::find_if(unicos.cbegin(), unicos.cend(), [&](const QString& AOtro) {
            std::error_code error;
            return AOtro == nombre ||
                   std::filesystem::equivalent(RutaSistema(ARutas.Empresa(AOtro)), RutaSistema(ARutas.Empresa(nombre)),
                                               error);
        });
        if (mismo == unicos.cend())
            unicos << nombre;
        else
            FFilasUnidas << MensajeFilasUnidas(nombre, *mismo, ARutas.Empresa(*mismo));
    }
    return unicos;
}

void TvnxFirebirdProcMigracion::ObtenerEmpresasConfig(IvnxFirebirdProcCaller& ACaller, TvnxMemTable& ATable,
                                                      const QString& ARutaConexion, const QString& ADBUser,
                                                      const QString& ADBPass, const QString& AServer)
{
    const TvnxRutasDatos rutas(ARutaConexion);
    ATable.EmptyTable();
    ATable.Open();

    // Once Config is converted the Firebird 3.0 server can only read the
    // archived copy. It is reported once the companies are known: a company
    // may be named Config too.
    const TLecturaODS lecturaConfig = LeerODSEnRanura(rutas.Config(), 0);
    BorrarReportesRanuras(1);
    const QString rutaConfig = lecturaConfig == TLecturaODS::Objetivo ? rutas.ConfigArchivada() : rutas.Config();

    TvnxConexionBD c(NombreConexion(AServer, rutaConfig), ADBUser, ADBPass);
    c.database.Open();
    c.transaction.StartTransaction();
    c.query.SQL() << QStringLiteral("SELECT NOMBRE_CORTO ") << QStringLiteral("FROM EMPRESAS ")
                  << QStringLiteral("ORDER BY NOMBRE_CORTO");
    c.query.ExecQuery();
    QStringList nombres;
    while (!c.query.Eof()) {
        nombres << c.query.FieldByName(QStringLiteral("NOMBRE_CORTO"))->AsString();
        c.query.Next();
    }
    FNombreConfig = NombreConfigSistema(nombres);
    ReportarODS(ACaller, lecturaConfig, FNombreConfig);
    // The name becomes a path: anything but a plain file name is refused
    // before any tool sees it.
    QStringList validos;
    for (const QString& nombre : nombres)
        if (EsNombreCortoValido(nombre))
            validos << nombre;
    validos = UnirFilasMismoArchivo(rutas, validos);
    for (const QString& linea : std::as_const(FFilasUnidas))
        ACaller.Log(linea);
    const QList<TLecturaODS> lecturas = LeerODSEmpresas(ACaller, rutas, validos);
    QStringList pendientes;
    qsizetype leida = 0;
    for (const QString& nombre : nombres) {
        if (!EsNombreCortoValido(nombre))
            ACaller.Log(MensajeNombreCortoInvalido(nombre));
        else if (leida < validos.size() && validos[leida] == nombre && !ReportarODS(ACaller, lecturas[leida++], nombre))
            pendientes << nombre;
    }
    // Rows are added only after the whole list was read: an error leaves the table empty.
    for (const QString& nombre : pendientes)
        TvnxTablaEmpresas::Agregar(ATable, nombre);
    c.query.Close();
    c.transaction.Commit();
    c.database.Close();
}
