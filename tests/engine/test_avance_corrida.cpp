// What the progress shows: the databases under way with their time, and the run's.
#include "AvanceCorrida.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(AvanceCorrida, NamesEachDatabaseUnderWayWithItsTimeAndTheRunsTotal)
{
    // The clock starts an arbitrary 1000 s past its epoch, so every time below is an offset from
    // t0 and the epoch itself never matters.
    const auto t0 = TvnxAvanceCorrida::Reloj::time_point{} + 1000s;
    TvnxAvanceCorrida avance;
    EXPECT_EQ(avance.Texto(t0), "") << "nothing before the run starts";
    avance.Iniciar(t0);
    EXPECT_EQ(avance.Texto(t0 + 3s), "total 0:03");
    avance.IniciarBD("Config", t0 + 1s);
    // Config started at t0+1s, so at t0+13s it shows 12 seconds while the run total shows 13.
    EXPECT_EQ(avance.Texto(t0 + 13s), "Config 0:12 · total 0:13");
    avance.Terminadas({{"Config", "/d/System/Config.fdb", TvnxEstadoBD::Convertida, "", false, ""}});
    // Side by side: each company under way, in the order they started.
    avance.IniciarBD("Alfa", t0 + 20s);
    avance.IniciarBD("Beta", t0 + 25s);
    EXPECT_EQ(avance.Texto(t0 + 82s), "Alfa 1:02, Beta 0:57 · total 1:22");
    EXPECT_EQ(avance.Nombres(), "Alfa, Beta");
    avance.Terminadas({{"Alfa", "/d/Alfa.fdb", TvnxEstadoBD::Fallida, "x", false, ""}});
    // Once Alfa is done only Beta remains: 3725 - 25 = 3700 s prints as 1:01:40, and the run's
    // 3725 s prints as 1:02:05.
    EXPECT_EQ(avance.Texto(t0 + 3725s), "Beta 1:01:40 · total 1:02:05");
}

TEST(AvanceCorrida, DurationsAsMinutesAndSecondsThenHours)
{
    const struct {
        long long segundos;
        const char* texto;
    } casos[] = {{0, "0:00"}, {9, "0:09"}, {59, "0:59"}, {60, "1:00"}, {3599, "59:59"}, {3600, "1:00:00"},
                 {36061, "10:01:01"}, {-5, "0:00"}};
    for (const auto& c : casos)
        EXPECT_EQ(TvnxAvanceCorrida::Duracion(std::chrono::seconds(c.segundos)), c.texto) << c.segundos;
}
