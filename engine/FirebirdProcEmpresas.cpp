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

#include <QFileInfo>
#include <algorithm>

namespace {

// The client's text when the database file cannot be opened because it does
// not exist: Windows servers name CreateFile, POSIX servers open.
bool EsArchivoInexistente(const QString& AMensaje)
{
    return AMensaje.contains(QStringLiteral("I/O error during \"CreateFile (open)\" operation for file")) ||
           AMensaje.contains(QStringLiteral("I/O error during \"open\" operation for file"));
}

} // namespace

void TvnxFirebirdProcMigracion::ChecarUsuariosConectados(const QString& ARutaBD, const QString& AServer,
                                                         const QString& ADBUser, const QString& ADBPass)
{
    TvnxConexionBD c(NombreConexion(AServer, ARutaBD), ADBUser, ADBPass);
    try {
        c.database.Open();
    } catch (const TvnxDAFirebirdError& error) {
        if (EsArchivoInexistente(error.Message()) || EsArchivoInexistente(QString::fromUtf8(error.what())))
            throw TvnxExceptionBDNoExiste(MensajeBDNoExiste());
        throw;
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

void TvnxFirebirdProcMigracion::ObtenerEmpresasConfig(IvnxFirebirdProcCaller& ACaller, TvnxMemTable& ATable,
                                                      const QString& ARutaConexion, const QString& ADBUser,
                                                      const QString& ADBPass, const QString& AServer)
{
    const TvnxRutasDatos rutas(ARutaConexion);
    ATable.EmptyTable();
    ATable.Open();

    // Once Config is converted the Firebird 3.0 server can only read the archived copy.
    const QString rutaConfig = EsODSObjetivo(ACaller, rutas.Config(), QStringLiteral("Config"), true)
                                   ? rutas.ConfigArchivada()
                                   : rutas.Config();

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
    // The name becomes a path: anything but a plain file name is refused
    // before any tool sees it.
    QStringList validos;
    for (const QString& nombre : nombres)
        if (EsNombreCortoValido(nombre))
            validos << nombre;
    const QList<TLecturaODS> lecturas = LeerODSEmpresas(ACaller, rutas, validos);
    QStringList pendientes;
    qsizetype leida = 0;
    for (const QString& nombre : nombres) {
        if (!EsNombreCortoValido(nombre))
            ACaller.Log(MensajeNombreCortoInvalido(nombre));
        else if (!ReportarODS(ACaller, lecturas[leida++], nombre))
            pendientes << nombre;
    }
    // Rows are added only after the whole list was read: an error leaves the table empty.
    for (const QString& nombre : pendientes)
        TvnxTablaEmpresas::Agregar(ATable, nombre);
    c.query.Close();
    c.transaction.Commit();
    c.database.Close();
}
