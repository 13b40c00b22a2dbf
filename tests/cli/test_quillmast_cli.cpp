// quillmast-cli as an administrator runs it: real Firebird 3.0 server and
// tools, the Firebird 5.0 test double, the program started as a process.
#include "BDSeguridad.h"
#include "ClosedPort.h"
#include "ConversionTestSupport.h"
#include "LineasLog.h"
#include "DADatabase.h"
#include "DATransaction.h"
#include "DiarioMigracion.h"
#include "ExcepcionesConverBD.h"
#include "FirebirdProcMigracion.h"
#include "OpcionesCli.h"
#include "RutasDatos.h"
#include "SmallFileSystem.h"
#include "TextosCorrida.h"
#include "TextosRevision.h"
#include "ConversionRun.h"
#include "TrabajadoresRestauracion.h"
#include "TvnxAppXMLFileStorage.h"
#include "TvnxConexiones.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <map>
#include <regex>
#include <set>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace testsupport;

namespace {

const std::string kDelim(64, '*');

struct Result {
    int exitCode = -1;
    std::string output; // standard output and error together
};

class Cli {
public:
    explicit Cli(const ConversionFolder& folder) : folder_(folder) {}

    qm::platform::ProcessSpec spec(std::vector<std::string> args) const
    {
        qm::platform::ProcessSpec s;
        s.program = QUILLMAST_CLI_PATH;
        s.args = std::move(args);
        s.workingDirectory = folder_.working();
        s.outputFile = outputFile();
        s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()}};
        return s;
    }
    Result run(std::vector<std::string> args) const
    {
        Result r;
        r.exitCode = qm::platform::runHidden(spec(std::move(args)));
        r.output = ConversionFolder::readFile(outputFile());
        return r;
    }
    std::vector<std::string> base() const
    {
        return {"--datos", folder_.dataFolder(), "--servidor", ConversionFolder::servidor().toStdString()};
    }
    std::vector<std::string> with(std::vector<std::string> extra) const
    {
        auto args = base();
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::string outputFile() const { return folder_.root() + "/cli-output.txt"; }
    // Runs the program on a terminal of its own, which script(1) gives it:
    // the whole session, progress line included, is the output.
    Result runOnATerminal(const std::vector<std::string>& args) const
    {
        auto s = spec({});
        std::string command = std::string(QUILLMAST_CLI_PATH);
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        s.program = qm::platform::findInPath("script");
        if (s.program.empty())
            throw std::runtime_error("script (util-linux) is missing");
        s.args = {"-q", "-e", "-c", command, "/dev/null"};
        Result r;
        r.exitCode = qm::platform::runHidden(s);
        r.output = ConversionFolder::readFile(outputFile());
        return r;
    }

private:
    const ConversionFolder& folder_;
};

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

std::vector<std::string> Migrated(const std::string& name, bool config = false)
{
    const QString n = QString::fromStdString(name);
    std::vector<std::string> lines;
    for (const QString& line : TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloConversion(n, config)) +
                                   QStringList{TvnxTextosCorrida::Respaldando(n), TvnxTextosCorrida::Respaldada(n),
                                               TvnxTextosCorrida::Restaurando(n), TvnxTextosCorrida::ConversionExitosa(n),
                                               QStringLiteral(" ")})
        lines.push_back(line.toStdString());
    return lines;
}

// Polls `condition` until it holds or a minute has passed; true when it held.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

#ifndef _WIN32 // POSIX signals: Windows' console events are the platform layer's tests
// Signals the program while it runs; a program that already ended fails the
// test. (Its id is then 0, and kill() with 0 would signal this test's whole
// process group, ctest included.)
void signalWhileRunning(const qm::platform::Process& p, int signal)
{
    const auto pid = static_cast<pid_t>(p.id());
    ASSERT_GT(pid, 0) << "the program ended before signal " << signal;
    ::kill(pid, signal);
}
#endif

// The program's exit code; a program still running after a minute is ended
// and the test fails.
int waitForExit(qm::platform::Process& p)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool late = false;
    const int code = p.wait([&] {
        if (!late && std::chrono::steady_clock::now() >= deadline) {
            late = true;
            p.terminate();
        }
    });
    EXPECT_FALSE(late) << "quillmast-cli did not end";
    return code;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The checks before a run when all of them pass.
std::vector<std::string> ChecksPassed(const ConversionFolder& f)
{
    const QString data = q(f.dataFolder() + "/");
    const QString work = q(f.working());
    const auto ok = [](const QString& what) { return what.toStdString() + " ... ok"; };
    return {ok(TvnxTextosRevision::ConversionEnCurso(data)),
            ok(TvnxTextosRevision::Herramientas(3, work + "/Firebird3")),
            ok(TvnxTextosRevision::Herramientas(5, work + "/Firebird5")),
            // The test's Firebird5 folder has no firebird.conf: one worker per restore.
            ok(TvnxTextosRevision::TrabajadoresRestauracion(work + "/Firebird5/firebird.conf")) + ". Aviso: " +
                TvnxTrabajadoresRestauracion::AvisoUnSoloTrabajador(work + "/Firebird5").toStdString(),
            ok(TvnxTextosRevision::EscrituraDatos(data)),
            ok(TvnxTextosRevision::EscrituraBitacoras(work + "/log")),
            ok(TvnxTextosRevision::Espacio(data)),
            ok(TvnxTextosRevision::EscrituraServidor(data + "Respaldos"))};
}

} // namespace

TEST(QuillmastCli, ListsVerifiesAndConvertsChosenCompaniesThenTheRest)
{
    ConversionFolder f;
    f.createConfig({"Beta", "Alfa"});
    f.createCompany("Alfa");
    f.createCompany("Beta");
    Cli cli(f);

    Result listed = cli.run(cli.with({"--listar"}));
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    const std::string noSecurity = "  no se ha convertido (no existe " + f.dataFolder() + "/BdSeguridad5/security5.fdb)";
    EXPECT_EQ(listed.output, Lines({"Bases de datos ya convertidas a Firebird 5.0:", "  (ninguna)",
                                    "Empresas pendientes de convertir:", "  Alfa", "  Beta",
                                    "Base de datos de seguridad:", noSecurity}));

    Result verified = cli.run(cli.with({"--verificar", "--empresas", " beta "}));
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_EQ(verified.output, Lines(ChecksPassed(f) + std::vector<std::string>{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                                      "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                                      "+ Beta", "  La empresa Beta no tiene usuarios conectados, puede ser convertida.",
                                      " ", "Usuarios conectados ... ok"}));
    EXPECT_FALSE(f.exists("Respaldos"));
    EXPECT_FALSE(std::filesystem::exists(f.logFolder()));

    Result converted = cli.run(cli.with({"--empresas", "Beta"}));
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_EQ(converted.output.substr(0, converted.output.find("Lo mostrado se guardó en: ")),
              Lines(ChecksPassed(f) + std::vector<std::string>{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                                             "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                                             "+ Beta", "  La empresa Beta no tiene usuarios conectados, puede ser convertida.",
                                             " "} +
                    Migrated("Config", true) + Migrated("Beta") +
                    std::vector<std::string>{kDelim, "Resultados del proceso de conversión", kDelim,
                                             "El proceso de conversión terminó correctamente.",
                                             "Se convirtieron correctamente 2 bases de datos.", " ", kDelim,
                                             "Informe de la conversión", kDelim, "Config: convertida", "Beta: convertida",
                                             "Bases de datos originales archivadas en: " + f.dataFolder() + "/ArchivarBDAnterior",
                                             "Respaldos en: " + f.dataFolder() + "/Respaldos"}));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Beta.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(12, 0));

    listed = cli.run(cli.with({"--listar"}));
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, Lines({"Bases de datos ya convertidas a Firebird 5.0:", "  Config", "  Beta",
                                    "Empresas pendientes de convertir:", "  Alfa", "Base de datos de seguridad:",
                                    noSecurity}));

    converted = cli.run(cli.base());
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_NE(converted.output.find("Se convirtió correctamente 1 base de datos.\n"), std::string::npos) << converted.output;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(f.readConvertedClients(f.path("Alfa.fdb")), ConversionFolder::kDefaultClients);
}

