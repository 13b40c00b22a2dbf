// The server's own security database: the run finds out before it writes
// anything whether the file can be opened for its backup, and a run of only
// the security database works without the Firebird 3.0 server.
#include "BDSeguridad.h"
#include "ClosedPort.h"
#include "ConversionRun.h"
#include "ConversionTestSupport.h"
#include "ExcepcionesConverBD.h"
#include "LineasLog.h"
#include "RecordingCaller.h"
#include "RunHarness.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A line of 64 asterisks that frames each section heading in the run's log.
const QString kDelim(64, QLatin1Char('*'));
// The running server's own security database: tests either hand the run this live file or copy it
// first.
const std::string kLiveSecurityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";

// Builds the run from the given conversion data, with the data folder, server and current
// credentials filled in so that only the security fields stay the test's choice.
struct Harness : RunHarness {
    Harness(ConversionFolder& folder, TvnxDatosConversion datos, const QString& server)
        : RunHarness(ConDatosDe(folder, std::move(datos), server))
    {
    }
    // Takes the caller's data by value and overrides four fields. The server comes from the
    // argument rather than from the folder, so a test can point the run at a port where nothing
    // listens.
    static TvnxDatosConversion ConDatosDe(ConversionFolder& folder, TvnxDatosConversion datos, const QString& server)
    {
        const TvnxDatosConversion base = folder.datosConversion();
        datos.RutaDirDatos = base.RutaDirDatos;
        datos.Server = server;
        datos.UserFBActual = base.UserFBActual;
        datos.PassFBActual = base.PassFBActual;
        return datos;
    }
};

// Conversion data that asks for the security database; `only` sets SoloBdSeguridad, which the
// security-only test uses so Config and the companies are left untouched.
TvnxDatosConversion WithSecurityDatabase(const std::string& path, bool only = false)
{
    TvnxDatosConversion datos;
    datos.ConvertirBdSeguridad = true;
    datos.RutaBdSeguridad = q(path);
    datos.SoloBdSeguridad = only;
    return datos;
}

// True when any recorded tool call ran a program whose path ends in "/gbak", meaning a backup or
// restore was attempted.
bool RanGbak(const ConversionFolder& f)
{
    for (const ToolCall& call : f.toolCalls())
        if (call.tool.ends_with("/gbak"))
            return true;
    return false;
}

// Log of a successful migration: the backup is logged under the old name security3.fdb and the
// restore under security5.fdb.
const QStringList kSecurityMigrated{
    kDelim, "Convirtiendo base de datos de seguridad", kDelim,
    "Respaldando la base de datos security3.fdb con la versión actual de Firebird...",
    "Se respaldó la base de datos security3.fdb correctamente.",
    "Restaurando respaldo de base de datos security5.fdb a una base de datos con formato de Firebird 5.0...",
    "Conversión de base de datos security5.fdb exitosa."};

} // namespace

TEST(BDSeguridad, CauseNamesARunningServerOnlyForItsErrors)
{
    const struct {
        const char* error;
        bool server;
    } casos[] = {
        {"I/O error during \"lock\" operation for file \"/s/security3.fdb\"\n-Database already opened with engine "
         "instance, incompatible with current",
         true},
        {"no permission for remote access to database /s/security3.fdb", true},
        {"file /s/security3.fdb is not a valid database", false},
    };
    for (const auto& caso : casos) {
        const QStringList lines = DividirLineasLog(MensajeBDSeguridadNoAccesible("/s/security3.fdb", caso.error));
        ASSERT_EQ(lines.size(), 5) << caso.error;
        EXPECT_EQ(lines[0], "No es posible abrir la base de datos de seguridad '/s/security3.fdb' para respaldarla.");
        EXPECT_EQ(lines[1].startsWith("Causa: el servidor de Firebird 3.0 está en ejecución"), caso.server)
            << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QString::fromUtf8(caso.error).simplified())) << lines[1].toStdString();
        EXPECT_TRUE(lines[3].startsWith("1. Convierta primero Config y las empresas")) << lines[3].toStdString();
        // The window cannot do that step while the server runs: the command that does it is named.
        EXPECT_TRUE(lines[3].contains("quillmast-cli --datos CARPETA --seguridad RUTA --solo-seguridad"))
            << lines[3].toStdString();
        EXPECT_TRUE(lines[4].startsWith("2. Elija una copia del archivo security3.fdb")) << lines[4].toStdString();
    }
}

