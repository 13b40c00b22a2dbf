// Companies converted side by side: the same log as one after the other,
// cancel, and tool runs that never share a file.
#include "ConversionRun.h"
#include "ConversionTestSupport.h"
#include "LineasLog.h"
#include "RecordingCaller.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>

using namespace testsupport;

namespace {

const QStringList kEmpresas{"Alfa", "Beta", "Gamma"};

struct Corrida {
    // respaldos: backups at a time; 0 for the run's default.
    explicit Corrida(ConversionFolder& f, int paralelo, int nucleos = 8, int respaldos = 0)
    {
        TvnxTablaEmpresas::Definir(table);
        TvnxDatosConversion datos = f.datosConversion();
        datos.Paralelo = paralelo;
        datos.Nucleos = nucleos;
        datos.RespaldosALaVez = respaldos;
        run = std::make_unique<TvnxConversionRun>(proc, host, table, datos);
    }
    // The log as the window shows it, each log timestamp replaced by "T".
    QStringList lines() const
    {
        static const QRegularExpression marca(QStringLiteral("\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d"));
        QStringList out;
        for (const QString& m : host.logs)
            for (QString l : DividirLineasLog(m))
                out << l.replace(marca, QStringLiteral("T"));
        return out;
    }
    TvnxFirebirdProcMigracion proc;
    RecordingCaller host;
    TvnxMemTable table;
    std::unique_ptr<TvnxConversionRun> run;
};

// Config, already converted (its original archived, as a run leaves it), and
// the three companies. Restores may use up to 8 workers.
void prepare(ConversionFolder& f)
{
    f.createConfig({"Alfa", "Beta", "Gamma"});
    std::filesystem::create_directories(f.path("ArchivarBDAnterior/System"));
    std::filesystem::copy_file(f.path("System/Config.fdb"), f.path("ArchivarBDAnterior/System/Config.fdb"));
    ConversionFolder::stampOds(f.path("System/Config.fdb"), 13, 1);
    for (const QString& c : kEmpresas)
        f.createCompany(c.toStdString());
    std::ofstream(f.working() + "/Firebird5/firebird.conf") << "MaxParallelWorkers = 8\n";
    acceptRestoreWorkers(f);
}

std::string gbak3() { return qm::platform::findInPath("gbak"); }

// The Firebird 5.0 gbak runs ABash first (a restore's "$*" names its backup);
// the workers the engine asks for are dropped as acceptRestoreWorkers does.
void restoreRunsFirst(ConversionFolder& f, const std::string& bash)
{
    f.replaceTool("Firebird5", "gbak",
                  bash + "a=()\nwhile (($#)); do [[ $1 == -par ]] && { shift 2; continue; }; a+=(\"$1\"); shift; done\n"
                         "exec '" + FirebirdWorkingFolder::originalTool("Firebird5", "gbak") + "' \"${a[@]}\"");
}

// A bash loop that waits up to 30 s for AFile and fails the tool without it.
std::string waitFor(const std::string& file)
{
    return "for i in $(seq 1500); do [ -e '" + file + "' ] && break; sleep 0.02; done; [ -e '" + file +
           "' ] || exit 1";
}

// The company a tool run works for, by the files it names; empty for none.
std::string companyOf(const ToolCall& call)
{
    std::string found;
    std::vector<std::string> texts = call.args;
    texts.push_back(call.output);
    for (const std::string& t : texts)
        for (const QString& c : kEmpresas) {
            const std::string n = c.toStdString();
            if (t.find("/" + n + ".") != std::string::npos || t.find("_" + n + "_") != std::string::npos ||
                t.find("/" + n + "_") != std::string::npos)
                found = n;
        }
    return found;
}

} // namespace

