// The working folder a front end takes: the one named, else the current
// folder when it holds both tool folders, else the program's own when it
// holds them, else the current one (what is missing is named there).
#include "CarpetaTrabajo.h"

#include "Platform.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CarpetaTrabajo, NamedElseCurrentWithBothToolFoldersElseTheProgramsOwn)
{
    // The temporary root and every folder made under it are removed when the test ends, so the
    // working folder is set back before then at the end.
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QString base = raiz.path();
    // ambas and programa hold both tool folders, solo3 only Firebird3, otra and vacia neither;
    // mkpath also makes every missing parent.
    for (const char* carpeta : {"ambas/Firebird3", "ambas/Firebird5", "solo3/Firebird3", "programa/Firebird3",
                                "programa/Firebird5", "otra", "vacia"})
        ASSERT_TRUE(QDir().mkpath(base + "/" + carpeta));
    // indicada is the named folder (empty when none is named), actual and programa the current and
    // the program's folders, elegida the expected pick; the relative case expects the name
    // resolved against the process's real current folder, not against actual.
    const struct {
        const char* caso;
        QString indicada, actual, programa, elegida;
    } casos[] = {
        {"named", base + "/otra", base + "/ambas", base + "/programa", base + "/otra"},
        {"named relative to the current folder", "../otra", base + "/ambas", base + "/programa",
         QDir::cleanPath(QDir::current().absoluteFilePath("../otra"))},
        {"current holds both", "", base + "/ambas", base + "/programa", base + "/ambas"},
        {"current holds only Firebird3", "", base + "/solo3", base + "/programa", base + "/programa"},
        {"current holds neither", "", base + "/otra", base + "/programa", base + "/programa"},
        {"neither holds them: the current one", "", base + "/solo3", base + "/vacia", base + "/solo3"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TvnxCarpetaTrabajo::Elegir(c.indicada, c.actual, c.programa), c.elegida) << c.caso;
    // True only with both Firebird3 and Firebird5 inside; solo3 lacks Firebird5.
    EXPECT_TRUE(TvnxCarpetaTrabajo::TieneHerramientas(base + "/ambas"));
    EXPECT_FALSE(TvnxCarpetaTrabajo::TieneHerramientas(base + "/solo3"));

    const QString antes = QDir::currentPath();
    // A folder that does not exist is refused and the current folder stays as it was.
    EXPECT_FALSE(TvnxCarpetaTrabajo::Establecer(base + "/no-existe"));
    EXPECT_EQ(QDir::currentPath(), antes);
    EXPECT_TRUE(TvnxCarpetaTrabajo::Establecer(base + "/ambas"));
    EXPECT_EQ(QDir::currentPath(), base + "/ambas");
    // Sets the process's current folder back so later tests do not run inside the temporary root.
    QDir::setCurrent(antes);
}

// The tools, the log folder and the gstat reports, where every front end and
// the engine look for them.
TEST(CarpetaTrabajo, WhatLiesInTheWorkingFolder)
{
    // Takes the path by value so replace works on a copy, turning each slash into the platform's
    // separator so the expected paths match the ones built natively.
    const auto nativa = [](QString ARuta) {
        return ARuta.replace(QLatin1Char('/'), QChar(qm::platform::pathSeparator()));
    };
    const QString w = nativa(QStringLiteral("/w"));
    const struct {
        const char* caso;
        QString ruta, esperada;
    } casos[] = {
        {"Firebird 3.0 tools", TvnxCarpetaTrabajo::Firebird3(w), nativa("/w/Firebird3")},
        {"Firebird 5.0 tools", TvnxCarpetaTrabajo::Firebird5(w), nativa("/w/Firebird5")},
        {"log folder", TvnxCarpetaTrabajo::Log(w), nativa("/w/log")},
        {"log folder of a folder given with its separator", TvnxCarpetaTrabajo::Log(w + nativa("/")), nativa("/w/log")},
        {"the run's gstat report", TvnxCarpetaTrabajo::ReporteGstat(), "tempVer.txt"},
        {"the second company side by side", TvnxCarpetaTrabajo::ReporteGstatEmpresa(2), "tempVer_2.txt"},
        {"slot 3 of a listing", TvnxCarpetaTrabajo::ReporteGstatRanura(3), "tempVer_ranura_3.txt"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.ruta, c.esperada) << c.caso;
}
