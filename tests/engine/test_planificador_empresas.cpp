// The order in which companies run side by side, with steps that stand in
// for a company's conversion: no tool runs, so what is checked is the
// schedule alone (when each company starts, in which order its lines and
// outcome come out, what an error or a cancel does).
#include "PlanificadorEmpresas.h"
#include "RecordingCaller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace testsupport;

namespace {

// Lets a test hold a company's step until the test (or another step) allows it.
class Senales {
public:
    void Dar(const QString& ASenal)
    {
        {
            const std::lock_guard<std::mutex> bloqueo(FMutex);
            FDadas << ASenal;
        }
        FCondicion.notify_all();
    }
    // Waits for ASenal; false after a minute (a fault, never a slow machine).
    bool Esperar(const QString& ASenal)
    {
        std::unique_lock<std::mutex> bloqueo(FMutex);
        return FCondicion.wait_for(bloqueo, std::chrono::minutes(1), [&] { return FDadas.contains(ASenal); });
    }
    bool Dada(const QString& ASenal)
    {
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        return FDadas.contains(ASenal);
    }

private:
    std::mutex FMutex;
    std::condition_variable FCondicion;
    QStringList FDadas;
};

struct Resultado {
    qsizetype Indice;
    bool Convertida;
    QString Motivo;
    bool Error;
    bool operator==(const Resultado&) const = default;
};

using TPasoFalso = std::function<TvnxResultadoEmpresa(qsizetype AIndice, IvnxFirebirdProcCaller& ACaller)>;

struct Planificacion {
    RecordingCaller host;
    QList<qsizetype> iniciadas;
    QList<Resultado> resultados;

    void Ejecutar(int aLaVez, qsizetype cuantas, const TPasoFalso& paso)
    {
        TvnxPlanificadorEmpresas(aLaVez).Ejecutar(
            host, cuantas,
            [&](qsizetype i) {
                iniciadas << i;
                TvnxPlanificadorEmpresas::TEmpresa empresa;
                empresa.Motor = std::make_unique<TvnxFirebirdProcMigracion>();
                empresa.Paso = [i, paso](TvnxFirebirdProcMigracion&, IvnxFirebirdProcCaller& c) { return paso(i, c); };
                return empresa;
            },
            [&](qsizetype i, const TvnxResultadoEmpresa& r, std::exception_ptr e) {
                resultados << Resultado{i, r.Convertida, r.Motivo, e != nullptr};
            });
    }
};

QString Senal(const char* AQue, qsizetype AIndice) { return QStringLiteral("%1 %2").arg(QLatin1String(AQue)).arg(AIndice); }

} // namespace

// The last company ends first and the first one last: lines, reports and
// outcomes still come out in the list's order, each company's together.
TEST(PlanificadorEmpresas, LinesAndOutcomesComeInTheListsOrderWhicheverEndsFirst)
{
    Senales s;
    Planificacion p;
    p.Ejecutar(3, 3, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        // Company i ends only once company i + 1 has ended.
        if (i < 2 && !s.Esperar(Senal("fin", i + 1)))
            throw std::runtime_error("sin señal");
        c.Log(QStringLiteral("inicio %1").arg(i));
        c.ReportarBDConvertida(QStringLiteral("bd %1").arg(i));
        c.Log(QStringLiteral("fin %1").arg(i));
        s.Dar(Senal("fin", i));
        return TvnxResultadoEmpresa{i != 1, i == 1 ? QStringLiteral("falló") : QString()};
    });
    EXPECT_EQ(p.host.logs, QStringList({"inicio 0", "fin 0", "inicio 1", "fin 1", "inicio 2", "fin 2"}));
    EXPECT_EQ(p.host.reported, QStringList({"bd 0", "bd 1", "bd 2"}));
    EXPECT_EQ(p.resultados, (QList<Resultado>{{0, true, "", false}, {1, false, "falló", false}, {2, true, "", false}}));
}

// Never more companies at once than asked for: with two at a time the third
// starts only once one of the first two has ended.
TEST(PlanificadorEmpresas, StartsNoMoreCompaniesAtOnceThanAsked)
{
    Senales s;
    std::mutex m;
    int ahora = 0, maximo = 0;
    Planificacion p;
    p.Ejecutar(2, 5, [&](qsizetype i, IvnxFirebirdProcCaller&) {
        {
            const std::lock_guard<std::mutex> bloqueo(m);
            maximo = std::max(maximo, ++ahora);
        }
        // The first two wait for each other: both run at the same time.
        if (i < 2) {
            s.Dar(Senal("en curso", i));
            if (!s.Esperar(Senal("en curso", 1 - i)))
                throw std::runtime_error("sin señal");
        }
        const std::lock_guard<std::mutex> bloqueo(m);
        --ahora;
        return TvnxResultadoEmpresa{true, QString()};
    });
    EXPECT_EQ(maximo, 2);
    EXPECT_EQ(p.iniciadas, (QList<qsizetype>{0, 1, 2, 3, 4}));
    EXPECT_EQ(p.resultados.size(), 5);
}

// An error that ends the run: no company starts after it, the ones running
// end and are written, and the first error comes back to the caller.
TEST(PlanificadorEmpresas, AnErrorStartsNoFurtherCompanyAndComesBackAfterTheRunningOnes)
{
    Senales s;
    Planificacion p;
    EXPECT_THROW(p.Ejecutar(2, 4,
                            [&](qsizetype i, IvnxFirebirdProcCaller& c) {
                                if (i == 0) {
                                    // Company 1 is running when company 0 fails.
                                    if (!s.Esperar(Senal("en curso", 1)))
                                        throw std::logic_error("sin señal");
                                    throw std::runtime_error("error de la empresa 0\n\rsegunda línea");
                                }
                                s.Dar(Senal("en curso", i));
                                // Runs until the run stops it, as a tool run does.
                                while (!c.GetCancelar())
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                c.Log(QStringLiteral("detenida %1").arg(i));
                                return TvnxResultadoEmpresa{false, QStringLiteral("cancelada")};
                            }),
                 std::runtime_error);
    EXPECT_EQ(p.iniciadas, (QList<qsizetype>{0, 1}));
    ASSERT_EQ(p.resultados.size(), 2);
    EXPECT_TRUE(p.resultados[0].Error);
    EXPECT_EQ(p.resultados[1], (Resultado{1, false, "cancelada", false}));
    EXPECT_EQ(p.host.logs, QStringList({"detenida 1"}));
}

// A cancel from the host: the running companies see it, none starts after it.
TEST(PlanificadorEmpresas, ACancelFromTheHostStopsTheRunningCompaniesAndStartsNoOther)
{
    Senales s;
    Planificacion p;
    p.host.onProcessMessages = [&] {
        if (s.Dada(Senal("en curso", 0)) && s.Dada(Senal("en curso", 1)))
            p.host.cancelar = true;
    };
    p.Ejecutar(2, 4, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        s.Dar(Senal("en curso", i));
        while (!c.GetCancelar())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return TvnxResultadoEmpresa{false, QStringLiteral("cancelada")};
    });
    EXPECT_EQ(p.iniciadas, (QList<qsizetype>{0, 1}));
    EXPECT_EQ(p.resultados, (QList<Resultado>{{0, false, "cancelada", false}, {1, false, "cancelada", false}}));
}