TEST(QuillmastCli, ExitCodesForUsageErrorsAttachmentsAndFailedDatabases)
{
    ConversionFolder f;
    f.createConfig({"Presente", "Ausente"});
    f.createCompany("Presente");
    Cli cli(f);

    const struct {
        std::vector<std::string> args;
        std::string inOutput;
    } usage[] = {
        {{}, "Falta la opción --datos"},
        {{"--datos", f.root() + "/no-existe"}, "no existe"},
        {{"--datos", f.dataFolder(), "--password", "x"}, "Opción desconocida: --password"},
        {cli.with({"--empresas", "Presente,Otra"}), "La empresa 'Otra' no está en la lista"},
        {{"--datos", "localhost:" + f.dataFolder()}, "contiene ':'"},
    };
    for (const auto& u : usage) {
        const Result r = cli.run(u.args);
        EXPECT_EQ(r.exitCode, 64) << r.output;
        EXPECT_NE(r.output.find(u.inOutput), std::string::npos) << r.output;
    }
    EXPECT_FALSE(f.exists("Respaldos"));
    for (const char* option : {"--ayuda", "--help", "-h"}) {
        const Result help = cli.run({option});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.output, qm::cli::TextoUso());
    }
    const Result version = cli.run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.substr(0, version.output.find('\n') + 1), "quillmast-cli " QUILLMAST_VERSION "\n");
    EXPECT_NE(version.output.find("Firebird3: Firebird 3.0."), std::string::npos) << version.output;
    // The stand-in's build number or the real tools' one.
    EXPECT_NE(version.output.find("Firebird5: Firebird 5.0."), std::string::npos) << version.output;

    {
        // Someone works in Presente: the pre-check stops everything.
        const ForeignAttachment other(f.path("Presente.fdb"));
        const Result verified = cli.run(cli.with({"--verificar"}));
        EXPECT_EQ(verified.exitCode, 3) << verified.output;
        EXPECT_NE(verified.output.find("Usuarios conectados ... algunas bases de datos tienen sesiones activas.\n"),
                  std::string::npos)
            << verified.output;
        const Result stopped = cli.run(cli.base());
        EXPECT_EQ(stopped.exitCode, 2) << stopped.output;
        EXPECT_NE(stopped.output.find("Cierre estas sesiones antes de reintentar.\n \n"), std::string::npos);
        EXPECT_FALSE(f.exists("Respaldos"));
    }

    // A selected company without its file: the check says so in its exit code.
    const Result missing = cli.run(cli.with({"--verificar"}));
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("  La empresa Ausente no existe en el sistema de archivos: \n"), std::string::npos)
        << missing.output;

    // A company without its file costs only that company.
    const Result partly = cli.run(cli.base());
    EXPECT_EQ(partly.exitCode, 1) << partly.output;
    EXPECT_NE(partly.output.find("No fue posible convertir 1 base de datos.\n"), std::string::npos) << partly.output;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Presente.fdb")), std::make_pair(13, 1));

    // A wrong password ends the listing with the server's message.
    Cli wrong(f);
    auto spec = wrong.spec(wrong.with({"--listar"}));
    spec.extraEnvironment = {{"QUILLMAST_PASSWORD", "not-the-password"}};
    EXPECT_EQ(qm::platform::runHidden(spec), 77);
}

TEST(QuillmastCli, NoPasswordToBeHadIsAUsageError)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    f.createCompany("Alfa");
    Cli cli(f);
    // No variable and no terminal to ask on: a session of its own has none.
    auto spec = cli.spec({"-u", "QUILLMAST_PASSWORD", qm::platform::findInPath("setsid"), "-w", QUILLMAST_CLI_PATH});
    for (const std::string& arg : cli.base())
        spec.args.push_back(arg);
    spec.program = qm::platform::findInPath("env");
    spec.extraEnvironment.clear();
    ASSERT_FALSE(spec.args[2].empty()) << "setsid (util-linux) is missing";
    EXPECT_EQ(qm::platform::runHidden(spec), 64);
    const std::string output = ConversionFolder::readFile(cli.outputFile());
    EXPECT_NE(output.find("Falta la contraseña de SYSDBA"), std::string::npos) << output;
    EXPECT_FALSE(f.exists("Respaldos"));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(12, 0));
}

TEST(QuillmastCli, AFileOperationThatFailsEndsTheRun)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    f.createCompany("Alfa");
    // A file where the archive folder goes: the folder cannot be made.
    std::ofstream(f.path("ArchivarBDAnterior")) << "no es una carpeta";
    Cli cli(f);
    const Result r = cli.run(cli.base());
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("Ocurrió un error al crear la carpeta en donde se van a respaldar las bases de datos "
                            "anteriores.\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Convirtiendo empresa Alfa"), std::string::npos) << r.output;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(12, 0));

    // A file where the backups' folder goes: the check before the run, which
    // makes that folder for the server, already refuses it.
    std::filesystem::remove(f.path("ArchivarBDAnterior"));
    std::ofstream(f.path("Respaldos")) << "no es una carpeta";
    const Result checked = cli.run(cli.base());
    EXPECT_EQ(checked.exitCode, 3) << checked.output;
    EXPECT_NE(checked.output.find("Escritura del servidor de Firebird en la carpeta de respaldos " + f.dataFolder() +
                                  "/Respaldos ... " + f.dataFolder() + "/Respaldos no se puede preparar para el "
                                  "servidor: debe ser una carpeta (no un enlace) de la cuenta del servidor o de este "
                                  "programa.\n"),
              std::string::npos)
        << checked.output;
    EXPECT_EQ(ConversionFolder::readFile(f.path("Respaldos")), "no es una carpeta");
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
}

TEST(QuillmastCli, LiveSecurityDatabaseStopsThePreCheckAndASecurityOnlyRunNeedsNoServer)
{
    ConversionFolder f;
    const std::string fb5 = f.useFirebird5FromEnvironment();
    f.createConfig({"Norte"});
    f.createCompany("Norte");
    Cli cli(f);
    const QStringList before = treeOf(f.dataFolder());

    // The running server holds its own security database (the pre-check of
    // Config and Norte has just logged in): stopped before anything is written.
    const std::string live = "/var/lib/firebird/3.0/system/security3.fdb";
    for (const char* mode : {"--verificar", ""}) {
        auto args = cli.with({"--seguridad", live});
        if (*mode)
            args.push_back(mode);
        const Result stopped = cli.run(args);
        // A failed check with --verificar; a run that ended early otherwise.
        EXPECT_EQ(stopped.exitCode, *mode ? 3 : 2) << stopped.output;
        const QStringList text =
            DividirLineasLog(MensajeBDSeguridadNoAccesible(q(live), "Database already opened with engine instance"));
        const std::string expectedStart = "+ Base de datos de seguridad\n" + text[0].toStdString() +
                                          "\nCausa: el servidor de Firebird 3.0 está en ejecución";
        EXPECT_NE(stopped.output.find(expectedStart), std::string::npos) << stopped.output;
        EXPECT_NE(stopped.output.find(text.mid(2).join('\n').toStdString() + "\n"), std::string::npos) << stopped.output;
        if (*mode)
            EXPECT_TRUE(stopped.output.ends_with("Usuarios conectados y base de datos de seguridad ... " +
                                                 text[0].toStdString() + "\n"))
                << stopped.output;
        else
            EXPECT_NE(stopped.output.find("quillmast-cli: " + text[0].toStdString() + "\n"), std::string::npos)
                << stopped.output;
    }
    EXPECT_EQ(treeOf(f.dataFolder()), before);
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));

    // The server stopped (nothing listens where the run would attach) and no
    // login password: only the security database, a copy of the server's.
    const std::string copy = f.root() + "/security3.fdb";
    std::filesystem::copy_file(live, copy);
    const std::string stopped = testenv::fbHost() + "/" + testenv::closedPort();
    auto spec = cli.spec({"--datos", f.dataFolder(), "--servidor", stopped, "--seguridad", copy, "--solo-seguridad"});
    spec.extraEnvironment.clear();
    EXPECT_EQ(qm::platform::runHidden(spec), 0) << ConversionFolder::readFile(cli.outputFile());
    const std::string output = ConversionFolder::readFile(cli.outputFile());
    EXPECT_NE(output.find(Lines({kDelim, "Verificando que no haya usuarios conectados", kDelim,
                             MensajeRevisionesOmitidasSoloBDSeguridad().toStdString(), "+ Base de datos de seguridad",
                             MensajeBDSeguridadAccesible().toStdString(), " ", kDelim,
                             "Convirtiendo base de datos de seguridad", kDelim,
                             "Respaldando la base de datos security3.fdb con la versión actual de Firebird...",
                             "Se respaldó la base de datos security3.fdb correctamente.",
                             "Restaurando respaldo de base de datos security5.fdb a una base de datos con formato de "
                             "Firebird 5.0...",
                             "Conversión de base de datos security5.fdb exitosa.", kDelim,
                             "Resultados del proceso de conversión", kDelim,
                             "El proceso de conversión terminó correctamente.",
                             "Se convirtió correctamente 1 base de datos."})),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Base de datos de seguridad nueva: " + f.path("BdSeguridad5/security5.fdb") + "\n"),
              std::string::npos)
        << output;
    const std::string header = firebird5Header(f, f.path("BdSeguridad5/security5.fdb"));
    EXPECT_NE(header.find("ODS version\t\t13.1"), std::string::npos) << "tools of " << fb5 << ":\n" << header;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Norte.fdb")), std::make_pair(12, 0));
}

