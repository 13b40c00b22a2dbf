// Nothing is lost, whatever happens during a conversion: quillmast-cli run
// as a process against the real server, killed or failing at each step, then
// run again.
#include "ConversionTestSupport.h"
#include "TrabajoConversion.h"
#include "FirebirdProcMigracion.h"
#include "TextosCorrida.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace testsupport;

namespace {

struct Result {
    int exitCode = -1;
    std::string output;
};

class Cli {
public:
    // dataFolder: another data folder than the fixture's (a copy of it).
    explicit Cli(const ConversionFolder& folder, std::string output = "cli-output.txt", std::string dataFolder = {})
        : folder_(folder), output_(folder.root() + "/" + output),
          data_(dataFolder.empty() ? folder.dataFolder() : std::move(dataFolder))
    {
    }
    qm::platform::ProcessSpec spec(std::vector<std::string> extra, const std::string& faultPoint = {}) const
    {
        qm::platform::ProcessSpec s;
        s.program = QUILLMAST_CLI_PATH;
        s.args = {"--datos", data_, "--servidor", ConversionFolder::servidor().toStdString()};
        s.args.insert(s.args.end(), extra.begin(), extra.end());
        s.workingDirectory = folder_.working();
        s.outputFile = output_;
        s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()}};
        if (!faultPoint.empty())
            s.extraEnvironment.emplace_back("QUILLMAST_FAULT_POINT", faultPoint);
        return s;
    }
    Result run(std::vector<std::string> extra = {}, const std::string& faultPoint = {}) const
    {
        Result r;
        r.exitCode = qm::platform::runHidden(spec(std::move(extra), faultPoint));
        r.output = ConversionFolder::readFile(output_);
        return r;
    }
    std::string output() const { return ConversionFolder::readFile(output_); }

private:
    const ConversionFolder& folder_;
    std::string output_;
    std::string data_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits for a file to appear (a tool wrapper's signal), with a deadline.
bool AwaitFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A data folder with Config only (its CLIENTES rows are the data that must
// survive), and a file outside the data folder that nothing may touch.
struct OneDatabase {
    OneDatabase()
    {
        f.createDatabase("System/Config.fdb",
                         "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY);\n" +
                             FirebirdWorkingFolder::defaultSchema());
        outside = f.root() + "/fuera.fdb";
        std::ofstream(outside) << "no tocar";
    }

    // Config's rows are intact, at its path (still Firebird 3.0) or in the
    // archive (converted); nothing outside the data folder changed; no
    // journal, staging file or temporary file is left.
    void ExpectIntact(bool converted, const std::string& context) const
    {
        if (converted) {
            EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(13, 1)) << context;
            EXPECT_EQ(f.readClients(f.path("ArchivarBDAnterior/System/Config.fdb")), ConversionFolder::kDefaultClients)
                << context;
            EXPECT_EQ(f.readConvertedClients(f.path("System/Config.fdb")), ConversionFolder::kDefaultClients) << context;
        } else {
            EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0)) << context;
            EXPECT_EQ(f.readClients(f.path("System/Config.fdb")), ConversionFolder::kDefaultClients) << context;
        }
        EXPECT_EQ(ConversionFolder::readFile(outside), "no tocar") << context;
        EXPECT_TRUE(std::filesystem::is_empty(f.tempFolder())) << context;
        EXPECT_EQ(filesIn(f.path("TrabajoConversion"), "*.diario").size() +
                      filesIn(f.path("TrabajoConversion/System"), "*").size(),
                  0)
            << context;
    }

    ConversionFolder f;
    std::string outside;
};

// The data folder on a small file system of its own, for the tests of the
// space rule; unmounted when the test ends.
class SmallDataFolder {
public:
    explicit SmallDataFolder(const ConversionFolder& f) : data_(f.dataFolder())
    {
        mounted_ = std::system(("mount -t tmpfs -o size=64m tmpfs '" + data_ + "'").c_str()) == 0;
        if (mounted_)
            std::filesystem::create_directories(data_ + "/System");
    }
    ~SmallDataFolder()
    {
        if (mounted_)
            std::system(("umount '" + data_ + "'").c_str());
    }
    bool mounted() const { return mounted_; }
    // Fills the file system until about AFree bytes are left.
    bool leaveFree(std::uint64_t AFree) const
    {
        const auto free = qm::platform::freeSpace(data_);
        if (!free || *free <= AFree)
            return false;
        std::ofstream filler(data_ + "/relleno.bin", std::ios::binary);
        const std::string block(4096, 'x');
        for (std::uint64_t written = 0; *free - written > AFree; written += block.size())
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
        return static_cast<bool>(filler);
    }

private:
    std::string data_;
    bool mounted_ = false;
};

const std::string kUndone = "Se encontró una conversión interrumpida de la base de datos Config y se deshizo";
const std::string kFinished = "Se encontró una conversión interrumpida de la base de datos Config y se terminó";

// A line up to its first '@', the placeholder for what a test cannot know
// beforehand (a log's name, a figure).
std::string Antes(const QString& ALinea) { return ALinea.left(ALinea.indexOf(QLatin1Char('@'))).toStdString(); }

// How the line starts that a recovery says when it waits for the server to
// end what the killed run left running in Config.
std::string WaitingStart(const ConversionFolder& f)
{
    const QString line = MensajeEsperaServidor(QStringLiteral("Config"), q(f.path("System/Config.fdb")), 0);
    return line.left(line.indexOf(QStringLiteral("hasta"))).toStdString();
}

// A run's output without the first line when that line is the wait for the server.
std::string AfterWaiting(const ConversionFolder& f, const std::string& output)
{
    if (output.rfind(WaitingStart(f), 0) != 0)
        return output;
    const auto end = output.find('\n');
    return end == std::string::npos ? std::string() : output.substr(end + 1);
}