TEST(SecurityDatabasePreCheck, LiveFileOfTheRunningServerStopsTheRunBeforeAnythingIsWritten)
{
    ConversionFolder f;
    f.createConfig({"Norte"});
    f.createCompany("Norte");
    const QStringList before = treeOf(f.dataFolder());

    // Config and Norte are checked through the server first: it has just
    // authenticated those attachments and holds its security database, so the
    // direct open fails on the server's lock and never writes to the file.
    const QStringList preCheck{kDelim,
                               "Verificando que no haya usuarios conectados",
                               kDelim,
                               "+ Config",
                               "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                               "+ Norte",
                               "  La empresa Norte no tiene usuarios conectados, puede ser convertida.",
                               "+ Base de datos de seguridad"};
    const QStringList text = DividirLineasLog(
        MensajeBDSeguridadNoAccesible(q(kLiveSecurityDatabase), "Database already opened with engine instance"));
    // Verification only and full conversion must stop at the same point with Interrumpida, so the
    // pre-check runs in either mode.
    for (const bool verifyOnly : {true, false}) {
        Harness r(f, WithSecurityDatabase(kLiveSecurityDatabase), ConversionFolder::servidor());
        ASSERT_TRUE(r.run->CargarEmpresas());
        const auto result = verifyOnly ? r.run->EjecutarVerificacion() : r.run->EjecutarConversion();
        EXPECT_EQ(result, TvnxResultadoConversion::Interrumpida);
        const QStringList lines = r.lines();
        // The log must be exactly the pre-check lines followed by the message lines. shown[1] is
        // checked by prefix only, because the cause line carries the server's real error text
        // rather than the one passed above.
        ASSERT_EQ(lines.size(), preCheck.size() + text.size()) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.mid(0, preCheck.size()), preCheck);
        const QStringList shown = lines.mid(preCheck.size());
        EXPECT_EQ(shown[0], text[0]);
        EXPECT_TRUE(shown[1].startsWith("Causa: el servidor de Firebird 3.0 está en ejecución y tiene abierto el "
                                        "archivo"))
            << shown[1].toStdString();
        EXPECT_EQ(shown.mid(2), text.mid(2));
        EXPECT_EQ(r.run->Convertidas(), 0);
    }
    // An unchanged file tree, ODS 12.0 for both databases and no gbak call together show that
    // nothing was written.
    EXPECT_EQ(treeOf(f.dataFolder()), before);
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Norte.fdb")), std::make_pair(12, 0));
    EXPECT_FALSE(RanGbak(f));
}

TEST(SecurityDatabasePreCheck, MissingFileStopsThePreCheckBeforeConfig)
{
    ConversionFolder f;
    f.createConfig({});
    Harness r(f, WithSecurityDatabase(f.root() + "/no/security3.fdb"), ConversionFolder::servidor());
    ASSERT_TRUE(r.run->CargarEmpresas());
    // With a wrong path the pre-check stops right after Config and logs the generic failure line
    // followed by the wrong-path message, and the host's last recorded event is "Ocultar".
    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Interrumpida);
    EXPECT_EQ(r.lines(), (QStringList{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                                      "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                                      "+ Base de datos de seguridad",
                                      "No fue posible terminar el proceso de conversión. Ocurrió el siguiente error: ",
                                      MensajeRutaBDSeguridadIncorrecta()}));
    EXPECT_EQ(r.host.events.last(), "Ocultar");
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    // No "Respaldos" folder appears, so no backup step began.
    EXPECT_FALSE(f.exists("Respaldos"));
}

TEST(SecurityOnlyRun, ConvertsACopyOfTheServersFileWithTheServerStopped)
{
    ConversionFolder f;
    // The Firebird 5.0 tools named by the environment are used here, and their path is reported if
    // the header check below fails.
    const std::string fb5 = f.useFirebird5FromEnvironment();
    f.createConfig({"Norte"});
    f.createCompany("Norte");
    const std::string security = f.root() + "/security3.fdb";
    // A copy is converted, so the run never opens the file the server uses.
    std::filesystem::copy_file(kLiveSecurityDatabase, security);

    // The server is stopped: nothing answers where the run would attach.
    const QString stopped = q(testenv::fbHost() + "/" + testenv::closedPort());
    // Any attachment to this closed port would fail, yet the security-only run must still finish.
    Harness r(f, WithSecurityDatabase(security, true), stopped);
    // A company selected in the table stays untouched: this run converts only the security database.
    r.table.Append();
    r.table.FieldByName("NOMBRE_CORTO")->SetAsString("Norte");
    r.table.FieldByName("SELECCIONADO")->SetAsString("S");
    r.table.Post();

    // Verification logs the skipped-checks message in place of the Config and company checks, then
    // the accessible message and a line holding one space.
    const QStringList preCheck{kDelim, "Verificando que no haya usuarios conectados", kDelim,
                               MensajeRevisionesOmitidasSoloBDSeguridad(), "+ Base de datos de seguridad",
                               MensajeBDSeguridadAccesible(), " "};
    EXPECT_EQ(r.run->EjecutarVerificacion(), TvnxResultadoConversion::Terminada);
    EXPECT_EQ(r.lines(), preCheck);
    EXPECT_FALSE(RanGbak(f));

    // Clearing the host's logs lets the conversion's lines be compared from the start; the
    // conversion repeats the same pre-check before migrating.
    r.host.logs.clear();
    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    EXPECT_EQ(r.lines(), (preCheck + kSecurityMigrated +
                          QStringList{kDelim, "Resultados del proceso de conversión", kDelim,
                                      "El proceso de conversión terminó correctamente.",
                                      "Se convirtió correctamente 1 base de datos."}));
    EXPECT_EQ(r.run->Convertidas(), 1);

    // The new security5.fdb under BdSeguridad5 has ODS 13.1, while the copied source, Config and
    // Norte stay at 12.0.
    EXPECT_EQ(ConversionFolder::odsOf(f.path("BdSeguridad5/security5.fdb")), std::make_pair(13, 1));
    const std::string header = firebird5Header(f, f.path("BdSeguridad5/security5.fdb"));
    // The header printed by the Firebird 5.0 tools must also report ODS 13.1, a check that does
    // not rely on odsOf.
    EXPECT_NE(header.find("ODS version\t\t13.1"), std::string::npos) << "tools of " << fb5 << ":\n" << header;
    EXPECT_EQ(ConversionFolder::odsOf(security), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Norte.fdb")), std::make_pair(12, 0));
    // No archive folder and no Config backup folder appear, since only the security database took
    // part in this run.
    EXPECT_FALSE(f.exists("ArchivarBDAnterior"));
    EXPECT_FALSE(f.exists("Respaldos/System"));
}