#ifndef _WIN32 // POSIX signals: Windows' console events are the platform layer's tests
TEST(QuillmastCli, SignalsCancelAtTheNextCheckAndASecondCtrlCEndsGbak)
{
    ConversionFolder f;
    f.createConfig({"Lenta"});
    f.createCompany("Lenta");
    // A backup that tells it started and goes on only when the test lets it,
    // so the signals always arrive while it runs.
    const std::string started = f.root() + "/gbak-empezo";
    const std::string proceed = f.root() + "/gbak-sigue";
    f.replaceTool("Firebird3", "gbak",
                  "[ \"$1\" = -z ] && exec " + qm::platform::findInPath("gbak") + " -z\n: > '" + started + "'\nfor i in $(seq 3000); do [ -e '" + proceed +
                      "' ] && break; sleep 0.02; done\nexec " + qm::platform::findInPath("gbak") + " \"$@\"");
    Cli cli(f);
    const auto output = [&] { return ConversionFolder::readFile(cli.outputFile()); };
    const std::string cancelling = "Cancelando el proceso de conversión, espere por favor...";

    const auto startAndInterrupt = [&](std::vector<int> toSend, bool letTheBackupEnd) {
        std::filesystem::remove(started);
        std::filesystem::remove(proceed);
        qm::platform::Process p;
        EXPECT_TRUE(p.start(cli.spec(cli.base())));
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(started); })) << "gbak did not start";
        signalWhileRunning(p, toSend[0]);
        EXPECT_TRUE(waitUntil([&] { return output().find(cancelling) != std::string::npos; })) << output();
        for (std::size_t i = 1; i < toSend.size(); ++i)
            signalWhileRunning(p, toSend[i]);
        if (letTheBackupEnd)
            std::ofstream(proceed).put('\n');
        Result r;
        r.exitCode = waitForExit(p);
        r.output = output();
        return r;
    };

    const std::string cancelled = "Respaldando la base de datos Config con la versión actual de Firebird...\n"
                               "Cancelando el proceso de conversión, espere por favor...\n"
                               "Se respaldó la base de datos Config correctamente.\n"
                               " \n"
                               "El usuario canceló el proceso de conversión.\n";
    // Ctrl+C, and the same for a closed remote shell or a polite stop.
    for (const int sig : {SIGINT, SIGHUP, SIGTERM}) {
        std::filesystem::remove(f.path("Respaldos/System/Config_MIGRACION.fbk"));
        const Result once = startAndInterrupt({sig}, true);
        EXPECT_EQ(once.exitCode, 2) << once.output;
        EXPECT_NE(once.output.find(cancelled), std::string::npos) << sig << ": " << once.output;
        EXPECT_TRUE(f.exists("Respaldos/System/Config_MIGRACION.fbk"));
        EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
        EXPECT_FALSE(f.exists("ArchivarBDAnterior/System"));
    }

    std::filesystem::remove(f.path("Respaldos/System/Config_MIGRACION.fbk"));
    const Result twice = startAndInterrupt({SIGINT, SIGINT}, false);
    EXPECT_EQ(twice.exitCode, 2) << twice.output;
    EXPECT_NE(twice.output.find("Se interrumpió el proceso de conversión.\n"), std::string::npos) << twice.output;
    EXPECT_EQ(twice.output.find("Se respaldó la base de datos Config correctamente."), std::string::npos) << twice.output;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/System"));
}
#endif

TEST(QuillmastCli, ShowsTheProgressOfEachBackupAndRestoreOnATerminal)
{
    ConversionFolder f;
    f.createConfig({});
    Cli cli(f);
    // The backup goes on once the terminal shows it a second old, so the elapsed time is seen to move.
    f.replaceTool("Firebird3", "gbak",
                  "[ \"$1\" = -z ] && exec " + qm::platform::findInPath("gbak") +
                      " -z\nfor i in $(seq 3000); do grep -q 'Respaldando... 0:01' '" + cli.outputFile() +
                      "' && break; sleep 0.02; done\nexec " + qm::platform::findInPath("gbak") + " \"$@\"");
    const Result r = cli.runOnATerminal(cli.base());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string& session = r.output;
    EXPECT_NE(session.find("\r\033[KProgreso: 1 de 1 Config: Respaldando... 0:00"), std::string::npos) << session;
    EXPECT_NE(session.find("\r\033[KProgreso: 1 de 1 Config: Respaldando... 0:01"), std::string::npos) << session;
    EXPECT_NE(session.find("\r\033[KProgreso: 1 de 1 Config: Restaurando... 0:00"), std::string::npos) << session;
    EXPECT_NE(session.find("Se convirtió correctamente 1 base de datos."), std::string::npos) << session;
}