// Waits for `text` in what a running program has written to `file`, with a deadline.
bool AwaitText(const std::string& file, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ConversionFolder::readFile(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

struct FaultCase {
        const char* name;
        std::string faultPoint;                                  // QUILLMAST_FAULT_POINT of the first run
        std::function<void(const OneDatabase&)> arrange;         // tools replaced for the first run
        int firstExit;                                           // exit code of the first run
        std::string inFirstOutput;                               // what the first run says
        bool convertedAfterFirst;
        std::string recovery;                                    // what the second run says first
        std::string inSecondOutput = {};                         // what else the second run says
        std::function<void(const OneDatabase&)> betweenRuns = {}; // what happens to the files before the second run
};

const std::string kTmpRemoved =
    "Se eliminó el diario sin terminar '" + std::string("@DATA@") + "/TrabajoConversion/System/Config.diario.tmp' que "
    "dejó una conversión interrumpida de Config en la carpeta de trabajo; la base de datos original no se había "
    "modificado y se convierte de nuevo.";

const std::vector<FaultCase>& FaultCases()
{
    static const std::vector<FaultCase> cases = {
        // Every write of a journal: half written, written but not yet put in
        // its place, put in its place.
        {"killed with the first journal half written", "journal-half:preparacion", {}, 137,
         "Convirtiendo base de datos Config", false, "", kTmpRemoved},
        {"killed before the first journal is put in place", "journal-written:preparacion", {}, 137,
         "Convirtiendo base de datos Config", false, "", kTmpRemoved},
        {"killed once the first journal is in place", "journal-committed:preparacion", {}, 137,
         "Convirtiendo base de datos Config", false, kUndone},
        {"killed with the swap journal half written", "journal-half:intercambio", {}, 137,
         "Restaurando respaldo de base de datos Config", false, kUndone},
        {"killed before the swap journal is put in place", "journal-written:intercambio", {}, 137,
         "Restaurando respaldo de base de datos Config", false, kUndone},
        {"killed once the swap journal is in place", "journal-committed:intercambio", {}, 137,
         "Restaurando respaldo de base de datos Config", false, kUndone},
        {"killed after the backup", "after-backup", {}, 137, "Se respaldó la base de datos Config correctamente.",
         false, kUndone},
        {"killed during the restore", "",
         [](const OneDatabase& d) {
             // The restore goes on while the program is killed; the wrapper
             // says when the restore is over.
             d.f.replaceTool("Firebird5", "gbak",
                             FirebirdWorkingFolder::firebird5Tool("gbak") + " \"$@\" &\nrestore=$!\nkill -9 $PPID\n"
                             "wait $restore\ntouch " + d.f.root() + "/restore-ended");
         },
         137, "Restaurando respaldo de base de datos Config", false, kUndone},
        {"killed between the two renames", "between-renames", {}, 137, "Conversión de base de datos Config exitosa.",
         false, kFinished},
        {"killed after the swap journal, before the first rename", "after-swap-journal", {}, 137,
         "Conversión de base de datos Config exitosa.", false, kUndone},
        // The staging file is checked again before it replaces the original:
        // one that is no longer a Firebird 5.0 file is dropped and the original put back.
        {"killed between the two renames, the staging file no longer ODS 13.1", "between-renames", {}, 137,
         "Conversión de base de datos Config exitosa.", false, kUndone, {},
         [](const OneDatabase& d) { ConversionFolder::stampOds(d.f.path("TrabajoConversion/System/Config.fdb"), 12, 0); }},
        {"killed before the journal is removed", "before-journal-removed", {}, 137,
         "Conversión de base de datos Config exitosa.", true, kFinished},
        {"the archiving rename fails", "fail:archive-rename", {}, 2,
         "Ocurrió un error al archivar la base de datos actual.", false, ""},
        {"the final rename fails", "fail:final-rename", {}, 2,
         "Ocurrió un error al renombrar el la base de datos con formato ODS 13.1.", false, ""},
        {"gbak exits 0 without writing the new file", "",
         [](const OneDatabase& d) { d.f.replaceTool("Firebird5", "gbak", "exit 0"); }, 1,
         "La restauración no generó la base de datos 'Config.fdb'; la base de datos original no se modificó.", false,
         ""},
        {"the restore leaves a row out", "", [](const OneDatabase& d) { d.f.restoreLeavingOneRowOut("CLIENTES"); }, 1,
         Antes(TvnxTextosCorrida::DatosDistintos(QStringLiteral("Config"),
                                                 TvnxTextosCorrida::TablaDistinta(QStringLiteral("CLIENTES"), 2, 1),
                                                 QStringLiteral("@"))),
         false, ""},
        // The checks of the new file run at once; which one is reported does
        // not depend on which finishes first: the header comes before the counts.
        {"the new file is neither in the new format nor complete", "",
         [](const OneDatabase& d) {
             d.f.restoreLeavingOneRowOut("CLIENTES");
             d.f.replaceTool("Firebird5", "gstat",
                             "printf 'Database header page information:\\n\\tODS version\\t\\t12.0\\n'");
         },
         1,
         "La base de datos nueva de Config no tiene el formato de Firebird 5.0 (ODS 13.1); la base de datos original "
         "no se modificó.",
         false, ""},
    };
    return cases;
}

class FaultAtEachStep : public testing::TestWithParam<std::size_t> {};

TEST_P(FaultAtEachStep, TheNextRunFinishesOrUndoesItAndNothingIsLost)
{
    const FaultCase& c = FaultCases()[GetParam()];
    {
        OneDatabase d;
        if (c.arrange)
            c.arrange(d);
        Cli cli(d.f);
        const Result first = cli.run({}, c.faultPoint);
        EXPECT_EQ(first.exitCode, c.firstExit) << first.output;
        EXPECT_TRUE(Contains(first.output, c.inFirstOutput)) << first.output;
        if (std::string(c.name) == "killed during the restore") {
            ASSERT_TRUE(AwaitFile(d.f.root() + "/restore-ended"));
        }
        // Whatever the first run left, the rows are at the path or in the archive.
        if (c.convertedAfterFirst) {
            EXPECT_EQ(d.f.readClients(d.f.path("ArchivarBDAnterior/System/Config.fdb")) != "", true);
        }

        d.f.restoreTool("Firebird5", "gbak");
        d.f.restoreTool("Firebird5", "gstat");
        if (c.betweenRuns)
            c.betweenRuns(d);
        const Result second = cli.run();
        EXPECT_EQ(second.exitCode, 0) << second.output;
        if (!c.recovery.empty()) {
            // The server may still be reading the original for the killed run
            // (its validation and counts do not end with the program): then
            // the recovery says first that it waits for it.
            EXPECT_EQ(AfterWaiting(d.f, second.output).rfind(c.recovery, 0), 0u) << second.output;
        } else {
            EXPECT_FALSE(Contains(second.output, "Se encontró una conversión interrumpida")) << second.output;
        }
        if (!c.inSecondOutput.empty()) {
            const QString expected = q(c.inSecondOutput).replace(QStringLiteral("@DATA@"), q(d.f.dataFolder()));
            EXPECT_TRUE(Contains(second.output, expected.toStdString())) << second.output;
        }
        const bool convertedBySecond = !Contains(second.output, kFinished);
        if (convertedBySecond) {
            EXPECT_TRUE(Contains(second.output, "Se convirtió correctamente 1 base de datos.")) << second.output;
        }
        d.ExpectIntact(true, c.name);

        // The next start finds a clean state.
        const Result third = cli.run({"--listar"});
        EXPECT_EQ(third.exitCode, 0) << third.output;
        EXPECT_FALSE(Contains(third.output, "interrumpida")) << third.output;
        d.ExpectIntact(true, c.name);
    }
}

// The recovery itself killed after its rename: the run after it finishes.
TEST(ConversionSegura, ARecoveryKilledAfterItsRenameIsFinishedByTheNextRun)
{
    OneDatabase d;
    Cli cli(d.f);
    EXPECT_EQ(cli.run({}, "between-renames").exitCode, 137);
    const Result recovering = cli.run({}, "recovery-after-rename");
    EXPECT_EQ(recovering.exitCode, 137) << recovering.output;
    EXPECT_FALSE(Contains(recovering.output, kFinished)) << recovering.output;
    const Result third = cli.run();
    EXPECT_EQ(third.exitCode, 0) << third.output;
    EXPECT_EQ(third.output.rfind(kFinished, 0), 0u) << third.output;
    d.ExpectIntact(true, "after the third run");
}

// What a killed run asked of the server goes on inside it, holding the one
// attachment the original's single-user shutdown allows; an attachment held
// by the test stands for it. The next run waits until it is gone, then
// undoes the conversion and converts.
TEST(ConversionSegura, TheNextRunWaitsForTheServerToLetGoOfTheOriginalBeforeUndoingTheKilledRun)
{
    OneDatabase d;
    Cli cli(d.f);
    const Result first = cli.run({}, "after-backup");
    ASSERT_EQ(first.exitCode, 137) << first.output;
    auto held = std::make_unique<ForeignAttachment>(d.f.path("System/Config.fdb"));
    auto second = std::async(std::launch::async, [&cli] { return cli.run(); });
    const std::string outputFile = d.f.root() + "/cli-output.txt";
    EXPECT_TRUE(AwaitText(outputFile, WaitingStart(d.f))) << cli.output();
    EXPECT_FALSE(Contains(cli.output(), kUndone)) << cli.output();
    held.reset();
    const Result r = second.get();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.rfind(WaitingStart(d.f), 0), 0u) << r.output;
    EXPECT_EQ(AfterWaiting(d.f, r.output).rfind(kUndone, 0), 0u) << r.output;
    EXPECT_TRUE(Contains(r.output, "Se convirtió correctamente 1 base de datos.")) << r.output;
    d.ExpectIntact(true, "after the wait");
}

INSTANTIATE_TEST_SUITE_P(ConversionSegura, FaultAtEachStep, testing::Range<std::size_t>(0, FaultCases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name;
                             for (char ch : std::string(FaultCases()[info.param].name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(ConversionSegura, CompaniesWhoseNamesLookLikeConversionFilesAreConvertedOrRefusedNeverOverwritten)
{
    ConversionFolder f;
    f.createConfig({"ACME", "ACME_ODSNuevo", "security3"});
    f.createCompany("ACME");
    f.createDatabase("ACME_ODSNuevo.fdb", FirebirdWorkingFolder::defaultSchema() +
                                              "INSERT INTO CLIENTES VALUES (3, 'Solo de ODSNuevo', 1.00);\n");
    f.createCompany("security3");
    const std::string security = f.root() + "/security3.fdb";
    std::filesystem::copy_file("/var/lib/firebird/3.0/system/security3.fdb", security);

    Cli cli(f);
    const Result r = cli.run({"--seguridad", security});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "La empresa security3 no se puede convertir: su respaldo se llamaría igual que el de "
                                   "la base de datos de seguridad ('Respaldos/security3_MIGRACION.fbk') y lo "
                                   "reemplazaría."))
        << r.output;
    EXPECT_TRUE(Contains(r.output, "Se convirtieron correctamente 4 bases de datos.")) << r.output;
    EXPECT_TRUE(Contains(r.output, "No fue posible convertir 1 base de datos.")) << r.output;

    EXPECT_EQ(f.readConvertedClients(f.path("ACME.fdb")), ConversionFolder::kDefaultClients);
    EXPECT_EQ(f.readConvertedClients(f.path("ACME_ODSNuevo.fdb")),
              std::string(ConversionFolder::kDefaultClients) + " 3 Solo de ODSNuevo 1.00");
    EXPECT_EQ(f.readClients(f.path("ArchivarBDAnterior/ACME_ODSNuevo.fdb")),
              std::string(ConversionFolder::kDefaultClients) + " 3 Solo de ODSNuevo 1.00");
    EXPECT_EQ(f.readClients(f.path("security3.fdb")), ConversionFolder::kDefaultClients);
    EXPECT_EQ(ConversionFolder::odsOf(f.path("BdSeguridad5/security5.fdb")), std::make_pair(13, 1));
    EXPECT_TRUE(f.exists("Respaldos/security3_MIGRACION.fbk"));
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/security3.fdb"));
}

TEST(ConversionSegura, ASecondRunIsRefusedAtOnceNamingTheFirst)
{
    OneDatabase d;
    // The first run's backup waits for the test's signal.
    const std::string go = d.f.root() + "/go", started = d.f.root() + "/backup-started";
    d.f.replaceTool("Firebird3", "gbak",
                    "touch " + started + "\nwhile [[ ! -e " + go + " ]]; do sleep 0.05; done\nexec " +
                        qm::platform::findInPath("gbak") + " \"$@\"");
    Cli firstCli(d.f, "first.txt");
    qm::platform::Process first;
    ASSERT_TRUE(first.start(firstCli.spec({})));
    ASSERT_TRUE(AwaitFile(started)) << firstCli.output();

    Cli secondCli(d.f, "second.txt");
    const auto before = std::chrono::steady_clock::now();
    const Result second = secondCli.run();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(120));
    EXPECT_EQ(second.exitCode, 2) << second.output;
    const std::string refusal = "Ya hay una conversión en curso que usa la carpeta '" + d.f.dataFolder() +
                                "/' (proceso " + std::to_string(first.id()) + " en el equipo " +
                                qm::platform::computerName() + "). Espere a que termine antes de iniciar otra.";
    EXPECT_TRUE(Contains(second.output, refusal)) << second.output;
    EXPECT_FALSE(Contains(second.output, "Respaldando")) << second.output;

    std::ofstream(go) << "";
    EXPECT_EQ(first.wait(), 0) << firstCli.output();
    d.ExpectIntact(true, "after both runs");
}

TEST(ConversionSegura, AUserWhoTriesToWriteDuringTheBackupIsRefusedAndNothingIsLost)
{
    OneDatabase d;
    // Another user of the server (not the administrator) tries to add a row
    // while the backup runs.
    const std::string user = "QM_USUARIO_" + std::to_string(qm::platform::currentProcessId());
    d.f.runIsql("CREATE USER " + user + " PASSWORD 'clave';\nCOMMIT;\n",
                FirebirdWorkingFolder::serverPath(d.f.path("System/Config.fdb")));
    d.f.runIsql("GRANT ALL ON CLIENTES TO " + user + ";\nCOMMIT;\n",
                FirebirdWorkingFolder::serverPath(d.f.path("System/Config.fdb")));
    const std::string attempt = d.f.root() + "/attempt.txt";
    d.f.replaceTool("Firebird3", "gbak",
                    "printf \"INSERT INTO CLIENTES VALUES (9, 'Durante', 1);\\nCOMMIT;\\n\" | ISC_USER=" + user +
                        " ISC_PASSWORD=clave " + qm::platform::findInPath("isql-fb") + " -q -b " +
                        FirebirdWorkingFolder::serverPath(d.f.path("System/Config.fdb")) + " > " + attempt +
                        " 2>&1\necho \"exit=$?\" >> " + attempt + "\nexec " + qm::platform::findInPath("gbak") +
                        " \"$@\"");
    Cli cli(d.f);
    const Result r = cli.run();
    d.f.runIsql("DROP USER " + user + ";\nCOMMIT;\n", FirebirdWorkingFolder::serverPath(d.f.path("ArchivarBDAnterior/System/Config.fdb")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string tried = ConversionFolder::readFile(attempt);
    EXPECT_TRUE(Contains(tried, "shutdown")) << tried;
    EXPECT_FALSE(Contains(tried, "exit=0")) << tried;
    d.ExpectIntact(true, "converted");
}

TEST(ConversionSegura, SpaceTheRunUsedUpRefusesTheNextDatabaseBeforeAnythingIsWritten)
{
    ConversionFolder f;
    const std::string data = f.dataFolder();
    const SmallDataFolder small(f);
    ASSERT_TRUE(small.mounted()) << "mounting needs root";
    f.createConfig({"Grande"});
    const std::string grande =
        f.createDatabase("Grande.fdb", FirebirdWorkingFolder::defaultSchema() +
                                           "CREATE TABLE RELLENO (T VARCHAR(4000));\nCOMMIT;\nSET TERM ^ ;\nEXECUTE "
                                           "BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN INSERT INTO "
                                           "RELLENO VALUES (LPAD('', 4000, UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END "
                                           "END^\nSET TERM ; ^\n");
    const auto size = std::filesystem::file_size(grande);
    ASSERT_GT(size, std::filesystem::file_size(f.path("System/Config.fdb")) + 1024 * 1024);

    // Room for Grande, the largest, when the run starts (so the checks before
    // it pass) but not once Config's backup and new file take their part.
    const std::uint64_t needed = TvnxFirebirdProcMigracion::EspacioNecesarioConversion(static_cast<std::int64_t>(size));
    ASSERT_TRUE(small.leaveFree(needed + 64 * 1024));

    Cli cli(f);
    const Result r = cli.run();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "Espacio libre en la carpeta de datos " + data + "/ ... ok")) << r.output;
    EXPECT_TRUE(Contains(r.output, "Conversión de base de datos Config exitosa.")) << r.output;
    const QString figura = QStringLiteral("(\\d+)");
    const QRegularExpression line(
        QRegularExpression::escape(TvnxTextosCorrida::SinEspacio(QStringLiteral("Grande"), QStringLiteral("QMNECESARIO"),
                                                                 QStringLiteral("QMTAMANO"), QStringLiteral("QMLIBRE")))
            .replace(QStringLiteral("QMNECESARIO"), figura)
            .replace(QStringLiteral("QMTAMANO"), figura)
            .replace(QStringLiteral("QMLIBRE"), figura));
    const auto m = line.match(q(r.output));
    ASSERT_TRUE(m.hasMatch()) << r.output;
    EXPECT_EQ(m.captured(2).toULongLong(), (size + 1048575) / 1048576);
    EXPECT_LT(m.captured(3).toULongLong(), m.captured(1).toULongLong());
    EXPECT_EQ(filesIn(f.path("Respaldos"), "Grande*").size(), 0);
    EXPECT_EQ(filesIn(f.path("TrabajoConversion"), "*.diario").size(), 0);
    EXPECT_EQ(filesIn(f.path("TrabajoConversion/System"), "*").size(), 0);
    EXPECT_EQ(ConversionFolder::odsOf(grande), std::make_pair(12, 0));
    EXPECT_EQ(f.readClients(grande), ConversionFolder::kDefaultClients);
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(13, 1));
}

// ---- A data folder other accounts may write in ----------------------------------
//
// The data folder is shared (the server's group, a Windows share): an account
// without any right on the rest of the machine plants folders, journals and
// links there, and the program, run as root, must never act outside the data
// folder because of them.

namespace {

const char* const kOtherAccount = "quillmast-otro";

// Runs a shell command as the other account; false when it fails.
bool AsOtherAccount(const std::string& command)
{
    return std::system(("runuser -u " + std::string(kOtherAccount) + " -- sh -c '" + command + "'").c_str()) == 0;
}

// The data folder becomes writable by every account, its parent reachable.
void Share(const OneDatabase& d)
{
    ASSERT_EQ(std::system(("id -u " + std::string(kOtherAccount) + " >/dev/null").c_str()), 0)
        << "the account " << kOtherAccount << " is missing: scripts/setup.sh creates it";
    std::filesystem::permissions(d.f.root(), std::filesystem::perms(0755));
    std::filesystem::permissions(d.f.dataFolder(), std::filesystem::perms(0777));
    // A folder of the other account's own, outside the data folder.
    std::filesystem::create_directory(d.f.root() + "/ajena");
    ASSERT_EQ(std::system(("chown " + std::string(kOtherAccount) + " " + d.f.root() + "/ajena").c_str()), 0);
}

// A journal of the earlier format that points its files outside the data
// folder: a new file that fails its check is removed, and the "archived"
// file is renamed to the "original" path.
std::string JournalNaming(const std::string& archived, const std::string& fresh, const std::string& original)
{
    return "diario de conversion 1\nnombre=Config\nconfig=S\noriginal=" + original + "\ntamano=1\narchivada=" +
           archived + "\nnueva=" + fresh + "\nrespaldo=" + original + ".fbk\nfase=intercambio\n";
}

// Files outside the data folder that belong to the administrator.
struct OutsideFiles {
    explicit OutsideFiles(const std::string& root)
        : archived(root + "/archivo-del-admin.fdb"), fresh(root + "/otro-del-admin.fdb"), original(root + "/nuevo")
    {
        std::ofstream(archived) << "archivo del administrador";
        std::ofstream(fresh) << "otro archivo del administrador";
    }
    std::string journal() const { return JournalNaming(archived, fresh, original); }
    void ExpectUntouched(const std::string& context) const
    {
        EXPECT_EQ(ConversionFolder::readFile(archived), "archivo del administrador") << context;
        EXPECT_EQ(ConversionFolder::readFile(fresh), "otro archivo del administrador") << context;
        EXPECT_FALSE(std::filesystem::exists(original)) << context;
    }
    std::string archived, fresh, original;
};

// Every entry under a folder, links not followed, with the content of each
// file but a database's (the server updates its header whenever it is opened).
std::vector<std::string> EntriesUnder(const std::string& folder)
{
    std::vector<std::string> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        entries.push_back(it->path().string() + " " +
                          (it->path().extension() == ".fdb" || it->is_symlink()
                               ? std::string()
                               : ConversionFolder::readFile(it->path().string())));
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

TEST(ConversionSegura, AStagingFolderAnotherAccountCouldChangeIsRefusedAndNothingInItIsUsed)
{
    const struct {
        const char* what;
        std::function<void(const OneDatabase&, const OutsideFiles&)> plant;
        std::string reason;
    } cases[] = {
        {"a staging folder another account made, with a journal naming files outside",
         [](const OneDatabase& d, const OutsideFiles& o) {
             ASSERT_TRUE(AsOtherAccount("mkdir -p " + d.f.path("TrabajoConversion/System") + " && printf \"" +
                                        o.journal() + "\" > " + d.f.path("TrabajoConversion/System/Config.diario")));
         },
         "pertenece a otra cuenta"},
        {"a link to another account's folder in the staging folder's place",
         [](const OneDatabase& d, const OutsideFiles& o) {
             const std::string elsewhere = d.f.root() + "/ajena";
             ASSERT_TRUE(AsOtherAccount("mkdir " + elsewhere + "/System && printf \"" + o.journal() + "\" > " +
                                        elsewhere + "/System/Config.diario && ln -s " + elsewhere + " " +
                                        d.f.path("TrabajoConversion")));
         },
         "es un enlace"},
        {"a dangling link in the staging folder's place",
         [](const OneDatabase& d, const OutsideFiles&) {
             ASSERT_TRUE(AsOtherAccount("ln -s " + d.f.root() + "/nada " + d.f.path("TrabajoConversion")));
         },
         "es un enlace"},
        {"this account's staging folder that every account may write in",
         [](const OneDatabase& d, const OutsideFiles& o) {
             std::filesystem::create_directories(d.f.path("TrabajoConversion/System"));
             std::filesystem::permissions(d.f.path("TrabajoConversion"), std::filesystem::perms(0777));
             std::filesystem::permissions(d.f.path("TrabajoConversion/System"), std::filesystem::perms(0777));
             ASSERT_TRUE(AsOtherAccount("printf \"" + o.journal() + "\" > " +
                                        d.f.path("TrabajoConversion/System/Config.diario")));
         },
         "otras cuentas pueden escribir en ella"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneDatabase d;
        Share(d);
        const OutsideFiles outside(d.f.root());
        c.plant(d, outside);
        const auto planted = EntriesUnder(d.f.dataFolder());
        const auto elsewhere = EntriesUnder(d.f.root() + "/ajena");

        Cli cli(d.f);
        const Result r = cli.run();
        EXPECT_EQ(r.exitCode, 3) << r.output; // refused by the check before the run
        const QString refusal =
            TvnxTrabajoConversion::MensajeNoConfiable(q(d.f.path("TrabajoConversion")), q(c.reason));
        EXPECT_TRUE(Contains(r.output, refusal.toStdString())) << r.output;
        EXPECT_FALSE(Contains(r.output, "interrumpida")) << r.output;
        outside.ExpectUntouched(c.what);
        EXPECT_EQ(ConversionFolder::odsOf(d.f.path("System/Config.fdb")), std::make_pair(12, 0));
        EXPECT_EQ(EntriesUnder(d.f.dataFolder()), planted) << "nothing was created or moved";
        EXPECT_EQ(EntriesUnder(d.f.root() + "/ajena"), elsewhere) << "nothing was created or moved";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(d.f.root() + "/nada")));

        // The check before a run refuses the same way, and writes nothing.
        const Result check = cli.run({"--verificar"});
        EXPECT_NE(check.exitCode, 0) << check.output;
        EXPECT_TRUE(Contains(check.output, refusal.toStdString())) << check.output;

        // What the line says to do: once the folder is gone, the run makes
        // its own and converts.
        std::filesystem::remove_all(d.f.path("TrabajoConversion"));
        const Result after = cli.run();
        EXPECT_EQ(after.exitCode, 0) << after.output;
        d.ExpectIntact(true, c.what);
        outside.ExpectUntouched(c.what);
        EXPECT_EQ(qm::platform::untrustedFolderReason(d.f.path("TrabajoConversion")), "");
    }
}

TEST(ConversionSegura, AJournalThatWouldActOutsideTheDataFolderIsSetAsideAndNothingItNamesIsTouched)
{
    const auto ownStagingFolder = [](const OneDatabase& d) {
        for (const char* folder : {"TrabajoConversion", "TrabajoConversion/System"})
            ASSERT_TRUE(qm::platform::createTrustedFolder(d.f.path(folder)));
        ASSERT_TRUE(qm::platform::writeNewFile(d.f.path("TrabajoConversion/carpeta.id"), "id-propio\n", true));
    };
    const std::string resto = "\ntamano=1\narchivada=ArchivarBDAnterior/System/Config.fdb\nnueva=TrabajoConversion/"
                              "System/Config.fdb\nrespaldo=Respaldos/System/Config_MIGRACION.fbk\nfase=intercambio\n";
    const struct {
        const char* what;
        std::function<std::string(const OneDatabase&, const OutsideFiles&)> journal;
        std::string reason;
    } cases[] = {
        {"absolute paths outside (the earlier format)",
         [](const OneDatabase&, const OutsideFiles& o) { return o.journal(); },
         "nombra '@ROOT@/nuevo', que no es un archivo de esta carpeta de datos para la base de datos Config"},
        {"names that climb out of the data folder",
         [&](const OneDatabase&, const OutsideFiles&) {
             return "diario de conversion 2\ncarpeta=id-propio\nnombre=Config\nconfig=S\noriginal=../nuevo" + resto;
         },
         "nombra el nombre '../nuevo', que sale de la carpeta de datos"},
        {"another data folder's journal",
         [&](const OneDatabase&, const OutsideFiles&) {
             return "diario de conversion 2\ncarpeta=id-ajeno\nnombre=Config\nconfig=S\noriginal=System/Config.fdb" +
                    resto;
         },
         "es de otra carpeta de datos: su identificador no es el de esta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneDatabase d;
        const OutsideFiles outside(d.f.root());
        ownStagingFolder(d);
        const std::string journal = d.f.path("TrabajoConversion/System/Config.diario");
        const std::string text = c.journal(d, outside);
        ASSERT_TRUE(qm::platform::writeNewFile(journal, text, true));

        Cli cli(d.f);
        const Result r = cli.run();
        const QString reason = q(c.reason).replace(QStringLiteral("@ROOT@"), q(d.f.root()));
        const QString line = TvnxFirebirdProcMigracion::MensajeDiarioNoConfiable(q(journal), reason, q("@"));
        EXPECT_TRUE(Contains(r.output, line.section(QStringLiteral("Se conserva"), 0, 0).toStdString() +
                                           "Se conserva apartado como '" + journal + ".apartado_"))
            << r.output;
        EXPECT_TRUE(Contains(r.output, "La base de datos Config tiene un diario de conversión que se apartó por no ser "
                                       "de confianza"))
            << r.output;
        outside.ExpectUntouched(c.what);
        EXPECT_EQ(ConversionFolder::odsOf(d.f.path("System/Config.fdb")), std::make_pair(12, 0));
        EXPECT_EQ(d.f.readClients(d.f.path("System/Config.fdb")), ConversionFolder::kDefaultClients);
        EXPECT_FALSE(std::filesystem::exists(journal));
        const QStringList setAside = filesIn(d.f.path("TrabajoConversion/System"), "Config.diario.apartado_*");
        ASSERT_EQ(setAside.size(), 1);
        EXPECT_EQ(ConversionFolder::readFile(d.f.path("TrabajoConversion/System/" + setAside.first().toStdString())),
                  text);
    }
}

TEST(ConversionSegura, ALinkPlantedInTheDataFolderAfterAKillIsNeverFollowedByTheRecovery)
{
    OneDatabase d;
    Share(d);
    Cli cli(d.f);
    ASSERT_EQ(cli.run({}, "between-renames").exitCode, 137);
    // Between the renames Config is only in the archive and the staging
    // folder. Another account puts a link to its own folder in the place of
    // System: finishing the swap there would write the database outside.
    const std::string elsewhere = d.f.root() + "/ajena";
    ASSERT_TRUE(AsOtherAccount("echo del-otro > " + elsewhere + "/nota.txt && mv " +
                               d.f.path("System") + " " + d.f.path("System.movida") + " && ln -s " + elsewhere + " " +
                               d.f.path("System")));
    const auto before = EntriesUnder(elsewhere);

    const Result r = cli.run();
    const std::string journal = d.f.path("TrabajoConversion/System/Config.diario");
    const QString line = TvnxFirebirdProcMigracion::MensajeDiarioNoConfiable(
        q(journal), TvnxTextosCorrida::MotivoRutaEnlace(q(d.f.path("System"))), q("@"));
    EXPECT_TRUE(Contains(r.output, line.section(QStringLiteral("Se conserva"), 0, 0).toStdString())) << r.output;
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_EQ(EntriesUnder(elsewhere), before);
    EXPECT_EQ(d.f.readClients(d.f.path("ArchivarBDAnterior/System/Config.fdb")), ConversionFolder::kDefaultClients);
    EXPECT_TRUE(std::filesystem::exists(d.f.path("TrabajoConversion/System/Config.fdb")));
    EXPECT_EQ(filesIn(d.f.path("TrabajoConversion/System"), "Config.diario.apartado_*").size(), 1);
}

// The database file a journal names can itself be what another account
// replaced: here the archive folder is that account's (it made it before the
// first run, in a data folder everyone may write in) and after the kill it
// puts a link to a file of its own where the archived Config was. Finishing
// the swap through that link would hand the server, and the new Config's
// owner, that account's file.
TEST(ConversionSegura, AJournalWhoseDatabaseFileBecameALinkAfterAKillIsSetAsideAndTheTargetUntouched)
{
    OneDatabase d;
    Share(d);
    ASSERT_TRUE(AsOtherAccount("mkdir -p " + d.f.path("ArchivarBDAnterior/System")));
    Cli cli(d.f);
    ASSERT_EQ(cli.run({}, "between-renames").exitCode, 137);
    ASSERT_TRUE(std::filesystem::is_regular_file(d.f.path("ArchivarBDAnterior/System/Config.fdb")));
    const std::string archived = d.f.path("ArchivarBDAnterior/System/Config.fdb");
    const std::string target = d.f.root() + "/ajena/suya.fdb";
    ASSERT_TRUE(AsOtherAccount("echo del-otro > " + target + " && mv " + archived + " " + archived +
                               ".movida && ln -s " + target + " " + archived));
    const auto before = EntriesUnder(d.f.root() + "/ajena");
    const auto ownerOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? std::make_pair(st.st_uid, st.st_mode & 07777)
                                               : std::make_pair(uid_t(-1), mode_t(0));
    };
    const auto targetOwner = ownerOf(target);

    const Result r = cli.run();
    const std::string journal = d.f.path("TrabajoConversion/System/Config.diario");
    const QString line = TvnxFirebirdProcMigracion::MensajeDiarioNoConfiable(
        q(journal), TvnxTextosCorrida::MotivoRutaEnlace(q(archived)), q("@"));
    EXPECT_TRUE(Contains(r.output, line.section(QStringLiteral("Se conserva"), 0, 0).toStdString() +
                                       "Se conserva apartado como '" + journal + ".apartado_"))
        << r.output;
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(filesIn(d.f.path("TrabajoConversion/System"), "Config.diario.apartado_*").size(), 1);
    // Nothing was done through the link: it is still there, what it leads
    // to is as its owner left it, and the restored Config waits in the
    // staging folder for the administrator.
    EXPECT_TRUE(std::filesystem::is_symlink(archived));
    EXPECT_EQ(EntriesUnder(d.f.root() + "/ajena"), before);
    EXPECT_EQ(ConversionFolder::readFile(target), "del-otro\n");
    EXPECT_EQ(ownerOf(target), targetOwner);
    EXPECT_TRUE(std::filesystem::is_regular_file(d.f.path("TrabajoConversion/System/Config.fdb")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(d.f.path("System/Config.fdb"))));
    EXPECT_EQ(d.f.readClients(archived + ".movida"), ConversionFolder::kDefaultClients);
}

TEST(ConversionSegura, ACopyOfAnInterruptedDataFolderRecoversItsOwnFilesAndLeavesTheSourceAlone)
{
    OneDatabase d;
    Cli cli(d.f);
    ASSERT_EQ(cli.run({}, "between-renames").exitCode, 137);
    const std::string copy = d.f.root() + "/copia";
    ASSERT_EQ(std::system(("cp -a '" + d.f.dataFolder() + "' '" + copy + "'").c_str()), 0);
    const auto sourceBefore = EntriesUnder(d.f.dataFolder());

    Cli onCopy(d.f, "copy-output.txt", copy);
    const Result r = onCopy.run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.rfind(kFinished, 0), 0u) << r.output;
    EXPECT_TRUE(Contains(r.output, "la base de datos convertida está en '" + copy + "/System/Config.fdb'")) << r.output;
    EXPECT_EQ(ConversionFolder::odsOf(copy + "/System/Config.fdb"), std::make_pair(13, 1));
    EXPECT_EQ(d.f.readConvertedClients(copy + "/System/Config.fdb"), ConversionFolder::kDefaultClients);
    EXPECT_EQ(filesIn(copy + "/TrabajoConversion/System", "*").size(), 0);
    EXPECT_EQ(EntriesUnder(d.f.dataFolder()), sourceBefore) << "the source folder is the copy's business no more";

    // The source recovers on its own files in turn.
    const Result source = cli.run();
    EXPECT_EQ(source.exitCode, 0) << source.output;
    EXPECT_EQ(source.output.rfind(kFinished, 0), 0u) << source.output;
    d.ExpectIntact(true, "the source");
}

TEST(ConversionSegura, AStagingFileWithoutAJournalIsRemovedWithALineAndTheDatabaseConverted)
{
    OneDatabase d;
    for (const char* folder : {"TrabajoConversion", "TrabajoConversion/System"})
        ASSERT_TRUE(qm::platform::createTrustedFolder(d.f.path(folder)));
    const std::string stale = d.f.path("TrabajoConversion/System/Config.fdb");
    std::ofstream(stale) << "restauración a medias";
    Cli cli(d.f);
    const Result r = cli.run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "Se eliminó el archivo '" + stale + "' que dejó una conversión interrumpida de "
                                   "Config en la carpeta de trabajo; la base de datos original no se había modificado "
                                   "y se convierte de nuevo."))
        << r.output;
    d.ExpectIntact(true, "converted");
}

