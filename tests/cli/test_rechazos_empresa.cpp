// What one company does to the whole run: a company Firebird 5.0 will not
// restore, one an administrator left shut down or under nbackup's lock, a
// damaged one and a gbak that dies of a signal each cost that company alone
// (exit 1), say why in Spanish, and leave its original as it was and online;
// the others are converted. quillmast-cli run as a process against the real
// server, with --paralelo 1 (one at a time, the next backup beside the restore).
#include "ConversionTestSupport.h"
#include "Firebird5Refusals.h"
#include "FirebirdProcMigracion.h"
#include "TextosArchivo.h"
#include "TextosCorrida.h"

#include <gtest/gtest.h>
#include <random>

using namespace testsupport;

namespace {

struct Result {
    int exitCode = -1;
    std::string output;
};

// quillmast-cli on the fixture's data folder: the companies given, one at a time.
Result RunCli(const ConversionFolder& f, const std::vector<std::string>& empresas)
{
    std::string lista;
    for (const std::string& e : empresas)
        lista += (lista.empty() ? "" : ",") + e;
    qm::platform::ProcessSpec s;
    s.program = QUILLMAST_CLI_PATH;
    s.args = {"--datos", f.dataFolder(), "--servidor", ConversionFolder::servidor().toStdString(), "--paralelo", "1",
              "--empresas", lista};
    s.workingDirectory = f.working();
    s.outputFile = f.root() + "/cli-output.txt";
    s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()}};
    Result r;
    r.exitCode = qm::platform::runHidden(s);
    r.output = ConversionFolder::readFile(s.outputFile);
    return r;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The header's shutdown bits (gfix -shut): 0 when the database is online.
unsigned ShutdownBits(const std::string& file)
{
    const std::string header = ConversionFolder::readFile(file).substr(0, 64);
    return (static_cast<unsigned char>(header[42]) | (static_cast<unsigned char>(header[43]) << 8)) & 0x1080u;
}

void Gfix(const std::vector<std::string>& args, const std::string& file)
{
    qm::platform::ProcessSpec spec;
    spec.program = qm::platform::findInPath("gfix");
    if (spec.program.empty())
        throw std::runtime_error("gfix is missing: run scripts/setup.sh");
    spec.args = args;
    spec.args.push_back(FirebirdWorkingFolder::serverPath(file));
    spec.extraEnvironment = {{"ISC_USER", testenv::fbUser()}, {"ISC_PASSWORD", testenv::fbPassword()}};
    if (qm::platform::runHidden(spec) != 0)
        throw std::runtime_error("gfix failed on " + file);
}

// Config, the company `mala` as `build` makes it first in the list, and two
// good companies after it.
struct FolderWithOneBadCompany {
    explicit FolderWithOneBadCompany(const std::function<std::string(const ConversionFolder&)>& build)
    {
        f.createConfig({"Mala", "Buena", "Otra"});
        mala = build(f);
        f.createCompany("Buena");
        f.createCompany("Otra");
    }
    // The good companies were converted, nothing called a cancel, nothing is
    // left in the middle, and the bad company is at its place, online.
    void ExpectOnlyTheBadCompanyFailed(const Result& r) const
    {
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(Contains(r.output, "Buena: convertida")) << r.output;
        EXPECT_TRUE(Contains(r.output, "Otra: convertida")) << r.output;
        EXPECT_FALSE(Contains(r.output, "El usuario canceló")) << r.output;
        EXPECT_FALSE(Contains(r.output, "no se intentó")) << r.output;
        EXPECT_EQ(ConversionFolder::odsOf(mala).first, 12);
        EXPECT_EQ(ShutdownBits(mala), 0u) << "left shut down";
        EXPECT_TRUE(filesIn(f.path("TrabajoConversion"), QStringLiteral("*.diario")).isEmpty());
        EXPECT_EQ(ConversionFolder::odsOf(f.path("Buena.fdb")), std::make_pair(13, 1));
        EXPECT_EQ(f.readConvertedClients(f.path("Otra.fdb")), ConversionFolder::kDefaultClients);
    }
    ConversionFolder f;
    std::string mala;
};