// Companies side by side: the progress line names every one under way with
// its own time, not only the last one started.
TEST(QuillmastCli, TheProgressLineNamesEveryCompanyConvertedSideBySide)
{
    ConversionFolder f;
    f.createConfig({"Alfa", "Beta"});
    f.createCompany("Alfa");
    f.createCompany("Beta");
    Cli cli(f);
    // Each company's restore goes on once the terminal showed both under way
    // (Config's goes on at once); after a minute it goes on anyway and the
    // test fails below.
    const std::string both = "(Alfa [0-9]+:[0-9]{2}, Beta|Beta [0-9]+:[0-9]{2}, Alfa) [0-9]+:[0-9]{2} · total";
    f.replaceTool("Firebird5", "gbak",
                  "case \"$*\" in *Config*) ;; *) for i in $(seq 3000); do grep -Eq '" + both + "' '" +
                      cli.outputFile() + "' && break; sleep 0.02; done;; esac\nexec '" +
                      FirebirdWorkingFolder::firebird5Tool("gbak") + "' \"$@\"");
    const Result r = cli.runOnATerminal(cli.with({"--paralelo", "2"}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string& session = r.output;
    EXPECT_TRUE(std::regex_search(session, std::regex("Progreso: [^\r]*" + both))) << session;
    EXPECT_NE(session.find("Se convirtieron correctamente 3 bases de datos."), std::string::npos) << session;
}

// --paralelo 1 restores one company at a time, but the next company's backup
// runs through the Firebird 3.0 server while the previous one restores: Alfa's
// restore goes on only once Beta's backup has started, Beta's once Gamma's has
// (else the restore fails after a minute). What the console shows and the
// report are exactly a one-after-the-other run's.
TEST(QuillmastCli, OneAtATimeBacksUpTheNextCompanyWhileThePreviousOneRestores)
{
    ConversionFolder f;
    f.createConfig({"Alfa", "Beta", "Gamma"});
    for (const char* e : {"Alfa", "Beta", "Gamma"})
        f.createCompany(e);
    Cli cli(f);
    const std::string marca = f.root() + "/respaldo-";
    f.replaceTool("Firebird3", "gbak",
                  "for n in Alfa Beta Gamma; do case \"$*\" in *$n.fdb*) : > '" + marca + "'$n;; esac; done\nexec '" +
                      FirebirdWorkingFolder::originalTool("Firebird3", "gbak") + "' \"$@\"");
    std::string esperar;
    for (const auto& [restaurada, siguiente] : {std::pair{"Alfa", "Beta"}, {"Beta", "Gamma"}})
        esperar += std::string("*") + restaurada + "_MIGRACION*) for i in $(seq 3000); do [ -e '" + marca + siguiente +
                   "' ] && break; sleep 0.02; done; [ -e '" + marca + siguiente + "' ] || exit 1;;\n";
    f.replaceTool("Firebird5", "gbak",
                  "case \"$*\" in\n" + esperar + "esac\nexec '" + FirebirdWorkingFolder::originalTool("Firebird5", "gbak") +
                      "' \"$@\"");
    const Result r = cli.run(cli.with({"--paralelo", "1"}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.substr(0, r.output.find("Lo mostrado se guardó en: ")),
              Lines(ChecksPassed(f) +
                    std::vector<std::string>{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                                             "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                                             "+ Alfa", "  La empresa Alfa no tiene usuarios conectados, puede ser convertida.",
                                             "+ Beta", "  La empresa Beta no tiene usuarios conectados, puede ser convertida.",
                                             "+ Gamma", "  La empresa Gamma no tiene usuarios conectados, puede ser convertida.",
                                             " "} +
                    Migrated("Config", true) + Migrated("Alfa") + Migrated("Beta") + Migrated("Gamma") +
                    std::vector<std::string>{kDelim, "Resultados del proceso de conversión", kDelim,
                                             "El proceso de conversión terminó correctamente.",
                                             "Se convirtieron correctamente 4 bases de datos.", " ", kDelim,
                                             "Informe de la conversión", kDelim, "Config: convertida",
                                             "Alfa: convertida", "Beta: convertida", "Gamma: convertida",
                                             "Bases de datos originales archivadas en: " + f.dataFolder() + "/ArchivarBDAnterior",
                                             "Respaldos en: " + f.dataFolder() + "/Respaldos"}));
    for (const char* e : {"Alfa", "Beta", "Gamma"}) {
        EXPECT_EQ(ConversionFolder::odsOf(f.path(std::string(e) + ".fdb")), std::make_pair(13, 1)) << e;
        EXPECT_EQ(f.readConvertedClients(f.path(std::string(e) + ".fdb")), ConversionFolder::kDefaultClients) << e;
    }
}

namespace {

// True once process `pid` holds a descriptor of `file` open.
bool holdsOpen(std::uint32_t pid, const std::string& file)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (std::filesystem::read_symlink(entry.path(), ec) == file)
            return true;
    return false;
}

// Another program holds the machine-wide settings file's lock, so the
// command line started with this spec waits for it while it reads its
// settings: idle, nothing started.
class SettingsHeldElsewhere {
public:
    SettingsHeldElsewhere(const ConversionFolder& f, qm::platform::ProcessSpec& spec)
        : common_(QString::fromStdString(f.root() + "/comun")),
          settings_(common_ + QStringLiteral("/Velantix/ProgramData.xml")),
          lockFile_(qm::TvnxAppXMLFileStorage::sharedLockFile(settings_).toStdString()),
          held_(qm::TvnxAppXMLFileStorage::lockName(settings_), lockFile_)
    {
        EXPECT_TRUE(QDir().mkpath(common_ + QStringLiteral("/Velantix")));
        EXPECT_TRUE(held_.lock());
        spec.extraEnvironment.emplace_back("QUILLMAST_COMMON_APPDATA", common_.toStdString());
        spec.removedEnvironment = {"QUILLMAST_PASSWORD_SEGURIDAD"};
    }
    // True once the program waits for the lock (within a minute).
    bool waitedForBy(const qm::platform::Process& p) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!holdsOpen(p.id(), lockFile_) && p.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return holdsOpen(p.id(), lockFile_);
    }

private:
    QString common_;
    QString settings_;
    std::string lockFile_;
    qm::platform::NamedLock held_;
};

} // namespace

#ifndef _WIN32 // POSIX signals: Windows' console events are the platform layer's tests
TEST(QuillmastCli, TermEndsAnIdleProgramAtOnce)
{
    ConversionFolder f;
    f.createConfig({});
    Cli cli(f);
    auto spec = cli.spec(cli.with({"--listar"}));
    SettingsHeldElsewhere held(f, spec);
    qm::platform::Process p;
    ASSERT_TRUE(p.start(spec));
    ASSERT_TRUE(held.waitedForBy(p)) << ConversionFolder::readFile(cli.outputFile());

    const auto sent = std::chrono::steady_clock::now();
    signalWhileRunning(p, SIGTERM);
    EXPECT_EQ(p.wait(), 2);
    // Well under the ten seconds the program would wait for the lock, with
    // room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_NE(ConversionFolder::readFile(cli.outputFile()).find("Se terminó el programa."), std::string::npos);
    EXPECT_FALSE(f.exists("Respaldos"));
}
#endif

// A script reading --formato json gets its document even when a stop or a
// hang-up ends the program while it waits: the mode, exit code 2 and why.
TEST(QuillmastCli, TermOrHangUpOfAnIdleProgramStillLeavesItsJsonDocument)
{
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        ConversionFolder f;
        f.createConfig({});
        Cli cli(f);
        const std::string errors = f.root() + "/stderr.txt";
        auto spec = cli.spec({});
        spec.program = qm::platform::findInPath("sh");
        spec.args = {"-c", "exec \"$0\" \"$@\" 2>'" + errors + "'", QUILLMAST_CLI_PATH};
        for (const std::string& arg : cli.with({"--verificar", "--formato", "json"}))
            spec.args.push_back(arg);
        SettingsHeldElsewhere held(f, spec);
        qm::platform::Process p;
        ASSERT_TRUE(p.start(spec));
        ASSERT_TRUE(held.waitedForBy(p)) << ConversionFolder::readFile(errors);

        signalWhileRunning(p, sig);
        EXPECT_EQ(waitForExit(p), 2);
        const std::string output = ConversionFolder::readFile(cli.outputFile());
        QJsonParseError problem;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(output), &problem);
        ASSERT_EQ(problem.error, QJsonParseError::NoError) << output;
        EXPECT_EQ(document.object().value("modo").toString(), QStringLiteral("verificar")) << output;
        EXPECT_EQ(document.object().value("codigoSalida").toInt(), 2) << output;
        EXPECT_EQ(document.object().value("error").toString(), QStringLiteral("Se terminó el programa.")) << output;
        EXPECT_NE(ConversionFolder::readFile(errors).find("Se terminó el programa."), std::string::npos);
    }
}

// The suite's shared settings file holding what this program cannot read
// whole: a listing through a named connection still works where the file
// allows it, and leaves the file byte for byte as it was.
TEST(QuillmastCli, AListingLeavesASettingsFileItCannotReadWholeAsItWas)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    f.createCompany("Alfa");
    Cli cli(f);
    const QString common = QString::fromStdString(f.root() + "/comun");
    const QString settings = common + QStringLiteral("/Velantix/ProgramData.xml");
    {
        const QByteArray saved = qgetenv("QUILLMAST_COMMON_APPDATA");
        qputenv("QUILLMAST_COMMON_APPDATA", common.toUtf8());
        qm::TvnxConexiones conexiones;
        ASSERT_TRUE(conexiones.Add(QStringLiteral("Demo"), qm::taRemoto,
                                   QString::fromStdString(testenv::fbHost() + ":" + testenv::fbPort()), qm::prTCP,
                                   QString::fromStdString(f.dataFolder())));
        conexiones.Save();
        qputenv("QUILLMAST_COMMON_APPDATA", saved);
    }
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Another program's value, written in its own code page, before ours.
    const qsizetype at = bytes.indexOf("<LocalMachine>");
    ASSERT_GE(at, 0);
    bytes.insert(at, "<Otro>\r\n    <Empresa>PE\xD1" "A</Empresa>\r\n  </Otro>\r\n  ");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    auto spec = cli.spec({"--conexion", "Demo", "--listar"});
    spec.extraEnvironment.emplace_back("QUILLMAST_COMMON_APPDATA", common.toStdString());
    const int exitCode = qm::platform::runHidden(spec);
    const std::string output = ConversionFolder::readFile(cli.outputFile());
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("Empresas pendientes de convertir:\n  Alfa\n"), std::string::npos) << output;
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