// Files of earlier conversions (a backup, an archived original, a
// security5.fdb) are set aside under another name before their names are
// used again. A kill right after each of those renames, or after the new
// security database is put in place, costs nothing: the next run converts
// and every earlier file is still there, byte for byte.
TEST(ConversionSegura, AKillAfterAnEarlierFileIsSetAsideLosesNoEarlierFile)
{
    const struct {
        const char* what;
        std::string faultPoint;
        std::string inSecondOutput = {};
    } cases[] = {
        {"Config's earlier backup set aside", "kept-earlier:Config_MIGRACION.fbk"},
        {"Config's earlier archived original set aside", "kept-earlier:Config.fdb"},
        {"the security database's earlier backup set aside", "kept-earlier:security3_MIGRACION.fbk"},
        {"the earlier security5.fdb set aside", "kept-earlier:security5.fdb",
         "Se eliminó el archivo '@DATA@/TrabajoConversion/security5.fdb.nueva' que dejó una conversión interrumpida "
         "de la base de datos de seguridad en la carpeta de trabajo"},
        {"the new security5.fdb put in place", "security-renamed"},
    };
    const std::vector<std::pair<std::string, std::string>> earlier = {
        {"Respaldos/System/Config_MIGRACION.fbk", "respaldo anterior de Config"},
        {"ArchivarBDAnterior/System/Config.fdb", "Config archivada por una conversión anterior"},
        {"Respaldos/security3_MIGRACION.fbk", "respaldo anterior de seguridad"},
        {"BdSeguridad5/security5.fdb", "security5.fdb anterior"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneDatabase d;
        for (const auto& [relative, text] : earlier) {
            std::filesystem::create_directories(std::filesystem::path(d.f.path(relative)).parent_path());
            std::ofstream(d.f.path(relative)) << text;
        }
        const std::string security = d.f.root() + "/security3.fdb";
        std::filesystem::copy_file("/var/lib/firebird/3.0/system/security3.fdb", security);

        Cli cli(d.f);
        const Result first = cli.run({"--seguridad", security}, c.faultPoint);
        ASSERT_EQ(first.exitCode, 137) << first.output;
        const Result second = cli.run({"--seguridad", security});
        EXPECT_EQ(second.exitCode, 0) << second.output;
        const QString expected = q(c.inSecondOutput).replace(QStringLiteral("@DATA@"), q(d.f.dataFolder()));
        EXPECT_TRUE(Contains(second.output, expected.toStdString())) << second.output;

        EXPECT_EQ(ConversionFolder::odsOf(d.f.path("System/Config.fdb")), std::make_pair(13, 1));
        EXPECT_EQ(d.f.readConvertedClients(d.f.path("System/Config.fdb")), ConversionFolder::kDefaultClients);
        EXPECT_EQ(ConversionFolder::odsOf(d.f.path("BdSeguridad5/security5.fdb")), std::make_pair(13, 1));
        EXPECT_EQ(ConversionFolder::odsOf(security), std::make_pair(12, 0));
        EXPECT_EQ(ConversionFolder::readFile(d.outside), "no tocar");
        for (const auto& [relative, text] : earlier) {
            const std::filesystem::path p(d.f.path(relative));
            const QString pattern = q(p.stem().string() + "*" + p.extension().string());
            int found = 0;
            for (const QString& name : filesIn(p.parent_path().string(), pattern))
                found += ConversionFolder::readFile((p.parent_path() / name.toStdString()).string()) == text;
            EXPECT_EQ(found, 1) << relative << " in " << p.parent_path() << "\n" << second.output;
        }
        // An unproven restore the kill left in the staging folder is not kept.
        EXPECT_EQ(filesIn(d.f.path("TrabajoConversion"), "*.nueva"), QStringList()) << second.output;
        EXPECT_EQ(filesIn(d.f.path("TrabajoConversion/System"), "*"), QStringList()) << second.output;
    }
}

// Setting an untrusted journal aside is one rename: killed right after it,
// the next run finds the journal set aside, keeps refusing that database and
// touches nothing the journal names.
TEST(ConversionSegura, AKillAfterAJournalIsSetAsideLeavesItSetAside)
{
    OneDatabase d;
    const OutsideFiles outside(d.f.root());
    for (const char* folder : {"TrabajoConversion", "TrabajoConversion/System"})
        ASSERT_TRUE(qm::platform::createTrustedFolder(d.f.path(folder)));
    ASSERT_TRUE(qm::platform::writeNewFile(d.f.path("TrabajoConversion/carpeta.id"), "id-propio\n", true));
    const std::string journal = d.f.path("TrabajoConversion/System/Config.diario");
    ASSERT_TRUE(qm::platform::writeNewFile(journal, outside.journal(), true));

    Cli cli(d.f);
    ASSERT_EQ(cli.run({}, "journal-set-aside").exitCode, 137);
    const Result r = cli.run();
    EXPECT_TRUE(Contains(r.output, "La base de datos Config tiene un diario de conversión que se apartó por no ser "
                                   "de confianza"))
        << r.output;
    outside.ExpectUntouched("after the kill");
    EXPECT_EQ(d.f.readClients(d.f.path("System/Config.fdb")), ConversionFolder::kDefaultClients);
    EXPECT_FALSE(std::filesystem::exists(journal));
    const QStringList setAside = filesIn(d.f.path("TrabajoConversion/System"), "Config.diario.apartado_*");
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_EQ(ConversionFolder::readFile(d.f.path("TrabajoConversion/System/" + setAside.first().toStdString())),
              outside.journal());
}

// Two companies converted side by side on a file system with room for one
// conversion but not for two: what the first reserved is not free for the
// second, which is refused before anything of it is written.
TEST(ConversionSegura, SideBySideOnRoomForOneConvertsOneCompanyAndRefusesTheOther)
{
    ConversionFolder f;
    const SmallDataFolder small(f);
    ASSERT_TRUE(small.mounted()) << "mounting needs root";
    f.createConfig({"Alfa", "Beta"});
    const std::string alfa = f.createCompany("Alfa"), beta = f.createCompany("Beta");
    const auto size = std::max(std::filesystem::file_size(alfa), std::filesystem::file_size(beta));
    // Half as much again as one company needs: what Config's conversion uses
    // first is far less than the rest, so either company fits, both never.
    const std::uint64_t one = TvnxFirebirdProcMigracion::EspacioNecesarioConversion(static_cast<std::int64_t>(size));
    ASSERT_TRUE(small.leaveFree(one + one / 2));
    // Each company's backup waits (at most 15 seconds) for the other's, so
    // the second one's check runs while the first one still holds its share.
    f.replaceTool("Firebird3", "gbak",
                  "for a in \"$@\"; do case \"$a\" in *Alfa.fdb) yo=Alfa; otra=Beta;; *Beta.fdb) yo=Beta; otra=Alfa;; "
                  "esac; done\nif [[ -n ${yo:-} ]]; then touch '" + f.root() + "/gbak-'$yo\n"
                  "  for i in $(seq 300); do [[ -e '" + f.root() + "/gbak-'$otra ]] && break; sleep 0.05; done\nfi\n"
                  "exec '" + qm::platform::findInPath("gbak") + "' \"$@\"");

    Cli cli(f);
    const Result r = cli.run({"--paralelo", "2"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "Conversión de base de datos Config exitosa.")) << r.output;
    int convertidas = 0, rechazadas = 0;
    for (const auto& [empresa, archivo] : {std::pair{"Alfa", alfa}, std::pair{"Beta", beta}}) {
        const bool convertida = Contains(r.output, std::string("Conversión de base de datos ") + empresa + " exitosa.");
        const bool rechazada =
            Contains(r.output, Antes(TvnxTextosCorrida::SinEspacio(q(empresa), q("@"), q("@"), q("@"))));
        EXPECT_NE(convertida, rechazada) << empresa << "\n" << r.output;
        convertidas += convertida;
        rechazadas += rechazada;
        if (rechazada) {
            EXPECT_EQ(ConversionFolder::odsOf(archivo), std::make_pair(12, 0)) << empresa;
            EXPECT_EQ(filesIn(f.path("Respaldos"), q(std::string(empresa) + "*")).size(), 0) << empresa;
        }
    }
    EXPECT_EQ(convertidas, 1) << r.output;
    EXPECT_EQ(rechazadas, 1) << r.output;
}

// Two runs on different data folders that share one working folder (its log
// and temporary folders, tempVer.txt): the second is refused at once, naming
// the working folder and the first run.
TEST(ConversionSegura, ARunOnAnotherDataFolderSharingTheWorkingFolderIsRefused)
{
    OneDatabase d, other;
    // The first run's backup waits for the test's signal; a later backup does not wait.
    const std::string go = d.f.root() + "/go", started = d.f.root() + "/backup-started";
    d.f.replaceTool("Firebird3", "gbak",
                    "if [[ ! -e " + started + " ]]; then touch " + started + "\n  while [[ ! -e " + go +
                        " ]]; do sleep 0.05; done\nfi\nexec " + qm::platform::findInPath("gbak") + " \"$@\"");
    Cli firstCli(d.f, "first.txt");
    qm::platform::Process first;
    ASSERT_TRUE(first.start(firstCli.spec({})));
    ASSERT_TRUE(AwaitFile(started)) << firstCli.output();

    Cli secondCli(other.f, "second.txt");
    qm::platform::ProcessSpec spec = secondCli.spec({});
    spec.workingDirectory = d.f.working();
    const int secondExit = qm::platform::runHidden(spec);
    const std::string second = secondCli.output();
    std::ofstream(go) << "";
    EXPECT_EQ(secondExit, 3) << second; // refused by the checks before the run
    EXPECT_TRUE(Contains(second, "Ya hay una conversión en curso que usa la carpeta '" + d.f.working())) << second;
    EXPECT_TRUE(Contains(second, "(proceso " + std::to_string(first.id()) + " en el equipo ")) << second;
    EXPECT_FALSE(Contains(second, "Respaldando")) << second;
    EXPECT_EQ(first.wait(), 0) << firstCli.output();
    // (Both folders' temporary files share the second one's TMPDIR, so
    // ExpectIntact's check of an empty temporary folder does not apply.)
    EXPECT_EQ(ConversionFolder::odsOf(d.f.path("System/Config.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(d.f.readConvertedClients(d.f.path("System/Config.fdb")), ConversionFolder::kDefaultClients);
    EXPECT_EQ(ConversionFolder::odsOf(other.f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(other.f.readClients(other.f.path("System/Config.fdb")), ConversionFolder::kDefaultClients);
    EXPECT_FALSE(other.f.exists("Respaldos")) << "the refused run wrote nothing";
}
