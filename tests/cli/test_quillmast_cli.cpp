// quillmast-cli as an administrator runs it: real Firebird 3.0 server and
// tools, the Firebird 5.0 test double, the program started as a process.
#include "BDSeguridad.h"
#include "ClosedPort.h"
#include "ConversionTestSupport.h"
#include "LineasLog.h"
#include "DADatabase.h"
#include "DATransaction.h"
#include "OpcionesCli.h"
#include "TvnxAppXMLFileStorage.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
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
    return {kDelim,
            config ? "Convirtiendo base de datos Config" : "Convirtiendo empresa " + name,
            kDelim,
            "Respaldando la base de datos " + name + " con la versión actual de Firebird...",
            "Se respaldó la base de datos " + name + " correctamente.",
            "Restaurando respaldo de base de datos " + name + " a una base de datos con formato de Firebird 5.0...",
            "Conversión de base de datos " + name + " exitosa.",
            " "};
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
    EXPECT_EQ(listed.output, "Alfa\nBeta\n");

    Result verified = cli.run(cli.with({"--verificar", "--empresas", "Beta"}));
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_EQ(verified.output, Lines({kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                                      "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                                      "+ Beta", "  La empresa Beta no tiene usuarios conectados, puede ser convertida.",
                                      " "}));
    EXPECT_FALSE(f.exists("Respaldos"));

    Result converted = cli.run(cli.with({"--empresas", "Beta"}));
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_EQ(converted.output,
              Lines(std::vector<std::string>{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                                             "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                                             "+ Beta", "  La empresa Beta no tiene usuarios conectados, puede ser convertida.",
                                             " "} +
                    Migrated("Config", true) + Migrated("Beta") +
                    std::vector<std::string>{kDelim, "Resultados del proceso de conversión", kDelim,
                                             "El proceso de conversión terminó correctamente.",
                                             "Se convirtieron correctamente 2 bases de datos."}));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Beta.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(12, 0));

    listed = cli.run(cli.with({"--listar"}));
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, Lines({"Las siguientes bases de datos ya están convertidas a Firebird 5.0 por lo que no "
                                    "es necesario convertirlas:",
                                    "+ Config", "+ Beta", " ", "Alfa"}));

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
    const Result help = cli.run({"--ayuda"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output, qm::cli::TextoUso());

    {
        // Someone works in Presente: the pre-check stops everything.
        const ForeignAttachment other(f.path("Presente.fdb"));
        const Result verified = cli.run(cli.with({"--verificar"}));
        EXPECT_EQ(verified.exitCode, 2) << verified.output;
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
    EXPECT_EQ(qm::platform::runHidden(spec), 2);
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
    // A file where the backups' folder goes: the folder cannot be made.
    std::ofstream(f.path("Respaldos")) << "no es una carpeta";
    Cli cli(f);
    const Result r = cli.run(cli.base());
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("Ocurrió un error al crear la carpeta de Respaldos.\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Convirtiendo empresa Alfa"), std::string::npos) << r.output;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(12, 0));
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
        EXPECT_EQ(stopped.exitCode, 2) << stopped.output;
        const QStringList text =
            DividirLineasLog(MensajeBDSeguridadNoAccesible(q(live), "Database already opened with engine instance"));
        const std::string expectedStart = "+ Base de datos de seguridad\n" + text[0].toStdString() +
                                          "\nCausa: el servidor de Firebird 3.0 está en ejecución";
        EXPECT_NE(stopped.output.find(expectedStart), std::string::npos) << stopped.output;
        EXPECT_TRUE(stopped.output.ends_with(text.mid(2).join('\n').toStdString() + "\n")) << stopped.output;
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
    EXPECT_EQ(output, Lines({kDelim, "Verificando que no haya usuarios conectados", kDelim,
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
                             "Se convirtió correctamente 1 base de datos."}));
    const std::string header = firebird5Header(f, f.path("BdSeguridad5/security5.fdb"));
    EXPECT_NE(header.find("ODS version\t\t13.1"), std::string::npos) << "tools of " << fb5 << ":\n" << header;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Norte.fdb")), std::make_pair(12, 0));
}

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
                  ": > '" + started + "'\nfor i in $(seq 3000); do [ -e '" + proceed +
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
        ::kill(static_cast<pid_t>(p.id()), toSend[0]);
        EXPECT_TRUE(waitUntil([&] { return output().find(cancelling) != std::string::npos; })) << output();
        for (std::size_t i = 1; i < toSend.size(); ++i)
            ::kill(static_cast<pid_t>(p.id()), toSend[i]);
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