namespace {

// Every file under a folder, to see that nothing changed: the bytes of every
// file, except that of a database only its size and on-disk structure count,
// because the server rewrites its header and transaction pages whenever anyone
// attaches (the login and the attachment check do).
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = e.path().string();
        // The run's own work folder (its lock and journal), which every run takes.
        if (path.find("/TrabajoConversion") != std::string::npos)
            continue;
        if (!e.is_regular_file()) {
            files[path] = "<folder>";
        } else if (e.path().extension() == ".fdb") {
            const auto ods = ConversionFolder::odsOf(path);
            files[path] = "database of " + std::to_string(e.file_size()) + " bytes, ODS " + std::to_string(ods.first) +
                          "." + std::to_string(ods.second);
        } else {
            const std::string bytes = ConversionFolder::readFile(path);
            files[path] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
        }
    }
    return files;
}

// Runs the program with standard output and standard error kept apart.
Result RunSplit(const Cli& cli, const ConversionFolder& f, const std::vector<std::string>& args, std::string& errors,
                const std::string& password = {})
{
    auto spec = cli.spec({});
    if (!password.empty())
        spec.extraEnvironment = {{"QUILLMAST_PASSWORD", password}};
    spec.program = qm::platform::findInPath("sh");
    spec.args = {"-c", "exec \"$0\" \"$@\" 2>'" + f.root() + "/stderr.txt'", QUILLMAST_CLI_PATH};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    Result r;
    r.exitCode = qm::platform::runHidden(spec);
    r.output = ConversionFolder::readFile(cli.outputFile());
    errors = ConversionFolder::readFile(f.root() + "/stderr.txt");
    return r;
}

} // namespace

TEST(QuillmastCli, LoginAndCheckFailuresEachHaveTheirCodeAndTextAndChangeNothing)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    const std::string alfa = f.createCompany("Alfa");
    Cli cli(f);
    const std::string emptyData = f.root() + "/sin-config";
    std::filesystem::create_directories(emptyData);
    const std::string fb5 = f.working() + "/Firebird5";
    const std::string data = f.dataFolder();
    const std::string kCorrija = "No se puede convertir: corrija lo indicado en las revisiones.\n";
    // Another run's lock on the data folder, held while its row runs.
    const std::string lock = TvnxRutasDatos(q(data + "/")).BloqueoConversion().toStdString();
    std::unique_ptr<qm::platform::FileLock> otherRun;
    const std::string holder = "4242\notro-equipo\notro-usuario\n";

    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string password;           // empty: the right one
        std::function<void()> before, after;
        int exitCode;
        std::string inErrors;           // on standard error
        std::string inOutput;           // on standard output (the list of checks)
        std::string dataFolder;         // the folder that must not change
    } cases[] = {
        {"wrong password", cli.with({}), "no-es-esta", {}, {}, 77,
         "El nombre de usuario o la contraseña no son válidos para el Servidor de la conexión '" +
             ConversionFolder::servidor().toStdString() + "'.\nEscriba los datos correctamente", "", data},
        {"server down", {"--datos", data, "--servidor", "127.0.0.1/" + testenv::closedPort()}, "", {}, {}, 69,
         "No se puede hacer contacto con el Servidor de la conexión '127.0.0.1/", "", data},
        {"missing Config", {"--datos", emptyData, "--servidor", ConversionFolder::servidor().toStdString()}, "", {}, {},
         66, "No se puede accesar la base de datos 'Config.fdb' de la carpeta '", "", emptyData},
        {"remote server", {"--datos", data, "--servidor", "otra-maquina/3050"}, "", {}, {}, 64,
         "Esta herramienta no permite usar conexiones remotas.", "", data},
        {"localhost:port is localhost/port", {"--datos", data, "--servidor", "localhost:" + testenv::fbPort(), "--verificar"},
         "", {}, {}, 0, "", "Usuarios conectados ... ok\n", data},
        // The login finds a missing or wrong tool first: named as such, not as a problem of Config.
        {"missing tool folder", cli.with({}), "", [&] { std::filesystem::rename(fb5, fb5 + "-fuera"); },
         [&] { std::filesystem::rename(fb5 + "-fuera", fb5); }, 3,
         (TvnxTextosRevision::Herramientas(5, q(fb5)) + " ... " + TvnxTextosRevision::CarpetaNoExiste(q(fb5)) + "\n")
             .toStdString(),
         "", data},
        {"tools of the wrong version", cli.with({"--verificar"}), "",
         [&] { f.replaceToolEntirely("Firebird5", "gbak", "exec " + qm::platform::findInPath("gbak") + " \"$@\""); },
         [&] { f.restoreTool("Firebird5", "gbak"); }, 3,
         [&] { // up to the 3.0 release's number
             const QString linea = TvnxTextosRevision::Herramientas(5, q(fb5)) + " ... " +
                                   TvnxTextosRevision::HerramientaDeOtraVersion(q(fb5 + "/gbak"), "3.0.@", 5);
             return linea.left(linea.indexOf('@')).toStdString();
         }(),
         "", data},
        {"missing security database", cli.with({"--seguridad", f.root() + "/security3.fdb"}), "", {}, {}, 3, kCorrija,
         (TvnxTextosRevision::BdSeguridad(q(f.root() + "/security3.fdb")) + " ... " + MensajeRutaBDSeguridadIncorrecta())
             .toStdString(),
         data},
        {"another run holds the data folder", cli.with({"--verificar"}), "",
         [&] {
             std::filesystem::create_directories(std::filesystem::path(lock).parent_path());
             otherRun = std::make_unique<qm::platform::FileLock>(lock);
             ASSERT_TRUE(otherRun->tryLock(holder));
         },
         [&] {
             otherRun.reset();
             std::filesystem::remove_all(std::filesystem::path(lock).parent_path());
         },
         3, kCorrija,
         "Ninguna otra conversión en curso en " + data + "/ ... Ya hay una conversión en curso que usa la carpeta '" +
             data + "/' (proceso 4242 en el equipo otro-equipo). Espere a que termine antes de iniciar otra.\n", data},
    };
    for (const auto& c : cases) {
        if (c.before)
            c.before();
        const auto before = Snapshot(c.dataFolder);
        std::string errors;
        const Result r = RunSplit(cli, f, c.args, errors, c.password);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label << ": " << r.output << errors;
        EXPECT_NE(errors.find(c.inErrors), std::string::npos) << c.label << ": " << errors;
        EXPECT_NE(r.output.find(c.inOutput), std::string::npos) << c.label << ": " << r.output;
        // Firebird's own English text never reaches the user.
        for (const char* raw : {"Your user name", "Unable to complete", "I/O error", "unavailable database"})
            EXPECT_EQ((r.output + errors).find(raw), std::string::npos) << c.label << ": " << r.output << errors;
        EXPECT_EQ(Snapshot(c.dataFolder), before) << c.label;
        if (c.after)
            c.after();
    }
    EXPECT_EQ(ConversionFolder::odsOf(alfa), std::make_pair(12, 0));
    EXPECT_FALSE(std::filesystem::exists(data + "/TrabajoConversion"));
}

