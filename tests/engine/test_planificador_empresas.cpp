// The order in which companies run side by side, with steps that stand in
// for a company's conversion (a backup, RespaldoTerminado, then the rest):
// no tool runs, so what is checked is the schedule alone (when each company
// starts and restores, in which order its lines and outcome come out, what an
// error or a cancel does).
#include "PlanificadorEmpresas.h"
#include "RecordingCaller.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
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
    // The backups' pace and the clock the scheduler measures them by; unset:
    // the number of backups Ejecutar is given, and the machine's clock.
    std::optional<TvnxRitmoRespaldos> ritmo;
    std::function<double()> reloj;

    void Ejecutar(int aLaVez, int respaldos, qsizetype cuantas, const TPasoFalso& paso)
    {
        TvnxPlanificadorEmpresas planificador(aLaVez, ritmo.value_or(TvnxRitmoRespaldos::Fijo(respaldos)));
        if (reloj) {
            planificador.Reloj = reloj;
            // The clock moves once a round: rounds need not wait for the machine's.
            planificador.Vuelta = std::chrono::milliseconds(1);
        }
        planificador.Ejecutar(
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

// Until the run asks a company to stop; a minute at most (a fault, never a slow machine).
void EsperarCancelacion(IvnxFirebirdProcCaller& ACaller)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ACaller.GetCancelar() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

QString Senal(const char* AQue, qsizetype AIndice) { return QStringLiteral("%1 %2").arg(QLatin1String(AQue)).arg(AIndice); }

} // namespace

// The last company ends first and the first one last: lines, reports and
// outcomes still come out in the list's order, each company's together.
TEST(PlanificadorEmpresas, LinesAndOutcomesComeInTheListsOrderWhicheverEndsFirst)
{
    Senales s;
    Planificacion p;
    p.Ejecutar(3, 1, 3, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        c.RespaldoTerminado();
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

// Never more restores at once than asked for: with two at a time the third
// restores only once one of the first two has ended.
TEST(PlanificadorEmpresas, RunsNoMoreRestoresAtOnceThanAsked)
{
    Senales s;
    std::mutex m;
    int ahora = 0, maximo = 0;
    Planificacion p;
    p.Ejecutar(2, 1, 5, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        c.RespaldoTerminado();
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

// An error that ends the run: no company starts after it, the ones under
// way end and are written (one restoring, one waiting for its turn), and the
// first error comes back to the caller.
TEST(PlanificadorEmpresas, AnErrorStartsNoFurtherCompanyAndComesBackAfterTheRunningOnes)
{
    Senales s;
    Planificacion p;
    EXPECT_THROW(p.Ejecutar(2, 1, 4,
                            [&](qsizetype i, IvnxFirebirdProcCaller& c) {
                                s.Dar(Senal("respaldada", i));
                                c.RespaldoTerminado();
                                if (i == 0) {
                                    // Company 1 restores and company 2 waits for its turn when company 0 fails.
                                    if (!s.Esperar(Senal("en curso", 1)) || !s.Esperar(Senal("respaldada", 2)))
                                        throw std::logic_error("sin señal");
                                    throw std::runtime_error("error de la empresa 0\n\rsegunda línea");
                                }
                                s.Dar(Senal("en curso", i));
                                // Runs until the run stops it, as a tool run does.
                                EsperarCancelacion(c);
                                c.Log(QStringLiteral("detenida %1").arg(i));
                                return TvnxResultadoEmpresa{false, QStringLiteral("cancelada")};
                            }),
                 std::runtime_error);
    EXPECT_EQ(p.iniciadas, (QList<qsizetype>{0, 1, 2}));
    ASSERT_EQ(p.resultados.size(), 3);
    EXPECT_TRUE(p.resultados[0].Error);
    EXPECT_EQ(p.resultados[1], (Resultado{1, false, "cancelada", false}));
    EXPECT_EQ(p.resultados[2], (Resultado{2, false, "cancelada", false}));
    EXPECT_EQ(p.host.logs, QStringList({"detenida 1", "detenida 2"}));
}

// A cancel from the host: the running companies see it, none starts after it.
TEST(PlanificadorEmpresas, ACancelFromTheHostStopsTheRunningCompaniesAndStartsNoOther)
{
    Senales s;
    Planificacion p;
    p.host.onProcessMessages = [&] {
        if (s.Dada(Senal("en curso", 0)) && s.Dada(Senal("en curso", 1)) && s.Dada(Senal("respaldada", 2)))
            p.host.cancelar = true;
    };
    p.Ejecutar(2, 1, 4, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        s.Dar(Senal("respaldada", i));
        c.RespaldoTerminado();
        s.Dar(Senal("en curso", i));
        EsperarCancelacion(c);
        return TvnxResultadoEmpresa{false, QStringLiteral("cancelada")};
    });
    EXPECT_EQ(p.iniciadas, (QList<qsizetype>{0, 1, 2}));
    EXPECT_EQ(p.resultados, (QList<Resultado>{{0, false, "cancelada", false},
                                              {1, false, "cancelada", false},
                                              {2, false, "cancelada", false}}));
}

// Paced at the number of backups asked for, whatever that number is: that
// many companies back up together (each holds its backup until all of them
// are backing up) and, while they do, the scheduler starts no further one,
// however many companies may restore at once.
TEST(PlanificadorEmpresas, RunsAsManyBackupsAtOnceAsAskedAndNoMore)
{
    for (const int respaldos : {1, 2, 3}) {
        SCOPED_TRACE(respaldos);
        Senales s;
        Planificacion p;
        // Started while the first ones were all backing up, once the host has
        // gone round its loop twice since (it starts companies before it
        // processes events).
        qsizetype iniciadasDurante = -1;
        int vueltas = 0;
        p.host.onProcessMessages = [&] {
            for (int j = 0; j < respaldos; ++j)
                if (!s.Dada(Senal("respaldo", j)))
                    return;
            if (++vueltas == 2) {
                iniciadasDurante = p.iniciadas.size();
                s.Dar(QStringLiteral("visto"));
            }
        };
        p.Ejecutar(4, respaldos, 6, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
            if (i < respaldos) {
                s.Dar(Senal("respaldo", i));
                for (int j = 0; j < respaldos; ++j)
                    if (!s.Esperar(Senal("respaldo", j)))
                        return TvnxResultadoEmpresa{false, QStringLiteral("sin respaldo %1 a la vez").arg(j)};
                if (!s.Esperar(QStringLiteral("visto")))
                    return TvnxResultadoEmpresa{false, QStringLiteral("sin vueltas del anfitrión")};
            }
            c.RespaldoTerminado();
            return TvnxResultadoEmpresa{true, QString()};
        });
        EXPECT_EQ(iniciadasDurante, respaldos);
        EXPECT_EQ(p.resultados.size(), 6);
        for (const Resultado& r : p.resultados)
            EXPECT_TRUE(r.Convertida) << r.Indice << ": " << r.Motivo.toStdString();
    }
}

// The server is never left idle while companies remain: with two restores
// at a time, the third company's backup starts while the first two still
// restore (each of them waits for it), and the fourth's while the third
// restores.
TEST(PlanificadorEmpresas, TheNextBackupStartsWhileEarlierCompaniesRestore)
{
    Senales s;
    Planificacion p;
    p.Ejecutar(2, 1, 4, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        s.Dar(Senal("respaldo", i));
        c.RespaldoTerminado();
        const qsizetype espera = i < 2 ? 2 : i + 1;
        if (espera < 4 && !s.Esperar(Senal("respaldo", espera)))
            return TvnxResultadoEmpresa{false, QStringLiteral("sin respaldo %1 a la vez").arg(espera)};
        c.Log(QStringLiteral("restaurada %1").arg(i));
        return TvnxResultadoEmpresa{true, QString()};
    });
    EXPECT_EQ(p.resultados, (QList<Resultado>{{0, true, "", false}, {1, true, "", false}, {2, true, "", false},
                                              {3, true, "", false}}));
    EXPECT_EQ(p.host.logs, QStringList({"restaurada 0", "restaurada 1", "restaurada 2", "restaurada 3"}));
}

// One restore at a time (as the command line's --paralelo 1 asks): each
// company's restore waits until the next company has backed up, which only
// a backup started while an earlier company restores allows, and no two
// companies ever restore at the same time.
TEST(PlanificadorEmpresas, OneAtATimeTheNextCompanyBacksUpWhileThePreviousOneRestores)
{
    constexpr qsizetype kCuantas = 4;
    Senales s;
    std::mutex m;
    int restaurando = 0, maximo = 0;
    Planificacion p;
    p.Ejecutar(1, 1, kCuantas, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        s.Dar(Senal("respaldo", i));
        c.RespaldoTerminado();
        {
            const std::lock_guard<std::mutex> bloqueo(m);
            maximo = std::max(maximo, ++restaurando);
        }
        const bool siguiente = i + 1 == kCuantas || s.Esperar(Senal("respaldo", i + 1));
        c.Log(QStringLiteral("restaurada %1").arg(i));
        {
            const std::lock_guard<std::mutex> bloqueo(m);
            --restaurando;
        }
        return siguiente ? TvnxResultadoEmpresa{true, QString()}
                         : TvnxResultadoEmpresa{false, QStringLiteral("sin el respaldo de la siguiente")};
    });
    EXPECT_EQ(p.resultados, (QList<Resultado>{{0, true, "", false}, {1, true, "", false}, {2, true, "", false},
                                              {3, true, "", false}}));
    EXPECT_EQ(p.host.logs, QStringList({"restaurada 0", "restaurada 1", "restaurada 2", "restaurada 3"}));
    EXPECT_EQ(maximo, 1);
}

// A company whose restore wrote its new file checks and swaps it without
// holding the restore turn: with one restore at a time, each company's
// checks go on only once the next company is restoring, and still no two
// companies restore at the same time.
TEST(PlanificadorEmpresas, TheNextRestoreStartsWhileThePreviousCompanyChecksItsNewFile)
{
    constexpr qsizetype kCuantas = 3;
    Senales s;
    std::mutex m;
    int restaurando = 0, maximo = 0;
    Planificacion p;
    p.Ejecutar(1, 1, kCuantas, [&](qsizetype i, IvnxFirebirdProcCaller& c) {
        c.RespaldoTerminado();
        {
            const std::lock_guard<std::mutex> bloqueo(m);
            maximo = std::max(maximo, ++restaurando);
        }
        s.Dar(Senal("restaurando", i));
        {
            const std::lock_guard<std::mutex> bloqueo(m);
            --restaurando;
        }
        c.RestauracionTerminada();
        const bool siguiente = i + 1 == kCuantas || s.Esperar(Senal("restaurando", i + 1));
        c.Log(QStringLiteral("comprobada %1").arg(i));
        return siguiente ? TvnxResultadoEmpresa{true, QString()}
                         : TvnxResultadoEmpresa{false, QStringLiteral("sin la restauración de la siguiente")};
    });
    EXPECT_EQ(p.resultados, (QList<Resultado>{{0, true, "", false}, {1, true, "", false}, {2, true, "", false}}));
    EXPECT_EQ(p.host.logs, QStringList({"comprobada 0", "comprobada 1", "comprobada 2"}));
    EXPECT_EQ(maximo, 1);
}

namespace {

// A stand-in for the Firebird 3.0 server's backups: each writes a file of its
// own, and all the running ones together write APorSegundo(n) bytes per
// second when n run, shared out evenly. Its clock moves on a tenth of a
// second each time the host processes events (Avanzar), and stands still
// while a company the scheduler started has not begun its backup or one
// whose file is whole has not said so yet: the scheduler measures the
// stand-in's pace whatever the machine does.
class ServidorRespaldos {
public:
    ServidorRespaldos(std::function<double(int)> APorSegundo, qint64 ATamano)
        : FPorSegundo(std::move(APorSegundo)), FTamano(ATamano)
    {
    }

    // Company i's backup, on its thread, until its file is whole (a minute
    // of the machine's clock at most: a fault, never a slow machine).
    bool Respaldar(qsizetype i, IvnxFirebirdProcCaller& ACaller)
    {
        const QString ruta = FCarpeta.filePath(QStringLiteral("Emp%1.fbk").arg(i));
        ACaller.RespaldoIniciado(ruta);
        {
            std::unique_lock<std::mutex> bloqueo(FMutex);
            JuntoAOtros << static_cast<int>(FEnCurso.size());
            FEnCurso[i] = {ruta, 0};
            ++FIniciados;
            Maximo = std::max(Maximo, static_cast<int>(FEnCurso.size()));
            if (!FEscrito.wait_for(bloqueo, std::chrono::minutes(1), [&] { return !FEnCurso.count(i); }))
                return false;
        }
        ACaller.RespaldoTerminado();
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        --FSinAvisar;
        return true;
    }

    // The host's thread; AIniciadas: the companies the scheduler started.
    void Avanzar(qsizetype AIniciadas)
    {
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        if (AIniciadas > FIniciados || FSinAvisar > 0)
            return;
        FSegundos += 0.1;
        if (FEnCurso.empty())
            return;
        const double parte = FPorSegundo(static_cast<int>(FEnCurso.size())) * 0.1 / static_cast<double>(FEnCurso.size());
        for (auto i = FEnCurso.begin(); i != FEnCurso.end();) {
            i->second.Escritos = std::min(FTamano, i->second.Escritos + static_cast<qint64>(parte));
            QFile archivo(i->second.Ruta);
            if (!archivo.open(QIODevice::ReadWrite) || !archivo.resize(i->second.Escritos))
                ADD_FAILURE() << "no se pudo escribir " << i->second.Ruta.toStdString();
            if (i->second.Escritos < FTamano) {
                ++i;
                continue;
            }
            ++FSinAvisar;
            i = FEnCurso.erase(i);
        }
        FEscrito.notify_all();
    }
    double Segundos()
    {
        const std::lock_guard<std::mutex> bloqueo(FMutex);
        return FSegundos;
    }

    // For each backup in the order they started, how many others ran then.
    QList<int> JuntoAOtros;
    int Maximo = 0;

private:
    struct TRespaldo {
        QString Ruta;
        qint64 Escritos;
    };
    QTemporaryDir FCarpeta;
    std::function<double(int)> FPorSegundo;
    qint64 FTamano;
    std::mutex FMutex;
    std::condition_variable FEscrito;
    std::map<qsizetype, TRespaldo> FEnCurso;
    qsizetype FIniciados = 0;
    int FSinAvisar = 0; // whole, RespaldoTerminado not called yet
    double FSegundos = 0;
};

constexpr double kMB = 1024 * 1024;

std::string Texto(const QList<int>& ANumeros)
{
    QStringList texto;
    for (int n : ANumeros)
        texto << QString::number(n);
    return texto.join(' ').toStdString();
}

} // namespace

// The backups go side by side only while that makes them write faster all
// together. Each server below backs up eight companies of 400 MB, at most
// four at a time; the test counts how many backups the schedule ran at once.
// Where two at once write no faster than one (less, as on companies with a
// blob in every row, or just as fast), the schedule tries two once and then
// runs one at a time; where backups add up it reaches the four the cores
// allow; a pace fixed by hand holds on any server.
TEST(PlanificadorEmpresas, BackupsGoSideBySideOnlyWhileThatMakesThemWriteFaster)
{
    struct Caso {
        const char* servidor;
        std::function<double(int)> porSegundo; // all running backups together, n of them
        TvnxRitmoRespaldos ritmo;
        int maximo;      // most backups at once
        int juntoAOtros; // backups started while another ran; -1: any number
    };
    const auto cae = [](int n) { return (n == 1 ? 100 : n == 2 ? 70 : n == 3 ? 50 : 30) * kMB; };
    const auto igual = [](int) { return 100 * kMB; };
    const auto suma = [](int n) { return n * 100 * kMB; };
    const Caso casos[] = {
        {"slower with more at once", cae, TvnxRitmoRespaldos::Medido(4), 2, 1},
        {"as fast with two as with one", igual, TvnxRitmoRespaldos::Medido(4), 2, 1},
        {"adding up", suma, TvnxRitmoRespaldos::Medido(4), 4, -1},
        {"adding up, one allowed", suma, TvnxRitmoRespaldos::Medido(1), 1, 0},
        {"slower with more at once, three by hand", cae, TvnxRitmoRespaldos::Fijo(3), 3, -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.servidor);
        ServidorRespaldos servidor(c.porSegundo, static_cast<qint64>(400 * kMB));
        Planificacion p;
        p.ritmo = c.ritmo;
        p.reloj = [&] { return servidor.Segundos(); };
        p.host.onProcessMessages = [&] { servidor.Avanzar(p.iniciadas.size()); };
        p.Ejecutar(4, 0, 8, [&](qsizetype i, IvnxFirebirdProcCaller& ACaller) {
            return servidor.Respaldar(i, ACaller)
                       ? TvnxResultadoEmpresa{true, QString(), QString()}
                       : TvnxResultadoEmpresa{false, QStringLiteral("sin respaldo"), QString()};
        });
        EXPECT_EQ(servidor.Maximo, c.maximo) << Texto(servidor.JuntoAOtros);
        if (c.juntoAOtros >= 0) {
            EXPECT_EQ(servidor.JuntoAOtros.size() - servidor.JuntoAOtros.count(0), c.juntoAOtros)
                << Texto(servidor.JuntoAOtros);
        }
        ASSERT_EQ(p.resultados.size(), 8);
        for (const Resultado& r : p.resultados)
            EXPECT_TRUE(r.Convertida) << r.Indice << ": " << r.Motivo.toStdString();
    }
}
