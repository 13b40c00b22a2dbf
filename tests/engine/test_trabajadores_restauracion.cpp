// Workers of the Firebird 5.0 restore: what firebird.conf allows, how the
// cores are shared out, and the restore command the run gives gbak.
#include "ConversionRun.h"
#include "ConversionTestSupport.h"
#include "EmpresasALaVez.h"
#include "RecordingCaller.h"
#include "TrabajadoresRestauracion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <bit>
#else
#include <sched.h>
#endif

using namespace testsupport;

TEST(TrabajadoresRestauracion, MaxParallelWorkersIsReadWithTheConfigurationFileRules)
{
    const std::pair<const char*, int> cases[] = {
        {"", 1},
        {"MaxParallelWorkers = 8\n", 8},
        {"#MaxParallelWorkers = 8\n", 1},                          // the shipped file: commented out
        {"   # MaxParallelWorkers = 8\n", 1},
        {"maxparallelworkers=6", 6},                               // any case, no blanks, no final line break
        {"\tMAXPARALLELWORKERS\t=\t5\t\r\n", 5},                   // tabs and CR LF
        {"MaxParallelWorkers = 4 # up to the cores\n", 4},        // comment after the value
        {"MaxParallelWorkers = \"3\"\n", 3},                      // quoted value
        {"MaxParallelWorkers = 4\nMaxParallelWorkers = 2\n", 2},  // the last one wins
        {"MaxParallelWorkers = 4\n#MaxParallelWorkers = 2\n", 4},
        {"ParallelWorkers = 4\n", 1},                              // another setting
        {"MaxParallelWorkersX = 4\nXMaxParallelWorkers = 4\n", 1},
        {"MaxParallelWorkers = 0\n", 1},
        {"MaxParallelWorkers = -3\n", 1},
        {"MaxParallelWorkers = cuatro\n", 1},
        {"MaxParallelWorkers =\n", 1},
        {"MaxParallelWorkers 8\n", 1},                             // no '=': not a setting
        {"MaxParallelWorkers = 1k\n", 64},                         // size suffix, capped at Firebird's maximum
        {"MaxParallelWorkers = 99999999999999999999\n", 1},        // not a number the tools can hold
        {"DefaultDbCachePages = 2K\nMaxParallelWorkers = 12\nServerMode = Super\n", 12},
    };
    for (const auto& [texto, esperado] : cases)
        EXPECT_EQ(TvnxTrabajadoresRestauracion::MaximoDeConfiguracion(QByteArray(texto)), esperado) << texto;
}

TEST(TrabajadoresRestauracion, CoresAreSharedOutAmongTheRestoresRunningAtOnce)
{
    struct Caso {
        int maximo, nucleos, aLaVez, esperado;
    };
    const Caso cases[] = {
        {1, 8, 1, 1},  // the tools allow one
        {8, 8, 1, 4},  {4, 8, 1, 4},  {2, 8, 1, 2}, {8, 8, 2, 4}, {8, 8, 3, 2}, {8, 8, 4, 2},
        {8, 8, 8, 1},  {8, 8, 16, 1}, // more restores than cores: still one each
        {8, 16, 1, 8}, {8, 4, 1, 2},  {8, 3, 1, 2}, // one restore: half the cores
        {8, 2, 1, 2},  {8, 2, 2, 1},  {8, 1, 1, 1}, {8, 0, 1, 1}, {64, 128, 1, 64},
    };
    for (const Caso& c : cases) {
        const int w = TvnxTrabajadoresRestauracion::PorRestauracion(c.maximo, c.nucleos, c.aLaVez);
        EXPECT_EQ(w, c.esperado) << c.maximo << " " << c.nucleos << " " << c.aLaVez;
        EXPECT_LE(w * c.aLaVez, std::max(c.nucleos, c.aLaVez));
    }
}

TEST(TrabajadoresRestauracion, PreCheckWarnsOnlyWhenTheFolderAllowsOneWorker)
{
    FirebirdWorkingFolder f;
    const QString carpeta = q(f.working() + "/Firebird5");
    const std::string conf = f.working() + "/Firebird5/firebird.conf";
    EXPECT_TRUE(TvnxTrabajadoresRestauracion::AvisoUnSoloTrabajador(carpeta).contains("MaxParallelWorkers"));
    EXPECT_TRUE(TvnxTrabajadoresRestauracion::AvisoUnSoloTrabajador(carpeta).contains(q(conf)));
    std::ofstream(conf) << "#MaxParallelWorkers = 1\n";
    EXPECT_FALSE(TvnxTrabajadoresRestauracion::AvisoUnSoloTrabajador(carpeta).isEmpty());
    std::ofstream(conf) << "MaxParallelWorkers = 2\n";
    EXPECT_EQ(TvnxTrabajadoresRestauracion::AvisoUnSoloTrabajador(carpeta), QString());
}

