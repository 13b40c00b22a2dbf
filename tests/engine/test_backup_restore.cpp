// Backup with the Firebird 3.0 gbak and restore with the Firebird 5.0 gbak
// (test double), against the local Firebird 3.0 server.
#include "ClosedPort.h"
#include "EngineTestSupport.h"
#include "TextosCorrida.h"

#include <QFile>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <cerrno>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#endif

using namespace testsupport;

namespace {


QString password() { return q(testenv::fbPassword()); }

// The test server as a session names it: its service manager makes the backups.
QString servidor() { return q(testenv::fbHost() + "/" + testenv::fbPort()); }

bool argsContain(const ToolCall& call, const std::string& text)
{
    for (const std::string& a : call.args)
        if (a.find(text) != std::string::npos)
            return true;
    return false;
}

std::string cmdlineOf(std::uint32_t pid)
{
    std::string all = FirebirdWorkingFolder::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    return all;
}

} // namespace

TEST(RespaldarBD, BacksUpThroughTheServiceManagerWithCredentialsInTheEnvironment)
{
    FirebirdWorkingFolder folder(true);
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Mi Empresa.fdb");
    const std::string backup = folder.dataPath("Mi Empresa_MIGRACION.fbk");
    EngineUnderTest engine;
    RecordingCaller caller;

    engine.RespaldarBD(caller, q(db), q(backup), QStringLiteral("Mi Empresa"), password(), servidor());

    EXPECT_EQ(caller.logs, QStringList({QStringLiteral("Respaldando la base de datos Mi Empresa con la versión actual de "
                                                       "Firebird..."),
                                        QStringLiteral("Se respaldó la base de datos Mi Empresa correctamente.")}));
    EXPECT_GT(QFileInfo(q(backup)).size(), 0);
    const QStringList logs = filesIn(folder.logFolder(), QStringLiteral("*_Mi Empresa_RESPALDAR.txt"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].size(), QStringLiteral("2025-03-07-16-05-09_Mi Empresa_RESPALDAR.txt").size());

    const auto calls = folder.toolCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tool, folder.toolPath("Firebird3", "gbak"));
    const std::string serviceManager = testenv::fbHost() + "/" + testenv::fbPort() + ":service_mgr";
    EXPECT_EQ(calls[0].args, std::vector<std::string>({"-b", "-g", "-nodbtriggers", "-se", serviceManager, db, backup}));
    EXPECT_EQ(calls[0].workingDirectory, folder.working() + "/Firebird3");
    EXPECT_EQ(calls[0].iscUser, "SYSDBA");
    EXPECT_EQ(calls[0].iscPassword, testenv::fbPassword());
    EXPECT_FALSE(argsContain(calls[0], testenv::fbPassword()));
    EXPECT_EQ(engine.GbakProcess(), 0u);
}

TEST(RespaldarBD, SecurityDatabaseNameInAnyCaseOmitsTheServiceManager)
{
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("seguridad.fdb");
    EngineUnderTest engine;
    int run = 0;
    for (const char* name : {"security3.fdb", "SECURITY3.FDB", "Security3.Fdb"}) {
        SCOPED_TRACE(name);
        RecordingCaller caller;
        const std::string backup = folder.dataPath("s" + std::to_string(run++) + ".fbk");
        engine.RespaldarBD(caller, q(db), q(backup), QString::fromLatin1(name), password(), servidor());
        EXPECT_EQ(folder.toolCalls().back().args, std::vector<std::string>({"-b", "-g", "-nodbtriggers", db, backup}));
        EXPECT_TRUE(QFileInfo::exists(q(backup)));
        EXPECT_EQ(filesIn(folder.logFolder(), QStringLiteral("*_%1_RESPALDAR.txt").arg(QLatin1String(name))).size(), 1);
    }
}