TEST(QuillmastCli, ACheckLeavesAnInterruptedConversionForTheNextRun)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    f.createCompany("Alfa");
    Cli cli(f);
    // What a killed run leaves: its staging folder, its lock file, a journal.
    const TvnxRutasDatos rutas(f.datos());
    std::filesystem::create_directories(rutas.CarpetaTrabajoConversion().toStdString());
    std::ofstream(rutas.BloqueoConversion().toStdString()) << "4242\notro-equipo\notro-usuario\n";
    std::ofstream(rutas.CarpetaTrabajoConversion().toStdString() + "/Alfa" + TvnxRutasDatos::ExtensionDiario().toStdString())
        << "no es un diario";
    const auto before = Snapshot(f.dataFolder());

    std::string errors;
    const Result r = RunSplit(cli, f, cli.with({"--verificar"}), errors);
    EXPECT_EQ(r.exitCode, 0) << r.output << errors;
    EXPECT_NE(r.output.find("Ninguna otra conversión en curso en " + f.dataFolder() + "/ ... ok\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(MensajeConversionesInterrumpidasPendientes(1).toStdString()), std::string::npos) << r.output;
    EXPECT_EQ(Snapshot(f.dataFolder()), before);

    // The run itself takes the journal up first: not a whole journal, so it
    // is set aside, kept, and nothing it might name is touched.
    const Result run = cli.run(cli.with({}));
    const QString journal = rutas.CarpetaTrabajoConversion() + QStringLiteral("/Alfa.diario");
    const QString setAside =
        TvnxFirebirdProcMigracion::MensajeDiarioNoConfiable(journal, QStringLiteral("no es un diario de conversión completo"),
                                                            QStringLiteral("@"))
            .section(QStringLiteral("Se conserva"), 0, 0) +
        QStringLiteral("Se conserva apartado como '") + TvnxDiarioMigracion::PrefijoApartado(journal);
    EXPECT_EQ(run.output.rfind(setAside.toStdString(), 0), 0u) << run.output;
}

TEST(QuillmastCli, NothingPendingAndANearlyFullFileSystem)
{
    ConversionFolder f;
    const std::string small = f.root() + "/pequeno";
    SmallFileSystem fs(small);
    const std::string data = small + "/datos";
    std::filesystem::create_directories(data + "/System");
    const auto create = [&](const std::string& file, const std::string& sql) {
        f.runIsql("CREATE DATABASE '" + ConversionFolder::serverPath(data + "/" + file) +
                  "' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n" + sql + "\nCOMMIT;\n");
    };
    create("System/Config.fdb", "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY);\nCOMMIT;\n"
                                "INSERT INTO EMPRESAS VALUES ('Grande');\n");
    create("Grande.fdb", ConversionFolder::defaultSchema() +
                             "CREATE TABLE RELLENO (T VARCHAR(4000));\nCOMMIT;\nSET TERM ^ ;\nEXECUTE BLOCK AS "
                             "DECLARE I INTEGER = 0; BEGIN WHILE (I < 300) DO BEGIN INSERT INTO RELLENO VALUES "
                             "(RPAD('', 4000, 'x')); I = I + 1; END END^\nSET TERM ; ^\n");
    Cli cli(f);
    const std::vector<std::string> args = {"--datos", data, "--servidor", ConversionFolder::servidor().toStdString()};

    const auto size = std::filesystem::file_size(data + "/Grande.fdb");
    fs.leaveFree(size + size / 2);
    const auto before = Snapshot(data);
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--verificar"}, std::vector<std::string>{}}) {
        auto all = args;
        all.insert(all.end(), extra.begin(), extra.end());
        std::string errors;
        const Result r = RunSplit(cli, f, all, errors);
        EXPECT_EQ(r.exitCode, 3) << r.output << errors;
        EXPECT_EQ(errors, "No se puede convertir: corrija lo indicado en las revisiones.\n");
        EXPECT_NE(r.output.find("Espacio libre en la carpeta de datos " + data + "/ ... hay "), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("(para " + data + "/Grande.fdb, la base de datos más grande)."), std::string::npos)
            << r.output;
        EXPECT_EQ(Snapshot(data), before);
    }

    // Everything converted: Config lies archived, the company is ODS 13.1.
    std::filesystem::remove(small + "/relleno");
    std::filesystem::create_directories(data + "/ArchivarBDAnterior/System");
    std::filesystem::copy_file(data + "/System/Config.fdb", data + "/ArchivarBDAnterior/System/Config.fdb");
    ConversionFolder::stampOds(data + "/System/Config.fdb", 13, 1);
    ConversionFolder::stampOds(data + "/Grande.fdb", 13, 1);
    const auto converted = Snapshot(data);
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--verificar"}, std::vector<std::string>{}}) {
        auto all = args;
        all.insert(all.end(), extra.begin(), extra.end());
        std::string errors;
        const Result r = RunSplit(cli, f, all, errors);
        EXPECT_EQ(r.exitCode, 0) << r.output << errors;
        EXPECT_EQ(errors, "No hay bases de datos pendientes de convertir.\n") << r.output;
        EXPECT_EQ(Snapshot(data), converted);
    }
}

TEST(QuillmastCli, JsonDocumentAndTranscriptOfARunWithOneFailedCompany)
{
    ConversionFolder f;
    f.createConfig({"Presente", "Ausente"});
    f.createCompany("Presente");
    Cli cli(f);

    std::string errors;
    const Result r = RunSplit(cli, f, cli.with({"--formato", "json"}), errors);
    EXPECT_EQ(r.exitCode, 1) << r.output << errors;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(r.output), &parseError);
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << r.output;
    const QJsonObject root = document.object();
    EXPECT_EQ(root["modo"].toString(), "convertir");
    EXPECT_EQ(root["codigoSalida"].toInt(), 1);
    EXPECT_EQ(root["listado"].toObject()["pendientes"].toArray(), (QJsonArray{"Config", "Ausente", "Presente"}));
    for (const auto& check : root["verificacion"].toArray())
        EXPECT_TRUE(check.toObject()["correcta"].toBool()) << check.toObject()["revision"].toString().toStdString();
    const QJsonObject informe = root["informe"].toObject();
    const QJsonArray bases = informe["bases"].toArray();
    ASSERT_EQ(bases.size(), 3);
    const auto base = [&](int i, const char* key) { return bases[i].toObject()[key].toString().toStdString(); };
    EXPECT_EQ(base(0, "nombre") + "=" + base(0, "estado"), "Config=convertida");
    EXPECT_EQ(base(1, "nombre") + "=" + base(1, "estado") + ":" + base(1, "motivo"),
              "Ausente=fallida:La base de datos no existe.");
    EXPECT_EQ(base(2, "nombre") + "=" + base(2, "estado"), "Presente=convertida");
    EXPECT_EQ(informe["archivo"].toString().toStdString(), f.dataFolder() + "/ArchivarBDAnterior");
    EXPECT_EQ(informe["respaldos"].toString().toStdString(), f.dataFolder() + "/Respaldos");
    // The messages went to standard error, and into the transcript.
    EXPECT_NE(errors.find("No fue posible convertir 1 base de datos.\n"), std::string::npos) << errors;
    const std::string transcript = informe["bitacora"].toString().toStdString();
    EXPECT_EQ(transcript.rfind(f.logFolder() + "/", 0), 0u) << transcript;
    EXPECT_EQ(ConversionFolder::readFile(transcript), errors);
}

TEST(QuillmastCli, TheTranscriptHoldsExactlyWhatTheConsoleShowed)
{
    ConversionFolder f;
    f.createConfig({"Alfa", "Falta"});
    f.createCompany("Alfa");
    Cli cli(f);
    const Result r = cli.run(cli.base());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string lead = "Lo mostrado se guardó en: ";
    const auto at = r.output.rfind(lead);
    ASSERT_NE(at, std::string::npos) << r.output;
    const std::string transcript = r.output.substr(at + lead.size(), r.output.size() - at - lead.size() - 1);
    EXPECT_EQ(ConversionFolder::readFile(transcript), r.output);
    EXPECT_NE(r.output.find(Lines({"Config: convertida", "Alfa: convertida",
                                   "Falta: no se pudo convertir: La base de datos no existe.",
                                   "Bases de datos originales archivadas en: " + f.dataFolder() + "/ArchivarBDAnterior",
                                   "Respaldos en: " + f.dataFolder() + "/Respaldos"})),
              std::string::npos)
        << r.output;
}

