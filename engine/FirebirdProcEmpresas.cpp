// The steps that read databases through the data-access layer: who else is
// attached, and which companies Config lists.
#include "FirebirdProcMigracion.h"

#include "CallerSilencioso.h"
#include "ConexionBD.h"
#include "DAErrors.h"
#include "MemTable.h"
#include "NombreEmpresa.h"
#include "RutasDatos.h"
#include "ToolCommand.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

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

// Every company's header, read by several gstat runs at once (an
// installation may hold hundreds of companies, each read costs a process
// start). One read per name, in ANombres' order; the caller reports them
// afterwards on its own thread.
QList<TvnxFirebirdProc::TLecturaODS> TvnxFirebirdProcMigracion::LeerODSEmpresas(IvnxFirebirdProcCaller& ACaller,
                                                                                const TvnxRutasDatos& ARutas,
                                                                                const QStringList& ANombres)
{
    QList<TLecturaODS> lecturas(ANombres.size(), TLecturaODS::OtroFormato);
    const qsizetype aLaVez = std::clamp(qm::platform::usableProcessorCount(), 1, 8);
    std::vector<std::future<TLecturaODS>> enCurso;
    std::vector<qsizetype> indices;
    const auto esperar = [&] {
        for (std::size_t j = 0; j < enCurso.size(); ++j) {
            while (enCurso[j].wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                ACaller.ProcessMessages();
            lecturas[indices[j]] = enCurso[j].get();
        }
        enCurso.clear();
        indices.clear();
    };
    for (qsizetype i = 0; i < ANombres.size(); ++i) {
        const QString archivo = QStringLiteral("tempVer_lista_%1.txt").arg(enCurso.size() + 1);
        const QString ruta = ARutas.Empresa(ANombres[i]);
        enCurso.push_back(std::async(std::launch::async, [this, ruta, archivo] {
            TvnxCallerSilencioso silencioso;
            return LeerODS(silencioso, ruta, true, archivo);
        }));
        indices.push_back(i);
        if (static_cast<qsizetype>(enCurso.size()) == aLaVez)
            esperar();
    }
    esperar();
    for (qsizetype j = 1; j <= aLaVez; ++j)
        QFile::remove(qm::engine::UnirRuta(CarpetaTrabajo(), QStringLiteral("tempVer_lista_%1.txt").arg(j)));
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
    for (const QString& nombre : pendientes) {
        ATable.Append();
        ATable.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(nombre);
        ATable.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsString(QStringLiteral("S"));
        ATable.Post();
    }
    c.query.Close();
    c.transaction.Commit();
    c.database.Close();
}