TEST(RespaldarBD, MissingDatabaseFailsNamingTheLogFileThatHoldsGbaksOutput)
{
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    EngineUnderTest engine;
    RecordingCaller caller;
    try {
        engine.RespaldarBD(caller, q(folder.dataPath("NoExiste.fdb")), q(folder.dataPath("NoExiste.fbk")),
                           QStringLiteral("NoExiste"), password(), servidor());
        FAIL() << "no error";
    } catch (const TvnxExceptionGbak& e) {
        const QStringList logs = filesIn(folder.logFolder(), QStringLiteral("*_NoExiste_RESPALDAR.txt"));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(e.Mensaje(), TvnxTextosCorrida::FalloRespaldo(logs[0]));
        const std::string output = FirebirdWorkingFolder::readFile(folder.logFolder() + "/" + logs[0].toStdString());
        EXPECT_NE(output.find("gbak"), std::string::npos) << output;
        EXPECT_NE(output.find("NoExiste.fdb"), std::string::npos) << output;
    }
    EXPECT_EQ(caller.logs, QStringList({QStringLiteral(
                               "Respaldando la base de datos NoExiste con la versión actual de Firebird...")}));
}

TEST(RespaldarBD, ToolThatCannotRunIsAFailure)
{
    // No log folder to write gbak's output into, or no gbak at all: the step
    // fails like a failing gbak, it does not report success.
    FirebirdWorkingFolder folder;
    const std::string db = folder.createDatabase("Sin Log.fdb", "CREATE TABLE T (I INTEGER);");
    EngineUnderTest engine;
    RecordingCaller caller;
    EXPECT_THROW(engine.RespaldarBD(caller, q(db), q(folder.dataPath("a.fbk")), QStringLiteral("Sin Log"), password(),
                                    servidor()),
                 TvnxExceptionGbak);
    folder.createLogFolder();
    std::filesystem::remove(folder.toolPath("Firebird3", "gbak"));
    EXPECT_THROW(engine.RespaldarBD(caller, q(db), q(folder.dataPath("b.fbk")), QStringLiteral("Sin Log"), password(),
                                    servidor()),
                 TvnxExceptionGbak);
    EXPECT_FALSE(QFileInfo::exists(q(folder.dataPath("a.fbk"))));
    EXPECT_FALSE(QFileInfo::exists(q(folder.dataPath("b.fbk"))));
    EXPECT_EQ(engine.GbakProcess(), 0u);
}

TEST(RespaldarBD, BacksUpWhileTheServerHoldsTheDatabaseAndChecksThePassword)
{
    // The server's service manager does the backup, so a database the server
    // has open can be backed up, and the password handed over in the
    // environment is what the server checks.
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Abierta.fdb");
    qm::platform::Process& holder = folder.holdOpenThroughServer(db, 60);
    EngineUnderTest engine;
    RecordingCaller caller;
    EXPECT_THROW(engine.RespaldarBD(caller, q(db), q(folder.dataPath("Mala.fbk")), QStringLiteral("Abierta"),
                                    QStringLiteral("clave-equivocada"), servidor()),
                 TvnxExceptionGbak);
    EXPECT_NO_THROW(engine.RespaldarBD(caller, q(db), q(folder.dataPath("Abierta.fbk")), QStringLiteral("Abierta"),
                                       password(), servidor()));
    EXPECT_TRUE(holder.running()) << "the server's attachment ended early: the test proved nothing";
    holder.terminate();
}

TEST(RespaldarBD, TheServiceManagerIsTheGivenServers)
{
    // Nothing listens on that port: a backup aimed at the default port instead
    // would succeed.
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Puerto.fdb");
    const std::string backup = folder.dataPath("Puerto.fbk");
    EngineUnderTest engine;
    RecordingCaller caller;
    const QString caido = q("127.0.0.1/" + testenv::closedPort());
    EXPECT_THROW(engine.RespaldarBD(caller, q(db), q(backup), QStringLiteral("Puerto"), password(), caido),
                 TvnxExceptionGbak);
    EXPECT_EQ(folder.toolCalls().back().args[4], caido.toStdString() + ":service_mgr");
    EXPECT_FALSE(QFileInfo::exists(q(backup)));
}