namespace {

// quillmast-cli started with its standard output (the JSON document) and its
// standard error (the console's lines) in files of their own.
struct Arranque {
    qm::platform::Process p;
    std::string salida, errores;
};

void Arrancar(Arranque& AArranque, const Cli& ACli, const ConversionFolder& AF, const std::vector<std::string>& AArgs)
{
    AArranque.salida = AF.root() + "/json.txt";
    AArranque.errores = AF.root() + "/stderr.txt";
    std::filesystem::remove(AArranque.salida);
    std::filesystem::remove(AArranque.errores);
    auto spec = ACli.spec({});
    spec.outputFile = AArranque.salida;
    spec.program = qm::platform::findInPath("sh");
    spec.args = {"-c", "exec \"$0\" \"$@\" 2>'" + AArranque.errores + "'", QUILLMAST_CLI_PATH};
    spec.args.insert(spec.args.end(), AArgs.begin(), AArgs.end());
    ASSERT_TRUE(AArranque.p.start(spec));
}

// The gbak of AFolder holds the run whose arguments contain APattern: it
// creates AStarted, then goes on once AProceed exists; other runs go on at once.
void Retener(const ConversionFolder& AF, const std::string& AFolder, const std::string& APattern,
             const std::string& AStarted, const std::string& AProceed)
{
    AF.replaceTool(AFolder, "gbak",
                   "case \"$*\" in *" + APattern + "*) : > '" + AStarted + "'\nfor i in $(seq 3000); do [ -e '" +
                       AProceed + "' ] && break; sleep 0.02; done;; esac\nexec '" +
                       FirebirdWorkingFolder::originalTool(AFolder, "gbak") + "' \"$@\"");
}

// "name=estado:motivo" for every database of the JSON report.
std::vector<std::string> EstadosJson(const QJsonObject& ARaiz)
{
    std::vector<std::string> estados;
    for (const auto& b : ARaiz["informe"].toObject()["bases"].toArray()) {
        const QJsonObject o = b.toObject();
        estados.push_back((o["nombre"].toString() + "=" + o["estado"].toString() +
                           (o["motivo"].toString().isEmpty() ? QString() : ":" + o["motivo"].toString()))
                              .toStdString());
    }
    return estados;
}

QJsonObject Documento(const std::string& ATexto)
{
    QJsonParseError error;
    const QJsonDocument documento = QJsonDocument::fromJson(QByteArray::fromStdString(ATexto), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << ATexto;
    return documento.object();
}

// The report's database lines of the console output.
std::vector<std::string> LineasInforme(const std::string& AErrores)
{
    std::vector<std::string> lineas;
    const std::string cabecera = "Informe de la conversión\n" + kDelim + "\n";
    const auto inicio = AErrores.find(cabecera);
    if (inicio == std::string::npos)
        return lineas;
    std::istringstream resto(AErrores.substr(inicio + cabecera.size()));
    for (std::string linea; std::getline(resto, linea) && linea.rfind("Bases de datos originales", 0) != 0;)
        lineas.push_back(linea);
    return lineas;
}

} // namespace

#ifndef _WIN32 // POSIX signals: Windows' console events are the platform layer's tests
// A cancel at each step of Config and of a company, through the real program:
// the report says of each database what its file shows, in text and in JSON.
// A second Ctrl+C ends the program at once: the database whose conversion it
// cut off failed, whether it was Config, the only company (both converted one
// at a time) or one of several side by side.
TEST(QuillmastCli, ACancelAtEachStepIsReportedAsWhatEachFileIs)
{
    const std::string cancelado = "El usuario canceló el proceso de conversión.";
    const std::string interrumpida = MensajeConversionInterrumpida().toStdString();
    const std::string finDelPrograma = "Se interrumpió el proceso de conversión.";
    const struct {
        const char* caso;
        std::string carpeta, patron; // the tool run the signal arrives during
        int senales;                 // Ctrl+C pressed once or twice
        std::vector<std::string> informe;
        std::vector<std::string> json;
        std::string error;
        std::vector<std::string> empresas = {"Alfa", "Beta"};
    } casos[] = {
        {"Config's backup", "Firebird3", "Config.fdb", 1,
         {"Config: no se pudo convertir: " + cancelado, "Alfa: no se intentó", "Beta: no se intentó"},
         {"Config=fallida:" + cancelado, "Alfa=no_intentada", "Beta=no_intentada"}, cancelado},
        {"Config's restore", "Firebird5", "Config_MIGRACION", 1,
         {"Config: convertida", "Alfa: no se intentó", "Beta: no se intentó"},
         {"Config=convertida", "Alfa=no_intentada", "Beta=no_intentada"}, cancelado},
        {"Alfa's backup", "Firebird3", "Alfa.fdb", 1,
         {"Config: convertida", "Alfa: no se pudo convertir: " + cancelado, "Beta: no se intentó"},
         {"Config=convertida", "Alfa=fallida:" + cancelado, "Beta=no_intentada"}, cancelado},
        // Beta's backup runs while Alfa restores: it stops after its backup.
        {"Alfa's restore", "Firebird5", "Alfa_MIGRACION", 1,
         {"Config: convertida", "Alfa: convertida", "Beta: no se pudo convertir: " + cancelado},
         {"Config=convertida", "Alfa=convertida", "Beta=fallida:" + cancelado}, cancelado},
        {"Alfa's backup, Ctrl+C twice", "Firebird3", "Alfa.fdb", 2,
         {"Config: convertida", "Alfa: no se pudo convertir: " + interrumpida, "Beta: no se intentó"},
         {"Config=convertida", "Alfa=fallida:" + interrumpida, "Beta=no_intentada"}, finDelPrograma},
        {"Config's backup, Ctrl+C twice", "Firebird3", "Config.fdb", 2,
         {"Config: no se pudo convertir: " + interrumpida, "Alfa: no se intentó", "Beta: no se intentó"},
         {"Config=fallida:" + interrumpida, "Alfa=no_intentada", "Beta=no_intentada"}, finDelPrograma},
        {"the only company's backup, Ctrl+C twice", "Firebird3", "Alfa.fdb", 2,
         {"Config: convertida", "Alfa: no se pudo convertir: " + interrumpida},
         {"Config=convertida", "Alfa=fallida:" + interrumpida}, finDelPrograma, {"Alfa"}},
        {"the only company's restore, Ctrl+C twice", "Firebird5", "Alfa_MIGRACION", 2,
         {"Config: convertida", "Alfa: no se pudo convertir: " + interrumpida},
         {"Config=convertida", "Alfa=fallida:" + interrumpida}, finDelPrograma, {"Alfa"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ConversionFolder f;
        f.createConfig(c.empresas);
        for (const std::string& empresa : c.empresas)
            f.createCompany(empresa);
        Cli cli(f);
        const std::string empezo = f.root() + "/empezo", sigue = f.root() + "/sigue";
        Retener(f, c.carpeta, c.patron, empezo, sigue);
        Arranque a;
        Arrancar(a, cli, f, cli.with({"--formato", "json", "--paralelo", "1"}));
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(empezo); })) << ConversionFolder::readFile(a.errores);
        signalWhileRunning(a.p, SIGINT);
        ASSERT_TRUE(waitUntil([&] {
            return ConversionFolder::readFile(a.errores).find("Cancelando el proceso de conversión") != std::string::npos;
        }));
        if (c.senales == 2)
            signalWhileRunning(a.p, SIGINT);
        else
            std::ofstream(sigue).put('\n');
        EXPECT_EQ(waitForExit(a.p), 2);
        const std::string errores = ConversionFolder::readFile(a.errores);
        EXPECT_EQ(LineasInforme(errores), c.informe) << errores;
        const QJsonObject raiz = Documento(ConversionFolder::readFile(a.salida));
        EXPECT_EQ(EstadosJson(raiz), c.json);
        EXPECT_EQ(raiz["error"].toString().toStdString(), c.error);
        // What the report says is what the files are.
        std::vector<std::pair<std::string, std::string>> archivos{{"Config", "System/Config.fdb"}};
        for (const std::string& empresa : c.empresas)
            archivos.emplace_back(empresa, empresa + ".fdb");
        for (const auto& [nombre, archivo] : archivos) {
            const bool convertida =
                std::find(c.informe.begin(), c.informe.end(), nombre + ": convertida") != c.informe.end();
            EXPECT_EQ(ConversionFolder::odsOf(f.path(archivo)), convertida ? std::make_pair(13, 1) : std::make_pair(12, 0))
                << nombre;
        }
    }
}
#endif