std::string ReasonOf(const std::string& output, const std::string& name)
{
    const std::string prefix = name + ": no se pudo convertir: ";
    const auto at = output.find(prefix);
    if (at == std::string::npos)
        return {};
    return output.substr(at + prefix.size(), output.find('\n', at) - at - prefix.size());
}

} // namespace

TEST(RechazosEmpresa, ShutDownAndNbackupLockedCompaniesAreRefusedInTheChecksAndLeftAsTheyWere)
{
    ConversionFolder f;
    f.createConfig({"Total", "Unico", "Bloqueada", "Buena"});
    const std::string total = f.createCompany("Total");
    const std::string unico = f.createCompany("Unico");
    const std::string bloqueada = f.createCompany("Bloqueada");
    f.createCompany("Buena");
    Gfix({"-shut", "full", "-force", "0"}, total);
    Gfix({"-shut", "single", "-force", "0"}, unico);
    // A row that only the .delta holds.
    f.runIsql("ALTER DATABASE BEGIN BACKUP;\nINSERT INTO CLIENTES VALUES (3, 'Delta', 1.00);\nCOMMIT;\n",
              FirebirdWorkingFolder::serverPath(bloqueada));
    const std::string delta = bloqueada + ".delta";
    ASSERT_TRUE(std::filesystem::exists(delta));
    std::map<std::string, std::string> before;
    for (const std::string& file : {total, unico, bloqueada, delta})
        before[file] = ConversionFolder::readFile(file);

    const Result r = RunCli(f, {"Total", "Unico", "Bloqueada", "Buena"});

    EXPECT_EQ(r.exitCode, 1) << r.output;
    const struct {
        const char* name;
        std::string file;
        QString reason;
    } refused[] = {{"Total", total, TvnxTextosArchivo::ApagadaTotal()},
                   {"Unico", unico, TvnxTextosArchivo::ApagadaUnUsuario()},
                   {"Bloqueada", bloqueada, TvnxTextosArchivo::BloqueoNbackup()}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string line =
            TvnxTextosArchivo::NoConvertible(q(c.name), q(c.file), c.reason).toStdString();
        // In the checks before the run, and as the reason of its report line.
        EXPECT_TRUE(Contains(r.output, "+ " + std::string(c.name) + "\n  " + line + "\n")) << r.output;
        EXPECT_EQ(ReasonOf(r.output, c.name), line) << r.output;
    }
    EXPECT_TRUE(Contains(r.output, "Buena: convertida")) << r.output;
    for (const auto& [file, bytes] : before)
        EXPECT_EQ(ConversionFolder::readFile(file), bytes) << file << " changed";
    EXPECT_EQ(ShutdownBits(total), 0x1000u);
    EXPECT_EQ(ShutdownBits(unico), 0x1080u);
    // Nothing of the .delta was lost: its row is there once the lock ends.
    f.runIsql("ALTER DATABASE END BACKUP;\n", FirebirdWorkingFolder::serverPath(bloqueada));
    EXPECT_EQ(f.readClients(bloqueada), std::string(ConversionFolder::kDefaultClients) + " 3 Delta 1.00");
}