TEST(QuillmastCli, ShowsTheProgressOfEachBackupAndRestoreOnATerminal)
{
    ConversionFolder f;
    f.createConfig({});
    Cli cli(f);
    // The backup goes on once the terminal shows it a second old, so the elapsed time is seen to move.
    f.replaceTool("Firebird3", "gbak",
                  "for i in $(seq 3000); do grep -q 'Respaldando... 0:01' '" + cli.outputFile() +
                      "' && break; sleep 0.02; done\nexec " + qm::platform::findInPath("gbak") + " \"$@\"");
    // script(1) gives the program a terminal; the session is written to its output.
    auto spec = cli.spec({});
    std::string command = std::string(QUILLMAST_CLI_PATH);
    for (const std::string& arg : cli.base())
        command += " '" + arg + "'";
    spec.program = qm::platform::findInPath("script");
    ASSERT_FALSE(spec.program.empty()) << "script (util-linux) is missing";
    spec.args = {"-q", "-e", "-c", command, "/dev/null"};
    ASSERT_EQ(qm::platform::runHidden(spec), 0) << ConversionFolder::readFile(cli.outputFile());
    const std::string session = ConversionFolder::readFile(cli.outputFile());
    EXPECT_NE(session.find("\r\033[KProgreso: Respaldando... 0:00"), std::string::npos) << session;
    EXPECT_NE(session.find("\r\033[KProgreso: Respaldando... 0:01"), std::string::npos) << session;
    EXPECT_NE(session.find("\r\033[KProgreso: Restaurando... 0:00"), std::string::npos) << session;
    EXPECT_NE(session.find("Se convirtió correctamente 1 base de datos."), std::string::npos) << session;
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

} // namespace

TEST(QuillmastCli, TermEndsAnIdleProgramAtOnce)
{
    ConversionFolder f;
    f.createConfig({});
    Cli cli(f);
    // Another program holds the machine-wide settings file's lock, so the
    // command line waits for it while it reads its settings: idle, nothing started.
    const QString common = QString::fromStdString(f.root() + "/comun");
    const QString settings = common + QStringLiteral("/Velantix/ProgramData.xml");
    ASSERT_TRUE(QDir().mkpath(common + QStringLiteral("/Velantix")));
    const std::string lockFile = qm::TvnxAppXMLFileStorage::sharedLockFile(settings).toStdString();
    qm::platform::NamedLock held(qm::TvnxAppXMLFileStorage::lockName(settings), lockFile);
    ASSERT_TRUE(held.lock());

    auto spec = cli.spec(cli.with({"--listar"}));
    spec.extraEnvironment.emplace_back("QUILLMAST_COMMON_APPDATA", common.toStdString());
    spec.removedEnvironment = {"QUILLMAST_PASSWORD_SEGURIDAD"};
    qm::platform::Process p;
    ASSERT_TRUE(p.start(spec));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!holdsOpen(p.id(), lockFile) && p.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(holdsOpen(p.id(), lockFile)) << ConversionFolder::readFile(cli.outputFile());

    const auto sent = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(p.id()), SIGTERM);
    EXPECT_EQ(p.wait(), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
    EXPECT_NE(ConversionFolder::readFile(cli.outputFile()).find("Se terminó el programa."), std::string::npos);
    EXPECT_FALSE(f.exists("Respaldos"));
}