// The ends that are not a cancel: a Config that fails its data check, a
// company the run's own pre-check finds converted, a run refused by other
// attachments. Each says what happened, and JSON has an error on every early end.
TEST(QuillmastCli, FailedSkippedAndRefusedDatabasesAreReportedAsSuch)
{
    {
        SCOPED_TRACE("Config's new file loses a row");
        ConversionFolder f;
        // A row for the restore to lose; the company has no file.
        f.createConfig({"Ausente"});
        f.restoreLeavingOneRowOut("EMPRESAS");
        Cli cli(f);
        std::string errores;
        const Result r = RunSplit(cli, f, cli.with({"--formato", "json"}), errores);
        EXPECT_EQ(r.exitCode, 1) << errores;
        const std::vector<std::string> lineas = LineasInforme(errores);
        ASSERT_EQ(lineas.size(), 2u) << errores;
        EXPECT_EQ(lineas[0].rfind("Config: no se pudo convertir: ", 0), 0u) << lineas[0];
        const std::vector<std::string> json = EstadosJson(Documento(r.output));
        ASSERT_EQ(json.size(), 2u);
        EXPECT_EQ(json[0].rfind("Config=fallida:", 0), 0u) << json[0];
        EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    }
    {
        SCOPED_TRACE("a company converted between the list and the run");
        ConversionFolder f;
        f.createConfig({"Alfa", "Hecha"});
        f.createCompany("Alfa");
        const std::string hecha = f.createCompany("Hecha");
        const std::string convertida = f.root() + "/Hecha-13.fdb";
        std::filesystem::copy_file(hecha, convertida);
        ConversionFolder::stampOds(convertida, 13, 1);
        // The checks before the run ask gstat its version the second time
        // (the login asks first): by then the list was read.
        const std::string gstat = FirebirdWorkingFolder::originalTool("Firebird3", "gstat");
        const std::string veces = f.root() + "/versiones";
        f.replaceToolEntirely("Firebird3", "gstat",
                              "if [[ $# -eq 1 && ${1,,} == -z ]]; then echo x >> '" + veces + "'\n"
                              "  [[ $(wc -l < '" + veces + "') -eq 2 ]] && cp -f '" + convertida + "' '" + hecha +
                                  "'\n  exec '" + gstat + "' -z; fi\nexec '" + gstat + "' \"$@\"");
        Cli cli(f);
        std::string errores;
        const Result r = RunSplit(cli, f, cli.with({"--formato", "json"}), errores);
        EXPECT_EQ(r.exitCode, 0) << errores;
        EXPECT_EQ(LineasInforme(errores),
                  (std::vector<std::string>{"Config: convertida", "Alfa: convertida", "Hecha: ya estaba convertida"}))
            << errores;
        EXPECT_EQ(EstadosJson(Documento(r.output)),
                  (std::vector<std::string>{"Config=convertida", "Alfa=convertida", "Hecha=ya_convertida"}));
    }
    {
        SCOPED_TRACE("someone attached");
        ConversionFolder f;
        f.createConfig({"Alfa"});
        f.createCompany("Alfa");
        Cli cli(f);
        const ForeignAttachment otro(f.path("Alfa.fdb"));
        std::string errores;
        const Result r = RunSplit(cli, f, cli.with({"--formato", "json"}), errores);
        EXPECT_EQ(r.exitCode, 2) << errores;
        const QJsonObject raiz = Documento(r.output);
        EXPECT_EQ(raiz["error"].toString(), MensajeSesionesActivas());
        const QJsonArray revisiones = raiz["verificacion"].toArray();
        ASSERT_FALSE(revisiones.isEmpty());
        EXPECT_EQ(revisiones.last().toObject()["revision"].toString(), "Usuarios conectados");
        EXPECT_FALSE(revisiones.last().toObject()["correcta"].toBool());
        EXPECT_EQ(revisiones.last().toObject()["motivo"].toString(), MensajeSesionesActivas());
        EXPECT_EQ(LineasInforme(errores), (std::vector<std::string>{"Config: no se intentó", "Alfa: no se intentó"}));
    }
}

// Started outside the working folder, the program finds its tools by the
// working-folder rule or names the ones it lacks, never blaming Config (whose
// converted header nobody could read without them).
TEST(QuillmastCli, StartedFromAnotherFolderFindsItsToolsOrNamesTheMissingOnes)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    f.createCompany("Alfa");
    // Config converted: only its archived copy opens on the Firebird 3.0 server.
    std::filesystem::create_directories(f.path("ArchivarBDAnterior/System"));
    std::filesystem::copy_file(f.path("System/Config.fdb"), f.path("ArchivarBDAnterior/System/Config.fdb"));
    ConversionFolder::stampOds(f.path("System/Config.fdb"), 13, 1);
    Cli cli(f);
    const auto desde = [&](const std::string& ACarpeta, const std::vector<std::string>& AArgs) {
        auto spec = cli.spec(AArgs);
        spec.workingDirectory = ACarpeta;
        Result r;
        r.exitCode = qm::platform::runHidden(spec);
        r.output = ConversionFolder::readFile(cli.outputFile());
        return r;
    };
    // Neither the folder it starts in nor the program's own holds Firebird3
    // and Firebird5: what is missing is named where it was started.
    for (const char* modo : {"--listar", "--verificar"}) {
        const Result r = desde(f.root(), cli.with({modo}));
        EXPECT_EQ(r.exitCode, 3) << modo << ": " << r.output;
        const QString fb3 = q(f.root() + "/Firebird3");
        EXPECT_NE(r.output.find((TvnxTextosRevision::Herramientas(3, fb3) + " ... " +
                                 TvnxTextosRevision::CarpetaNoExiste(fb3)).toStdString()),
                  std::string::npos)
            << modo << ": " << r.output;
        EXPECT_EQ(r.output.find("Config"), std::string::npos) << modo << ": " << r.output;
    }
    // --trabajo names the working folder; the current folder is used when it holds the tools.
    for (const auto& [carpeta, extra] : {std::pair{f.root(), std::vector<std::string>{"--trabajo", f.working()}},
                                         std::pair{f.working(), std::vector<std::string>{}}}) {
        auto args = cli.with({"--listar"});
        args.insert(args.end(), extra.begin(), extra.end());
        const Result r = desde(carpeta, args);
        EXPECT_EQ(r.exitCode, 0) << carpeta << ": " << r.output;
        EXPECT_EQ(r.output.rfind("Bases de datos ya convertidas a Firebird 5.0:\n  Config\n", 0), 0u) << r.output;
    }
    // A tool of the wrong version is named too.
    f.replaceToolEntirely("Firebird3", "gstat", "exec '" + FirebirdWorkingFolder::firebird5Tool("gstat") + "' \"$@\"");
    const Result r = desde(f.working(), cli.with({"--listar"}));
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_NE(r.output.find("Herramientas de Firebird 3.0 (gbak, gstat, isql) en " + f.working() + "/Firebird3 ... "),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Configuración"), std::string::npos) << r.output;
}

namespace {

// The names in a folder, folders marked with a final '/'.
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    return names;
}

} // namespace

// Every mode reads headers with gstat into the working folder, shared by every
// run of the suite's tools: the last report stays in tempVer.txt, overwritten
// by the next check, and nothing else is left there.
TEST(QuillmastCli, NoModeLeavesATemporaryFileInTheWorkingFolder)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    f.createCompany("Alfa");
    Cli cli(f);
    const auto withoutReport = [](std::set<std::string> names) {
        names.erase("tempVer.txt");
        return names;
    };
    const std::set<std::string> before = withoutReport(Entries(f.working()));
    for (const auto& args : {std::vector<std::string>{"--version"}, cli.with({"--listar"}), cli.with({"--verificar"})}) {
        const Result r = cli.run(args);
        EXPECT_EQ(r.exitCode, 0) << args.front() << ": " << r.output;
        EXPECT_EQ(withoutReport(Entries(f.working())), before) << args.back() << ": " << r.output;
    }
    EXPECT_TRUE(Entries(f.working()).count("tempVer.txt"));
    const Result converted = cli.run(cli.with({}));
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    // A run keeps its log folder, and its lock file: removed, a run waiting
    // on it would hold a lock on a file no later run sees.
    std::set<std::string> afterARun = before;
    afterARun.insert({"log/", "conversion.lck"});
    EXPECT_EQ(withoutReport(Entries(f.working())), afterARun) << converted.output;
}