TEST(RechazosEmpresa, ADamagedCompanyIsRefusedAloneLeftOnlineAndDoesNotBlockTheNextRun)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    } cases[] = {
        {"random bytes in a data page",
         [](const std::string& file) {
             // CLIENTES's data pages (type 5, relation 128: the first table
             // made) get 3,000 random bytes where their rows lie, at the end.
             std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
             const std::string bytes = ConversionFolder::readFile(file);
             const std::size_t page = 8192;
             std::mt19937 random(33);
             int damaged = 0;
             for (std::size_t at = 0; at + page <= bytes.size(); at += page)
                 if (bytes[at] == 5 && static_cast<unsigned char>(bytes[at + 20]) == 128 && bytes[at + 21] == 0) {
                     std::string noise(3000, '\0');
                     for (char& c : noise)
                         c = static_cast<char>(random());
                     io.seekp(static_cast<std::streamoff>(at + page - noise.size()));
                     io.write(noise.data(), static_cast<std::streamsize>(noise.size()));
                     ++damaged;
                 }
             ASSERT_GT(damaged, 0);
         }},
        {"a file shorter than its pages say",
         [](const std::string& file) {
             std::filesystem::resize_file(file, std::filesystem::file_size(file) * 2 / 3 / 8192 * 8192);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderWithOneBadCompany d([](const ConversionFolder& f) {
            const std::string mala = f.createCompany("Mala");
            f.runIsql("INSERT INTO CLIENTES SELECT 100 + RDB$RELATION_ID, RDB$RELATION_NAME, 1 FROM RDB$RELATIONS;\n",
                      FirebirdWorkingFolder::serverPath(mala));
            return mala;
        });
        c.damage(d.mala);
        const Result r = RunCli(d.f, {"Mala", "Buena", "Otra"});
        d.ExpectOnlyTheBadCompanyFailed(r);
        EXPECT_FALSE(ReasonOf(r.output, "Mala").empty()) << r.output;
        // The next run is not held up by anything this one left: Mala is
        // refused again at once, nothing is waited for or left to take up.
        const Result again = RunCli(d.f, {"Mala"});
        EXPECT_EQ(again.exitCode, 1) << again.output;
        EXPECT_FALSE(Contains(again.output, "interrumpida")) << again.output;
        EXPECT_FALSE(Contains(again.output, "sigue ocupada")) << again.output;
        EXPECT_EQ(ShutdownBits(d.mala), 0u);
    }
}

TEST(RechazosEmpresa, AGbakKilledByASignalIsTriedOnceMoreThenCostsItsCompanyAlone)
{
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always ? "every backup of Mala dies" : "the first backup of Mala dies");
        FolderWithOneBadCompany d([](const ConversionFolder& f) { return f.createCompany("Mala"); });
        // The Firebird 3.0 gbak writes Mala's backup, then dies of SIGSEGV at
        // its exit (once, or every time).
        const std::string veces = d.f.root() + "/muertes";
        d.f.replaceTool("Firebird3", "gbak",
                        "'" + FirebirdWorkingFolder::originalTool("Firebird3", "gbak") + "' \"$@\" || exit $?\n"
                        "case \"$*\" in *Mala.fdb*) ;; *) exit 0 ;; esac\n"
                        "[[ -f '" + veces + "' && " + (always ? "0" : "1") + " -eq 1 ]] && exit 0\n"
                        "touch '" + veces + "'\nkill -SEGV $$\n");
        const Result r = RunCli(d.f, {"Mala", "Buena", "Otra"});
        const std::string otraVez =
            TvnxTextosCorrida::HerramientaAnormal(QStringLiteral("gbak"), 11, QStringLiteral("Mala"), QStringLiteral("@"), true)
                .section(QStringLiteral(" (archivo"), 0, 0)
                .toStdString();
        EXPECT_TRUE(Contains(r.output, otraVez)) << r.output;
        if (always) {
            d.ExpectOnlyTheBadCompanyFailed(r);
            EXPECT_EQ(ReasonOf(r.output, "Mala").rfind(otraVez, 0), 0u) << r.output;
            EXPECT_EQ(d.f.readClients(d.mala), ConversionFolder::kDefaultClients);
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_TRUE(Contains(r.output, "Mala: convertida")) << r.output;
            EXPECT_EQ(d.f.readConvertedClients(d.mala), ConversionFolder::kDefaultClients);
        }
    }
}