#ifndef _WIN32 // a Linux pipe (FIFO) holds the server's gbak mid-backup
namespace {

// The reading end of a pipe the server writes a backup into. Held open from
// the start, so the server's open never waits; four kilobytes of room, so the
// server waits in its writes until the test drains the pipe.
class TuboDeRespaldo {
public:
    explicit TuboDeRespaldo(const std::string& ruta)
    {
        if (::mkfifo(ruta.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        fd_ = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ < 0 || ::fcntl(fd_, F_SETPIPE_SZ, 4096) < 0)
            throw std::runtime_error("cannot open the pipe");
    }
    ~TuboDeRespaldo() { ::close(fd_); }

    // Bytes the server wrote and nobody read yet.
    int pendientes() const
    {
        int n = 0;
        return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
    }

    // Reads until the writer closed its end; false when it did not within the deadline.
    bool vaciarHastaElCierre(std::chrono::milliseconds plazo)
    {
        const auto fin = std::chrono::steady_clock::now() + plazo;
        char buffer[65536];
        while (std::chrono::steady_clock::now() < fin) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n == 0)
                return true;
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
        }
        return false;
    }

private:
    int fd_ = -1;
};

// A database whose backup does not fit in the pipe.
const char* const kDatosLargos = R"SQL(
CREATE TABLE T (S VARCHAR(4000));
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN
  WHILE (I < 100) DO BEGIN INSERT INTO T VALUES (LPAD(:I, 4000, 'x')); I = I + 1; END
END^
SET TERM ; ^
)SQL";

} // namespace

TEST(RespaldarBD, TerminarEjecucionGbakEndsTheRunningGbak)
{
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Larga.fdb", kDatosLargos);
    const std::string pipe = folder.dataPath("Larga.fbk");
    TuboDeRespaldo tubo(pipe);
    EngineUnderTest engine;
    RecordingCaller caller;
    std::uint32_t seenPid = 0;
    std::string seenCmdline;
    // gbak is ended once the server is writing the backup, and waits for room in the pipe.
    QElapsedTimer reloj;
    reloj.start();
    caller.onProcessMessages = [&] {
        if (seenPid != 0 || (tubo.pendientes() == 0 && reloj.elapsed() < 30000))
            return;
        seenPid = engine.GbakProcess();
        seenCmdline = cmdlineOf(seenPid);
        engine.TerminarEjecuciónGbak();
    };
    EXPECT_THROW(engine.RespaldarBD(caller, q(db), q(pipe), QStringLiteral("Larga"), password(), servidor()),
                 TvnxExceptionGbak);
    EXPECT_GT(tubo.pendientes(), 0) << "gbak was ended before the server wrote anything";
    EXPECT_NE(seenPid, 0u);
    EXPECT_NE(seenCmdline.find("gbak"), std::string::npos);
    EXPECT_EQ(seenCmdline.find(testenv::fbPassword()), std::string::npos);
    EXPECT_EQ(engine.GbakProcess(), 0u);
    EXPECT_NE(::kill(static_cast<pid_t>(seenPid), 0), 0) << "gbak still runs";

    // The server's side of the backup goes on without its client; once the
    // pipe is drained it ends and closes the file, leaving no service waiting.
    EXPECT_TRUE(tubo.vaciarHastaElCierre(std::chrono::seconds(30))) << "the server still holds the backup file";

    // The engine and the server are usable again right afterwards, and
    // terminating with nothing running does nothing.
    engine.TerminarEjecuciónGbak();
    caller.onProcessMessages = nullptr;
    EXPECT_NO_THROW(engine.RespaldarBD(caller, q(db), q(folder.dataPath("Larga2.fbk")), QStringLiteral("Larga"),
                                       password(), servidor()));
    EXPECT_GT(QFileInfo(q(folder.dataPath("Larga2.fbk"))).size(), 4096);
}
#endif

// ---- Restore -----------------------------------------------------------------

class RestaurarBDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.createLogFolder();
        db = folder.createDatabase("Empresa Uno.fdb");
        backup = folder.dataPath("Empresa Uno_MIGRACION.fbk");
        RecordingCaller backupCaller;
        engine.RespaldarBD(backupCaller, q(db), q(backup), QStringLiteral("Empresa Uno"), password(), servidor());
    }

    FirebirdWorkingFolder folder{true};
    EngineUnderTest engine;
    RecordingCaller caller;
    std::string db, backup;
};

TEST_F(RestaurarBDTest, RestoresIntoANewFileWithTheFirebird5Gbak)
{
    const std::string target = folder.dataPath("Empresa Uno_ODSNuevo.fdb");
    engine.RestaurarBD(caller, q(backup), QStringLiteral("Empresa Uno"), q(target));

    EXPECT_EQ(caller.logs,
              QStringList({QStringLiteral("Restaurando respaldo de base de datos Empresa Uno a una base de datos con "
                                          "formato de Firebird 5.0..."),
                           QStringLiteral("Conversión de base de datos Empresa Uno exitosa.")}));
    EXPECT_EQ(FirebirdWorkingFolder::odsOf(target), std::make_pair(13, 1));
    EXPECT_EQ(filesIn(folder.logFolder(), QStringLiteral("*_Empresa Uno_RESTAURAR.txt")).size(), 1);
    const ToolCall restore = folder.toolCalls().back();
    EXPECT_EQ(restore.tool, folder.toolPath("Firebird5", "gbak"));
    EXPECT_EQ(restore.args, std::vector<std::string>({"-rep", "-c", "-k", backup, target}));
    EXPECT_EQ(restore.workingDirectory, folder.working() + "/Firebird5");

    // The new file is what the on-disk-structure check calls converted.
    EXPECT_TRUE(engine.EsODSObjetivo(caller, q(target), QStringLiteral("Empresa Uno"), true));
}

TEST_F(RestaurarBDTest, ReplacesAnExistingFile)
{
    const std::string target = folder.createDatabase("Destino.fdb", "CREATE TABLE OTRA (X INTEGER);");
    ASSERT_EQ(FirebirdWorkingFolder::odsOf(target).first, 12);
    engine.RestaurarBD(caller, q(backup), QStringLiteral("Destino"), q(target));
    EXPECT_EQ(FirebirdWorkingFolder::odsOf(target), std::make_pair(13, 1));
    EXPECT_EQ(caller.logs.last(), QStringLiteral("Conversión de base de datos Destino exitosa."));
}

TEST_F(RestaurarBDTest, DamagedBackupFailsNamingTheLogFile)
{
    // A truncated backup makes gbak ask for the next volume: with nothing on
    // its input it must fail instead of waiting forever.
    const std::string whole = FirebirdWorkingFolder::readFile(backup);
    ASSERT_GT(whole.size(), 200u);
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {{"garbage", std::string(4096, 'x')}, {"truncated", whole.substr(0, whole.size() / 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = folder.dataPath(std::string("danado ") + c.what + ".fbk");
        std::ofstream(damaged, std::ios::binary) << c.content;
        const QString name = QStringLiteral("Danado %1").arg(QLatin1String(c.what));
        RecordingCaller failing;
        try {
            engine.RestaurarBD(failing, q(damaged), name, q(folder.dataPath("danado.fdb")));
            ADD_FAILURE() << "no error";
        } catch (const TvnxExceptionGbak& e) {
            const QStringList logs = filesIn(folder.logFolder(), QStringLiteral("*_%1_RESTAURAR.txt").arg(name));
            ASSERT_EQ(logs.size(), 1);
            EXPECT_EQ(e.Mensaje(), TvnxTextosCorrida::FalloRestauracion(logs[0]));
            EXPECT_FALSE(FirebirdWorkingFolder::readFile(folder.logFolder() + "/" + logs[0].toStdString()).empty());
        }
        EXPECT_EQ(failing.logs.size(), 1);
    }
}