#ifdef _WIN32
TEST(TrabajadoresRestauracion, CoresAreThoseThisProcessMayRunOn)
{
    // Started narrowed to one processor (start /affinity 1) on a machine of
    // many, the run shares out that one. Windows keeps the mask per process.
    DWORD_PTR proceso = 0, sistema = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &proceso, &sistema));
    EXPECT_EQ(TvnxTrabajadoresRestauracion::NucleosDelEquipo(), std::popcount(static_cast<std::uint64_t>(proceso)));
    const DWORD_PTR primero = proceso & (~proceso + 1);
    ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), primero));
    const int nucleos = TvnxTrabajadoresRestauracion::NucleosDelEquipo();
    ::SetProcessAffinityMask(::GetCurrentProcess(), proceso);
    EXPECT_EQ(nucleos, 1);
}
#else
TEST(TrabajadoresRestauracion, CoresAreThoseThisProcessMayRunOn)
{
    // Started narrowed to one processor (taskset -c N) on a machine of many,
    // the run shares out that one. The thread below begins as such a program.
    constexpr int maximo = 8192; // room for every processor a Linux kernel can have
    const std::size_t bytes = CPU_ALLOC_SIZE(maximo);
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> mascara(CPU_ALLOC(maximo), [](cpu_set_t* m) { CPU_FREE(m); });
    CPU_ZERO_S(bytes, mascara.get());
    ASSERT_EQ(::sched_getaffinity(0, bytes, mascara.get()), 0);
    EXPECT_EQ(TvnxTrabajadoresRestauracion::NucleosDelEquipo(), CPU_COUNT_S(bytes, mascara.get()));
    int primero = 0;
    while (!CPU_ISSET_S(primero, bytes, mascara.get()))
        ++primero;
    CPU_ZERO_S(bytes, mascara.get());
    CPU_SET_S(primero, bytes, mascara.get());
    int nucleos = -1;
    std::thread([&] {
        if (::sched_setaffinity(0, bytes, mascara.get()) == 0)
            nucleos = TvnxTrabajadoresRestauracion::NucleosDelEquipo();
    }).join();
    EXPECT_EQ(nucleos, 1);
}
#endif

namespace {

// The "-par" value of every Firebird 5.0 restore so far, by target file
// name; 0 when the restore asked for no workers.
std::map<std::string, int> restoreWorkers(const FirebirdWorkingFolder& f)
{
    std::map<std::string, int> out;
    for (const ToolCall& call : f.toolCalls()) {
        if (call.tool != f.toolPath("Firebird5", "gbak"))
            continue;
        const auto par = std::find(call.args.begin(), call.args.end(), "-par");
        const int workers = par == call.args.end() ? 0 : std::stoi(*(par + 1));
        out[std::filesystem::path(call.args.back()).filename().string() +
            (call.args.back().find("/System/") != std::string::npos ? " (System)" : "")] = workers;
    }
    return out;
}

} // namespace

TEST(TrabajadoresRestauracion, RestoreAsksForWorkersOnlyWhenTheToolsAllowThem)
{
    ConversionFolder f;
    f.createConfig({"Alfa", "Beta"});
    f.createCompany("Alfa");
    f.createCompany("Beta");
    const std::string conf = f.working() + "/Firebird5/firebird.conf";
    acceptRestoreWorkers(f);

    const auto convertir = [&](const QString& empresa, int nucleos) {
        TvnxFirebirdProcMigracion proc;
        RecordingCaller host;
        TvnxMemTable table;
        TvnxTablaEmpresas::Definir(table);
        TvnxDatosConversion datos = f.datosConversion();
        datos.Nucleos = nucleos;
        TvnxConversionRun run(proc, host, table, datos);
        ASSERT_TRUE(run.CargarEmpresas());
        TvnxTablaEmpresas::Seleccionar(table, {empresa});
        EXPECT_EQ(run.EjecutarConversion(), TvnxResultadoConversion::Terminada) << host.logs.join('\n').toStdString();
        EXPECT_EQ(run.Fallidas(), 0);
    };

    // Allowed up to 6, eight cores: each restore, one at a time, gets half of them.
    std::ofstream(conf) << "# raised for the conversion\nMaxParallelWorkers = 6\n";
    convertir(QStringLiteral("Alfa"), 8);
    EXPECT_EQ(restoreWorkers(f), (std::map<std::string, int>{{"Config.fdb (System)", 4}, {"Alfa.fdb", 4}}));

    // The file as shipped (setting commented out): no "-par" at all.
    std::ofstream(conf) << "#MaxParallelWorkers = 6\n";
    convertir(QStringLiteral("Beta"), 4);
    EXPECT_EQ(restoreWorkers(f)["Beta.fdb"], 0);
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Beta.fdb")), std::make_pair(13, 1));
}

TEST(EmpresasALaVez, CommandLineDefaultIsOnePerTwoCoresFromTwoUpToEight)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {8, 4}, {15, 7},
                                         {16, 8}, {64, 8}};
    for (const auto& [nucleos, esperado] : cases)
        EXPECT_EQ(EmpresasALaVezPredeterminado(nucleos), esperado) << nucleos;
}

// Backups side by side pay off on this server up to one per two cores, and
// two at a time already on two cores; never more of them than restores.
TEST(EmpresasALaVez, BackupsAtATimeFollowTheCoresAndNeverOutnumberTheRestores)
{
    struct Caso {
        int nucleos, empresas, esperado;
    };
    const Caso cases[] = {{1, 1, 1}, {1, 4, 1}, {2, 2, 2}, {2, 1, 1}, {4, 2, 2}, {4, 8, 2}, {8, 4, 4},
                          {8, 2, 2}, {16, 16, 8}, {64, 64, 8}, {0, 0, 1}};
    for (const Caso& c : cases)
        EXPECT_EQ(RespaldosALaVezPredeterminado(c.nucleos, c.empresas), c.esperado)
            << c.nucleos << " núcleos, " << c.empresas << " empresas";
}
