// A data folder as Debian's own Firebird 3.0 server keeps it: the server runs
// as user `firebird` and the databases are `firebird:firebird 0660`, not this
// program's. A second Firebird 3.0 server is set up that way for these tests
// (tests/support/fbserver-cuenta.sh: its own port, folder, configuration and
// lock folder); the shared test server is not touched. quillmast-cli runs as
// root, as an administrator starts it.
#include "ClosedPort.h"
#include "ConversionTestSupport.h"
#include "TextosRevision.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

struct Ownership {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const Ownership&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ownership& o)
{
    return os << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}

Ownership ownershipOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

const passwd& serverAccount()
{
    static const passwd* account = ::getpwnam("firebird");
    if (account == nullptr)
        throw std::runtime_error("no user firebird: scripts/setup.sh installs firebird3.0-server");
    return *account;
}

void giveTo(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    if (::chown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("this test runs as root (scripts/test.sh): cannot chown " + path);
}

std::string run(qm::platform::ProcessSpec spec, int* exitCode = nullptr)
{
    const int code = qm::platform::runHidden(spec);
    if (exitCode)
        *exitCode = code;
    return ConversionFolder::readFile(spec.outputFile);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The second server, started once for the suite and stopped after it.
class CuentaServidor : public ::testing::Test {
protected:
    // What goes wrong here fails every test of the suite, naming the cause:
    // an exception out of SetUpTestSuite would only have them reported as
    // skipped, and the suite pass.
    static void SetUpTestSuite()
    {
        try {
            startSuite();
        } catch (const std::exception& error) {
            setUpFailure_ = error.what();
        }
    }
    static void startSuite()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-cuenta-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        home_ = pattern;
        giveTo(home_, 0, 0, 0711); // the server's account reaches its folder inside
        firebird5_ = copyFirebird5For(home_);
        requireTheAccountRuns(firebird5_ + "/bin/isql");
        port_ = testenv::closedPort();
        qm::platform::ProcessSpec start;
        start.program = "/bin/bash";
        start.args = {QUILLMAST_SERVER_SCRIPT, "start", home_ + "/servidor", port_};
        start.outputFile = home_ + "/start.txt";
        int code = 0;
        const std::string output = run(start, &code);
        if (code != 0)
            throw std::runtime_error("the second Firebird 3.0 server did not start: " + output);
    }
    static void TearDownTestSuite()
    {
        if (home_.empty())
            return;
        qm::platform::ProcessSpec stop;
        stop.program = "/bin/bash";
        stop.args = {QUILLMAST_SERVER_SCRIPT, "stop", home_ + "/servidor"};
        stop.outputFile = home_ + "/stop.txt";
        run(stop);
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    // The fixture's helpers (databases, --servidor) talk to the second server
    // while a test runs.
    void SetUp() override
    {
        sharedPort_ = testenv::fbPort();
        if (!setUpFailure_.empty())
            FAIL() << setUpFailure_;
        ::setenv("QUILLMAST_TEST_FB_PORT", port_.c_str(), 1);
    }
    void TearDown() override { ::setenv("QUILLMAST_TEST_FB_PORT", sharedPort_.c_str(), 1); }

    // A data folder shared as Debian's is: `firebird:firebird 0770`, its
    // databases made by the server.
    static void shareWithTheServer(const ConversionFolder& f)
    {
        giveTo(f.root(), 0, 0, 0711);
        for (const std::string& folder : {f.dataFolder(), f.path("System")})
            giveTo(folder, serverAccount().pw_uid, serverAccount().pw_gid, 0770);
    }

    static qm::platform::ProcessSpec cli(const ConversionFolder& f)
    {
        qm::platform::ProcessSpec s;
        s.program = QUILLMAST_CLI_PATH;
        s.args = {"--datos", f.dataFolder(), "--servidor", ConversionFolder::servidor().toStdString()};
        s.workingDirectory = f.working();
        s.outputFile = f.root() + "/cli-output.txt";
        s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()}};
        return s;
    }

    // `program args` run as the server's account, its output in `outputFile`.
    static qm::platform::ProcessSpec asServer(const std::string& outputFile, const std::string& program,
                                              std::vector<std::string> args)
    {
        qm::platform::ProcessSpec s;
        s.program = "/usr/bin/setpriv";
        s.args = {"--reuid=firebird", "--regid=firebird", "--init-groups", "--", program};
        s.args.insert(s.args.end(), args.begin(), args.end());
        s.outputFile = outputFile;
        return s;
    }
    static qm::platform::ProcessSpec asServer(const ConversionFolder& f, const std::string& program,
                                              std::vector<std::string> args)
    {
        return asServer(f.root() + "/as-server.txt", program, std::move(args));
    }

    // The Firebird 5.0 tools the server's account runs here, copied into
    // `folder`: the checkout (where the stand-in lies) and a user's own
    // Firebird 5.0 installation may both lie in folders that account cannot
    // enter, such as root's 0700 home. The stand-in's scripts, or the whole
    // installation the real tools need (libraries, messages, plugins), with
    // folders anyone may enter and files anyone may read. Returns the copy's
    // installation folder (its tools in bin).
    static std::string copyFirebird5For(const std::string& folder)
    {
        namespace fs = std::filesystem;
        const fs::path copy = fs::path(folder) / "firebird5";
        const std::string real = FirebirdWorkingFolder::realFirebird5Bin();
        if (real.empty()) {
            fs::create_directories(copy / "bin");
            // The tools source their engine's set-up from beside them.
            for (const char* tool : {"gbak", "gstat", "isql", "firebird5-engine"})
                fs::copy_file(FirebirdWorkingFolder::firebird5Tool(tool), copy / "bin" / tool);
        } else {
            fs::copy(fs::path(real).parent_path(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
        giveTo(copy.string(), 0, 0, 0755);
        for (const auto& entry : fs::recursive_directory_iterator(copy)) {
            if (entry.is_symlink())
                continue;
            const fs::perms mode = fs::status(entry.path()).permissions();
            const bool runnable = entry.is_directory() || (mode & fs::perms::owner_exec) != fs::perms::none;
            giveTo(entry.path().string(), 0, 0, runnable ? 0755 : 0644);
        }
        return copy.string();
    }

    // Fails at once when the server's account cannot run `program`, naming
    // the first folder on its way that account may not enter.
    static void requireTheAccountRuns(const std::string& program)
    {
        const std::string output = home_ + "/reach.txt";
        int code = -1;
        run(asServer(output, "/usr/bin/test", {"-x", program}), &code);
        if (code == 0)
            return;
        std::filesystem::path way("/");
        for (const auto& part : std::filesystem::path(program).parent_path().relative_path()) {
            way /= part;
            run(asServer(output, "/usr/bin/test", {"-x", way.string()}), &code);
            if (code != 0)
                throw std::runtime_error("the server's account firebird cannot enter " + way.string() +
                                         ": these tests need search permission for other users (o+x) on the "
                                         "temporary folder " + std::filesystem::temp_directory_path().string() +
                                         " and every folder above it (or TMPDIR naming another one)");
        }
        throw std::runtime_error("the server's account firebird cannot run " + program);
    }

    // CLIENTES of a converted file, read by the Firebird 5.0 isql (embedded:
    // it opens the file itself) running as the server's account, with a lock
    // and temporary folder that account owns.
    static std::string readAsServer(const ConversionFolder& f, const std::string& file)
    {
        const std::string own = f.root() + "/cuenta";
        std::filesystem::create_directories(own + "/lock");
        for (const std::string& folder : {own, own + "/lock"})
            giveTo(folder, serverAccount().pw_uid, serverAccount().pw_gid, 0700);
        const std::string script = f.root() + "/leer.sql";
        std::ofstream(script) << "SET HEADING OFF;\nSELECT ID, NOMBRE, SALDO FROM CLIENTES ORDER BY ID;\n";
        giveTo(script, 0, 0, 0644);
        auto s = asServer(f, firebird5_ + "/bin/isql", {"-q", "-b", "-i", script, file});
        s.extraEnvironment = {{"ISC_USER", testenv::fbUser()}, {"FIREBIRD_LOCK", own + "/lock"}, {"TMPDIR", own}};
        if (!FirebirdWorkingFolder::realFirebird5Bin().empty())
            s.extraEnvironment.insert(s.extraEnvironment.end(),
                                      {{"FIREBIRD", firebird5_},
                                       {"LD_LIBRARY_PATH", firebird5_ + "/lib:" + firebird5_ + "/lib/.tm"}});
        int code = 0;
        const std::string output = run(s, &code);
        if (code != 0)
            throw std::runtime_error("Firebird 5.0 isql as firebird failed on " + file + ": " + output);
        return ConversionFolder::collapsed(output);
    }

    static inline std::string home_, port_, firebird5_, setUpFailure_;
    std::string sharedPort_;
};

} // namespace

TEST_F(CuentaServidor, FilesOfTheServersAccountConvertEndToEndAndStayItsOwn)
{
    ConversionFolder f;
    shareWithTheServer(f);
    f.createConfig({"Alfa"});
    const std::string alfa = f.createCompany("Alfa"), config = f.path("System/Config.fdb");
    const Ownership server{serverAccount().pw_uid, serverAccount().pw_gid, 0660};
    ASSERT_EQ(ownershipOf(alfa), server) << "the server made the database as its own account";

    int code = 0;
    const std::string output = run(cli(f), &code);
    ASSERT_EQ(code, 0) << output;
    EXPECT_TRUE(Contains(output, "Escritura del servidor de Firebird en la carpeta de respaldos " + f.dataFolder() +
                                     "/Respaldos ... ok\n"))
        << output;
    EXPECT_TRUE(Contains(output, "Config: convertida\nAlfa: convertida\n")) << output;

    // The server wrote the backups into folders of its own account only.
    const Ownership folder{server.uid, server.gid, 0700};
    EXPECT_EQ(ownershipOf(f.path("Respaldos")), folder);
    EXPECT_EQ(ownershipOf(f.path("Respaldos/System")), folder);
    EXPECT_EQ(ownershipOf(f.path("Respaldos/Alfa_MIGRACION.fbk")).uid, server.uid);
    EXPECT_EQ(ownershipOf(f.path("Respaldos/System/Config_MIGRACION.fbk")).uid, server.uid);
    // The new databases are the originals' in owner, group and mode; the
    // archived originals keep their own.
    for (const std::string& file : {alfa, config})
        EXPECT_EQ(ownershipOf(file), server) << file;
    for (const char* archived : {"ArchivarBDAnterior/Alfa.fdb", "ArchivarBDAnterior/System/Config.fdb"})
        EXPECT_EQ(ownershipOf(f.path(archived)), server) << archived;
    EXPECT_EQ(ConversionFolder::odsOf(alfa), std::make_pair(13, 1));

    // The server's account opens the converted file with the Firebird 5.0
    // tools, for reading and writing.
    EXPECT_EQ(readAsServer(f, alfa), ConversionFolder::kDefaultClients);
    int access = -1;
    run(asServer(f, "/usr/bin/test", {"-r", alfa, "-a", "-w", alfa}), &access);
    EXPECT_EQ(access, 0) << "user firebird cannot read and write " << alfa;
}

TEST_F(CuentaServidor, TheCheckRefusesABackupFolderTheServerCannotWriteAndChangesNothing)
{
    ConversionFolder f;
    shareWithTheServer(f);
    f.createConfig({"Alfa"});
    const std::string alfa = f.createCompany("Alfa"), config = f.path("System/Config.fdb");
    // Config copied in by root, readable and writable by the server through
    // its group: the backup folder would be root's, where the server cannot write.
    giveTo(config, 0, serverAccount().pw_gid, 0660);

    for (const char* mode : {"--verificar", ""}) {
        SCOPED_TRACE(mode);
        auto spec = cli(f);
        if (*mode)
            spec.args.push_back(mode);
        int code = 0;
        const std::string output = run(spec, &code);
        EXPECT_EQ(code, 3) << output;
        const QString respaldos = q(f.dataFolder() + "/Respaldos");
        EXPECT_TRUE(Contains(output, (TvnxTextosRevision::EscrituraServidor(respaldos) + " ... " +
                                      TvnxTextosRevision::ServidorNoEscribe(respaldos, q(config)) + "\n")
                                         .toStdString()))
            << output;
        EXPECT_FALSE(Contains(output, "Respaldando")) << output;
        EXPECT_FALSE(f.exists("Respaldos")) << "the check leaves nothing behind";
        EXPECT_EQ(ConversionFolder::odsOf(alfa), std::make_pair(12, 0));
    }
}

// A run killed after the original was archived: the next run finishes the
// swap, and the converted file still gets the original's owner and mode,
// also when the kill came after the rename but before the owner was set.
TEST_F(CuentaServidor, AnInterruptedSwapIsFinishedWithTheOriginalsOwner)
{
    for (const char* point : {"between-renames", "after-final-rename"}) {
        SCOPED_TRACE(point);
        ConversionFolder f;
        shareWithTheServer(f);
        f.createConfig({"Alfa"});
        f.createCompany("Alfa");
        const std::string config = f.path("System/Config.fdb");
        const Ownership server{serverAccount().pw_uid, serverAccount().pw_gid, 0660};

        auto killed = cli(f);
        killed.extraEnvironment.emplace_back("QUILLMAST_FAULT_POINT", point);
        const std::string first = run(killed);
        ASSERT_TRUE(f.exists("ArchivarBDAnterior/System/Config.fdb")) << first;

        int code = 0;
        const std::string output = run(cli(f), &code);
        EXPECT_EQ(code, 0) << output;
        EXPECT_TRUE(Contains(output, "Se encontró una conversión interrumpida de la base de datos Config y se terminó"))
            << output;
        EXPECT_EQ(ConversionFolder::odsOf(config), std::make_pair(13, 1));
        EXPECT_EQ(ownershipOf(config), server);
        EXPECT_EQ(ownershipOf(f.path("ArchivarBDAnterior/System/Config.fdb")), server);
        EXPECT_EQ(ownershipOf(f.path("Alfa.fdb")), server);
    }
}