TEST(ConversionParalela, SideBySideLogsExactlyAsOneAfterTheOtherAndNoTwoCompaniesShareAFile)
{
    const std::string fallaBeta = "case \"$*\" in *Beta*) echo 'respaldo simulado fallido'; exit 1;; esac\n";
    QStringList unaTrasOtra;
    {
        ConversionFolder f;
        prepare(f);
        f.replaceTool("Firebird3", "gbak", fallaBeta + "exec '" + gbak3() + "' \"$@\"");
        Corrida c(f, 1);
        ASSERT_TRUE(c.run->CargarEmpresas());
        EXPECT_EQ(c.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
        EXPECT_EQ(c.run->Convertidas(), 2);
        EXPECT_EQ(c.run->Fallidas(), 1);
        unaTrasOtra = c.lines();
    }

    ConversionFolder f;
    prepare(f);
    // Alfa's restore waits until Gamma is completely converted: only companies
    // converted at the same time get there, and Alfa's lines still come first.
    f.replaceTool("Firebird3", "gbak", fallaBeta + "exec '" + gbak3() + "' \"$@\"");
    restoreRunsFirst(f, "case \"$*\" in *Alfa_MIGRACION*) " + waitFor(f.path("ArchivarBDAnterior/Gamma.fdb")) +
                            ";; esac\n");
    Corrida c(f, 3);
    ASSERT_TRUE(c.run->CargarEmpresas());
    EXPECT_EQ(c.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    EXPECT_EQ(c.run->Convertidas(), 2);
    EXPECT_EQ(c.run->Fallidas(), 1);
    EXPECT_EQ(c.lines(), unaTrasOtra) << c.lines().join('\n').toStdString();
    EXPECT_TRUE(unaTrasOtra.contains("Convirtiendo empresa Gamma"));
    for (const char* e : {"Alfa", "Gamma"})
        EXPECT_EQ(ConversionFolder::odsOf(f.path(std::string(e) + ".fdb")), std::make_pair(13, 1)) << e;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Beta.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(f.readClients(f.path("Beta.fdb")), ConversionFolder::kDefaultClients);

    // Every file a company's tool run writes or is told to write belongs to that company alone.
    // The companies run after the last tool run that reads Config (the
    // company list before it reads every company one after the other).
    std::map<std::string, std::set<std::string>> writers;
    std::map<std::string, int> workers;
    const std::vector<ToolCall> calls = f.toolCalls();
    std::size_t desde = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        for (const std::string& a : calls[i].args)
            if (a.find("Config") != std::string::npos)
                desde = i + 1;
    for (std::size_t i = desde; i < calls.size(); ++i) {
        const ToolCall& call = calls[i];
        const std::string company = companyOf(call);
        if (company.empty())
            continue;
        writers[call.output].insert(company);
        const bool gbak = call.tool.ends_with("/gbak");
        if (gbak)
            writers[call.args.back()].insert(company); // the backup or the new database
        for (std::size_t i = 0; i + 1 < call.args.size(); ++i)
            if (call.args[i] == "-o")
                writers[call.args[i + 1]].insert(company); // the metadata script
        if (gbak && call.tool.find("/Firebird5/") != std::string::npos) {
            const auto par = std::find(call.args.begin(), call.args.end(), "-par");
            workers[company] = par == call.args.end() ? 0 : std::stoi(*(par + 1));
        }
    }
    EXPECT_GE(writers.size(), 10u);
    for (const auto& [file, companies] : writers)
        EXPECT_EQ(companies.size(), 1u) << file;
    // Three restores at once share eight cores: two workers each.
    EXPECT_EQ(workers, (std::map<std::string, int>{{"Alfa", 2}, {"Gamma", 2}}));
    // Checks whose answer cannot have changed run once: Config's header is
    // read by the company list and by the run's pre-check, not again before
    // its conversion; a restored file, which only the Firebird 5.0 gstat can
    // read, is never handed to the Firebird 3.0 one first.
    int configReads = 0, stagingReadsFb3 = 0, stagingReadsFb5 = 0;
    for (const ToolCall& call : calls) {
        if (call.tool.ends_with("/gstat") && call.args.back().ends_with("/System/Config.fdb") &&
            call.tool.find("/Firebird3/") != std::string::npos)
            ++configReads;
        if (call.tool.ends_with("/gstat") && call.args.back().find("/TrabajoConversion/") != std::string::npos)
            ++(call.tool.find("/Firebird3/") != std::string::npos ? stagingReadsFb3 : stagingReadsFb5);
    }
    EXPECT_EQ(configReads, 2);
    EXPECT_EQ(stagingReadsFb3, 0);
    EXPECT_EQ(stagingReadsFb5, 2); // Alfa and Gamma

    // The companies' own gstat reports are gone.
    EXPECT_EQ(filesIn(f.working(), "tempVer_*").size(), 0);
}

// By default the backups are paced by what they write; a backup whose file
// shows nothing to measure (here each waits, writing nothing, until the
// three have started) leaves the pace of before: as many backups at once as
// companies restore, up to one per two cores, so on eight cores the three
// companies' backups all run together.
TEST(ConversionParalela, ByDefaultTheBackupsRunSideBySideAsTheCoresAllow)
{
    ConversionFolder f;
    prepare(f);
    std::string esperar;
    for (const char* e : {"Alfa", "Beta", "Gamma"})
        esperar += waitFor(f.root() + "/respaldo-" + e) + "\n";
    f.replaceTool("Firebird3", "gbak",
                  "for n in Alfa Beta Gamma; do case \"$*\" in *$n.fdb*) touch '" + f.root() + "'/respaldo-$n;; esac; done\n"
                  "case \"$*\" in *Alfa.fdb*|*Beta.fdb*|*Gamma.fdb*)\n" + esperar + ";; esac\n"
                  "exec '" + gbak3() + "' \"$@\"");
    Corrida c(f, 3);
    ASSERT_TRUE(c.run->CargarEmpresas());
    EXPECT_EQ(c.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    EXPECT_EQ(c.run->Convertidas(), 3) << c.lines().join('\n').toStdString();
}

// The backups through the Firebird 3.0 server, paced at one when asked, and
// the restores side by side: no two backups overlap, and Alfa's restore goes
// on while Beta's and Gamma's backups run after it (it waits for Gamma's).
TEST(ConversionParalela, BackupsPacedAtOneRunOneAtATimeWhileEarlierCompaniesRestore)
{
    ConversionFolder f;
    prepare(f);
    const std::string enCurso = f.root() + "/respaldo-en-curso", dos = f.root() + "/dos-respaldos";
    // Each backup holds a mark while it runs, long enough for another to see it.
    f.replaceTool("Firebird3", "gbak",
                  "mkdir '" + enCurso + "' 2>/dev/null || touch '" + dos + "'\n"
                  "for n in Alfa Beta Gamma; do case \"$*\" in *$n.fdb*) touch '" + f.root() + "'/respaldo-$n;; esac; done\n"
                  "sleep 0.3\n'" + gbak3() + "' \"$@\"; rc=$?\nrmdir '" + enCurso + "' 2>/dev/null\nexit $rc");
    restoreRunsFirst(f, "case \"$*\" in *Alfa_MIGRACION*) " + waitFor(f.root() + "/respaldo-Gamma") + ";; esac\n");
    Corrida c(f, 3, 8, 1);
    ASSERT_TRUE(c.run->CargarEmpresas());
    EXPECT_EQ(c.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    EXPECT_EQ(c.run->Convertidas(), 3) << c.lines().join('\n').toStdString();
    EXPECT_FALSE(std::filesystem::exists(dos));
    for (const char* e : {"Alfa", "Beta", "Gamma"})
        EXPECT_EQ(ConversionFolder::odsOf(f.path(std::string(e) + ".fdb")), std::make_pair(13, 1)) << e;
    // Three restores at once at most: two workers each on eight cores, as before.
    for (const ToolCall& call : f.toolCalls())
        if (call.tool.ends_with("/gbak") && call.tool.find("/Firebird5/") != std::string::npos) {
            const auto par = std::find(call.args.begin(), call.args.end(), "-par");
            ASSERT_NE(par, call.args.end());
            EXPECT_EQ(*(par + 1), "2");
        }
}

// One company at a time (--paralelo 1): the next company's backup runs
// through the Firebird 3.0 server while the previous company restores (Alfa's
// restore waits until Beta's backup has started, Beta's until Gamma's), yet
// no two backups and no two restores ever overlap, and the log reads one
// company after the other in the list's order.
TEST(ConversionParalela, OneAtATimeTheNextBackupRunsWhileThePreviousCompanyRestores)
{
    ConversionFolder f;
    prepare(f);
    const std::string respaldo = f.root() + "/respaldo-en-curso", dosRespaldos = f.root() + "/dos-respaldos";
    const std::string restauracion = f.root() + "/restauracion-en-curso",
                      dosRestauraciones = f.root() + "/dos-restauraciones";
    f.replaceTool("Firebird3", "gbak",
                  "mkdir '" + respaldo + "' 2>/dev/null || touch '" + dosRespaldos + "'\n"
                  "for n in Alfa Beta Gamma; do case \"$*\" in *$n.fdb*) touch '" + f.root() + "'/respaldo-$n;; esac; done\n"
                  "'" + gbak3() + "' \"$@\"; rc=$?\nrmdir '" + respaldo + "' 2>/dev/null\nexit $rc");
    f.replaceTool("Firebird5", "gbak",
                  "case \"$*\" in *_MIGRACION*) mkdir '" + restauracion + "' 2>/dev/null || touch '" + dosRestauraciones +
                      "';; esac\n"
                  "case \"$*\" in *Alfa_MIGRACION*) " + waitFor(f.root() + "/respaldo-Beta") + ";;\n"
                  "  *Beta_MIGRACION*) " + waitFor(f.root() + "/respaldo-Gamma") + ";; esac\n"
                  "a=()\nwhile (($#)); do [[ $1 == -par ]] && { shift 2; continue; }; a+=(\"$1\"); shift; done\n"
                  "'" + FirebirdWorkingFolder::originalTool("Firebird5", "gbak") + "' \"${a[@]}\"; rc=$?\n"
                  "rmdir '" + restauracion + "' 2>/dev/null\nexit $rc");
    Corrida c(f, 1);
    ASSERT_TRUE(c.run->CargarEmpresas());
    EXPECT_EQ(c.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    EXPECT_EQ(c.run->Convertidas(), 3) << c.lines().join('\n').toStdString();
    EXPECT_FALSE(std::filesystem::exists(dosRespaldos));
    EXPECT_FALSE(std::filesystem::exists(dosRestauraciones));
    for (const char* e : {"Alfa", "Beta", "Gamma"})
        EXPECT_EQ(ConversionFolder::odsOf(f.path(std::string(e) + ".fdb")), std::make_pair(13, 1)) << e;
    // Each company's lines together, in the list's order: from its title to
    // the next company's, no line names another company.
    const QStringList lines = c.lines();
    QList<qsizetype> titulos;
    for (const QString& e : kEmpresas)
        titulos << lines.indexOf("Convirtiendo empresa " + e);
    ASSERT_TRUE(std::is_sorted(titulos.begin(), titulos.end()) && titulos.first() >= 0) << lines.join('\n').toStdString();
    titulos << lines.size();
    for (qsizetype k = 0; k < kEmpresas.size(); ++k)
        for (qsizetype i = titulos[k]; i < titulos[k + 1]; ++i)
            for (const QString& otra : kEmpresas) {
                if (otra != kEmpresas[k]) {
                    EXPECT_FALSE(lines[i].contains(QRegularExpression("\\b" + otra + "\\b")))
                        << kEmpresas[k].toStdString() << ": " << lines[i].toStdString();
                }
            }
}

// One restore at a time, but a company's checks of its new file hold no turn:
// the count of Alfa's new file goes on only once Beta's restore has started,
// Beta's once Gamma's has (else the count fails and so does the company).
TEST(ConversionParalela, OneAtATimeTheNextRestoreRunsWhileThePreviousCompanyChecksItsNewFile)
{
    ConversionFolder f;
    prepare(f);
    restoreRunsFirst(f, "for n in Beta Gamma; do case \"$*\" in *${n}_MIGRACION*) touch '" + f.root() +
                            "'/restaura-$n;; esac; done\n");
    f.replaceTool("Firebird5", "isql",
                  "case \"$*\" in *_Alfa_COMPARAR*) " + waitFor(f.root() + "/restaura-Beta") + ";;\n"
                  "  *_Beta_COMPARAR*) " + waitFor(f.root() + "/restaura-Gamma") + ";; esac\n"
                  "exec '" + FirebirdWorkingFolder::originalTool("Firebird5", "isql") + "' \"$@\"");
    Corrida c(f, 1);
    ASSERT_TRUE(c.run->CargarEmpresas());
    EXPECT_EQ(c.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    EXPECT_EQ(c.run->Convertidas(), 3) << c.lines().join('\n').toStdString();
    for (const char* e : {"Alfa", "Beta", "Gamma"})
        EXPECT_EQ(ConversionFolder::odsOf(f.path(std::string(e) + ".fdb")), std::make_pair(13, 1)) << e;
}

// Cancelled while Alfa restores and Beta's backup runs (backups paced at
// one), side by side or one at a time: Alfa's restore is finished and
// swapped, Beta stops after its backup, and Gamma, whose backup waited for
// the server, is never started.
TEST(ConversionParalela, CancelWhileOneCompanyRestoresAndTheNextBacksUpLeavesEachConvertedOrUntouched)
{
    for (const int paralelo : {3, 1}) {
        SCOPED_TRACE(paralelo);
        ConversionFolder f;
        prepare(f);
        const std::string siga = f.root() + "/siga";
        f.replaceTool("Firebird3", "gbak",
                      "case \"$*\" in *Beta.fdb*) touch '" + f.root() + "'/corre-Beta; " + waitFor(siga) + ";; esac\n"
                      "exec '" + gbak3() + "' \"$@\"");
        restoreRunsFirst(f, "case \"$*\" in *Alfa_MIGRACION*) touch '" + f.root() + "'/restaura-Alfa; " + waitFor(siga) +
                                ";; esac\n");
        Corrida c(f, paralelo, 8, 1);
        ASSERT_TRUE(c.run->CargarEmpresas());
        bool cancelado = false;
        c.host.onProcessMessages = [&] {
            if (!cancelado && std::filesystem::exists(f.root() + "/restaura-Alfa") &&
                std::filesystem::exists(f.root() + "/corre-Beta")) {
                cancelado = true;
                EXPECT_TRUE(c.run->Cancelar());
                std::ofstream(siga).put('\n');
            }
        };
        EXPECT_EQ(c.run->EjecutarConversion(), TvnxResultadoConversion::Interrumpida);
        ASSERT_TRUE(cancelado);
        const QStringList lines = c.lines();
        EXPECT_EQ(lines.last(), QStringLiteral("El usuario canceló el proceso de conversión."));
        EXPECT_FALSE(lines.contains(QStringLiteral("Resultados del proceso de conversión")));
        EXPECT_EQ(lines.count("Cancelando el proceso de conversión, espere por favor..."), 1);

        // Alfa: converted, its original archived.
        EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(13, 1));
        EXPECT_EQ(f.readConvertedClients(f.path("Alfa.fdb")), ConversionFolder::kDefaultClients);
        EXPECT_EQ(f.readClients(f.path("ArchivarBDAnterior/Alfa.fdb")), ConversionFolder::kDefaultClients);
        // Beta: stopped after its backup; Gamma: never started. Both untouched and online.
        for (const std::string e : {"Beta", "Gamma"}) {
            EXPECT_EQ(ConversionFolder::odsOf(f.path(e + ".fdb")), std::make_pair(12, 0)) << e;
            EXPECT_EQ(f.readClients(f.path(e + ".fdb")), ConversionFolder::kDefaultClients) << e;
            EXPECT_FALSE(f.exists("ArchivarBDAnterior/" + e + ".fdb")) << e;
            EXPECT_FALSE(f.exists("TrabajoConversion/" + e + ".fdb")) << e;
            EXPECT_FALSE(f.exists("TrabajoConversion/" + e + ".diario")) << e;
            EXPECT_EQ(filesIn(f.logFolder(), QString::fromStdString("*_" + e + "_RESTAURAR.txt")).size(), 0) << e;
        }
        EXPECT_TRUE(f.exists("Respaldos/Beta_MIGRACION.fbk"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Se respaldó la base de datos Beta correctamente.")));
        EXPECT_FALSE(f.exists("Respaldos/Gamma_MIGRACION.fbk"));
        EXPECT_FALSE(lines.contains(QStringLiteral("Convirtiendo empresa Gamma")));
        EXPECT_FALSE(c.run->Procesando());
    }
}
