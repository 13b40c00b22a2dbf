// Where a data folder keeps its databases and what the migration creates,
// and how the company selection by names marks the company table.
#include "ConversionRun.h"
#include "RutasDatos.h"

#include "MemTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <vector>
#include <gtest/gtest.h>

namespace {

// "a/b/c" with the platform's separator.
QString Nativa(QString ARuta)
{
    // Every '/' becomes the platform separator; where that separator is '/' the path comes back
    // unchanged.
    ARuta.replace(QLatin1Char('/'), QChar(qm::platform::pathSeparator()));
    return ARuta;
}

} // namespace

// With data folder "/d/", Config lives under System and its archived copy under
// ArchivarBDAnterior/System. A company is its name plus ".fdb" straight in the data folder, with
// inner blanks kept as in "Sur 2".
TEST(RutasDatos, DataFolderLayout)
{
    const TvnxRutasDatos rutas(Nativa("/d/"));
    EXPECT_EQ(rutas.Config(), Nativa("/d/System/Config.fdb"));
    EXPECT_EQ(rutas.ConfigArchivada(), Nativa("/d/ArchivarBDAnterior/System/Config.fdb"));
    EXPECT_EQ(rutas.Empresa("Sur 2"), Nativa("/d/Sur 2.fdb"));

    // The security database is backed up as security3_MIGRACION.fbk in Respaldos. It is restored
    // first as security5.fdb.nueva in the work folder, while its final place is
    // BdSeguridad5/security5.fdb.
    const auto seguridad = rutas.RutasBdSeguridad();
    EXPECT_EQ(seguridad.CarpetaRespaldos, Nativa("/d/Respaldos"));
    EXPECT_EQ(seguridad.RutaRespaldo, Nativa("/d/Respaldos/security3_MIGRACION.fbk"));
    EXPECT_EQ(seguridad.CarpetaSalida, Nativa("/d/BdSeguridad5"));
    EXPECT_EQ(seguridad.RutaNueva, Nativa("/d/BdSeguridad5/security5.fdb"));
    EXPECT_EQ(seguridad.RutaRestaurada, Nativa("/d/TrabajoConversion/security5.fdb.nueva"));
    EXPECT_EQ(rutas.CarpetaTrabajoConversion(), Nativa("/d/TrabajoConversion"));
    EXPECT_EQ(rutas.CarpetaTrabajoConversionConfig(), Nativa("/d/TrabajoConversion/System"));
    EXPECT_EQ(rutas.BloqueoConversion(), Nativa("/d/TrabajoConversion/conversion.lck"));
    // Static form: the lock name is derived from any work folder given, not only from the one
    // under a data folder.
    EXPECT_EQ(TvnxRutasDatos::BloqueoCarpetaTrabajo(Nativa("/w")), Nativa("/w/conversion.lck"));
}

// Config keeps a System level under Respaldos and ArchivarBDAnterior, while a company sits
// straight in them. Both share the top backup and archive folders and the one leame.txt.
TEST(RutasDatos, MigrationOfConfigAndOfACompany)
{
    const struct {
        const char* nombre;
        bool esConfig;
        const char* bd;
        const char* nueva;
        const char* respaldos;
        const char* respaldo;
        const char* archivo;
        const char* archivada;
    } casos[] = {
        {"Config", true, "/d/System/Config.fdb", "/d/TrabajoConversion/System/Config.fdb", "/d/Respaldos/System",
         "/d/Respaldos/System/Config_MIGRACION.fbk", "/d/ArchivarBDAnterior/System",
         "/d/ArchivarBDAnterior/System/Config.fdb"},
        {"Sur", false, "/d/Sur.fdb", "/d/TrabajoConversion/Sur.fdb", "/d/Respaldos", "/d/Respaldos/Sur_MIGRACION.fbk",
         "/d/ArchivarBDAnterior", "/d/ArchivarBDAnterior/Sur.fdb"},
    };
    for (const auto& c : casos) {
        const auto r = TvnxRutasDatos(Nativa("/d/")).RutasMigracion(c.nombre, c.esConfig);
        EXPECT_EQ(r.RutaBD, Nativa(c.bd)) << c.nombre;
        EXPECT_EQ(r.RutaNueva, Nativa(c.nueva)) << c.nombre;
        // QFileInfo::path answers with '/', so it is turned back to the platform separator before
        // comparing. For Sur, CarpetaBD is "/d" and CarpetaTrabajo is "/d/TrabajoConversion".
        EXPECT_EQ(r.CarpetaBD, QFileInfo(r.RutaBD).path().replace('/', QChar(qm::platform::pathSeparator()))) << c.nombre;
        EXPECT_EQ(r.CarpetaTrabajo, QFileInfo(r.RutaNueva).path().replace('/', QChar(qm::platform::pathSeparator()))) << c.nombre;
        // The journal is the new path without its last four characters (".fdb") plus ".diario":
        // "/d/TrabajoConversion/Sur.fdb" gives "/d/TrabajoConversion/Sur.diario".
        EXPECT_EQ(r.RutaDiario, r.RutaNueva.chopped(4) + ".diario") << c.nombre;
        EXPECT_EQ(r.CarpetaRespaldos, Nativa("/d/Respaldos")) << c.nombre;
        EXPECT_EQ(r.CarpetaRespaldosBD, Nativa(c.respaldos)) << c.nombre;
        EXPECT_EQ(r.RutaRespaldo, Nativa(c.respaldo)) << c.nombre;
        EXPECT_EQ(r.CarpetaArchivo, Nativa("/d/ArchivarBDAnterior")) << c.nombre;
        EXPECT_EQ(r.CarpetaArchivoBD, Nativa(c.archivo)) << c.nombre;
        EXPECT_EQ(r.RutaArchivada, Nativa(c.archivada)) << c.nombre;
        EXPECT_EQ(r.RutaLeame, Nativa("/d/ArchivarBDAnterior/leame.txt")) << c.nombre;
    }
}

TEST(RutasDatos, DataFolderGetsNativeSeparatorsAndOneTrailingSeparator)
{
    // A trailing separator is added only when missing, so a folder given with one does not end up
    // with two.
    EXPECT_EQ(TvnxRutasDatos::CarpetaDatos("/d/datos"), Nativa("/d/datos/"));
    EXPECT_EQ(TvnxRutasDatos::CarpetaDatos("/d/datos/"), Nativa("/d/datos/"));
}

TEST(RutasDatos, EarlierFilesAreKeptUnderANameNoLiveFileHas)
{
    // Group 1 is the path before the inserted part and group 3 the extension. Between them come
    // "_anterior_" and a stamp of four digits followed by five "-NN" fields, so rejoining groups 1
    // and 3 must give back the original path.
    const QRegularExpression copia(QStringLiteral("^(.*)_anterior_\\d{4}(-\\d\\d){5}(\\.[a-z]+)?$"));
    // "sin extension" has no dot, so group 3 is empty and the stamp goes at the very end.
    for (const char* ruta : {"/d/Respaldos/Sur_MIGRACION.fbk", "/d/ArchivarBDAnterior/Sur.fdb", "/d/x/sin extension"}) {
        const QString anterior = TvnxRutasDatos::CopiaAnterior(Nativa(ruta));
        const auto m = copia.match(anterior);
        ASSERT_TRUE(m.hasMatch()) << anterior.toStdString();
        EXPECT_EQ(m.captured(1) + m.captured(3), Nativa(ruta)) << anterior.toStdString();
    }
    // A second file kept within the same second gets its own name.
    const QRegularExpression segunda(QStringLiteral("^/d/Respaldos/Sur_MIGRACION_anterior_\\d{4}(-\\d\\d){5}_2\\.fbk$"));
    // The count 2 adds "_2" after the stamp and before the extension. The result is turned to '/'
    // so the '/' pattern matches on every platform.
    const QString otra = TvnxRutasDatos::CopiaAnterior(Nativa("/d/Respaldos/Sur_MIGRACION.fbk"), 2);
    EXPECT_TRUE(segunda.match(QDir::fromNativeSeparators(otra)).hasMatch()) << otra.toStdString();
}

// What the recovery and the swap refuse to act through: the first part
// below the data folder that is a link, wherever it lies (the database file
// itself included), or a part before the last that is a file. A part that is
// missing is nothing to fear: what does not exist cannot lead elsewhere.
TEST(RutasDatos, TheFirstLinkOrFileOnTheWayIsNamedAndNothingBelowTheDataFolderEscapesIt)
{
    // Under a temporary root, "datos" is the data folder and "fuera" lies outside it, each with a
    // System subfolder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = QDir::toNativeSeparators(dir.path());
    // Builds an absolute native path under the temporary root from a relative one written with
    // '/'.
    const auto en = [&raiz](const QString& ARelativa) { return raiz + Nativa("/" + ARelativa); };
    ASSERT_TRUE(QDir().mkpath(en("datos/System")) && QDir().mkpath(en("fuera/System")));
    // Opening each QFile for writing creates an empty file, which is closed when f leaves scope.
    for (const char* archivo : {"datos/System/Config.fdb", "datos/Alfa.fdb", "fuera/ajena.fdb", "fuera/System/Config.fdb"}) {
        QFile f(en(archivo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << archivo;
    }
    const TvnxRutasDatos rutas(en("datos/"));
    struct Caso {
        const char* que;
        QString ruta, esperada;
    };
    // An empty expected value means ParteNoSegura found nothing to refuse; otherwise it is the
    // first part of the path to refuse. A path outside the data folder is returned whole.
    std::vector<Caso> casos = {
        {"a file in a folder", en("datos/System/Config.fdb"), QString()},
        {"a file right in the data folder", en("datos/Alfa.fdb"), QString()},
        {"a missing last part", en("datos/System/Nada.fdb"), QString()},
        {"a missing part in the middle", en("datos/Falta/Config.fdb"), QString()},
        {"a file where a folder should be", en("datos/Alfa.fdb/Config.fdb"), en("datos/Alfa.fdb")},
        {"a path outside the data folder", en("fuera/ajena.fdb"), en("fuera/ajena.fdb")},
    };
#ifndef _WIN32 // Windows junctions are the platform layer's tests
    // Makes AEnlace a symbolic link to ADestino; the error_code overload reports failure through
    // its result instead of throwing.
    const auto enlace = [&en](const char* ADestino, const char* AEnlace) {
        std::error_code error;
        std::filesystem::create_symlink(en(ADestino).toStdString(), en(AEnlace).toStdString(), error);
        return !error;
    };
    ASSERT_TRUE(enlace("fuera/ajena.fdb", "datos/Beta.fdb"));
    // fuera/nada.fdb is never created, so Colgante is a link whose target does not exist; it must
    // still be refused.
    ASSERT_TRUE(enlace("fuera/nada.fdb", "datos/Colgante.fdb"));
    ASSERT_TRUE(enlace("fuera/System", "datos/Enlace"));
    ASSERT_TRUE(enlace("fuera/ajena.fdb", "datos/System/Enlazada.fdb"));
    casos.push_back({"a link as the last part", en("datos/Beta.fdb"), en("datos/Beta.fdb")});
    casos.push_back({"a dangling link as the last part", en("datos/Colgante.fdb"), en("datos/Colgante.fdb")});
    casos.push_back({"a link as the last part below a folder", en("datos/System/Enlazada.fdb"),
                     en("datos/System/Enlazada.fdb")});
    casos.push_back({"a link in the middle", en("datos/Enlace/Config.fdb"), en("datos/Enlace")});
    // The link in the middle is named even though the part below it is missing.
    casos.push_back({"a link in the middle to a missing last part", en("datos/Enlace/Nada.fdb"), en("datos/Enlace")});
#endif
    for (const Caso& c : casos)
        EXPECT_EQ(rutas.ParteNoSegura(c.ruta).toStdString(), c.esperada.toStdString()) << c.que;
}

// Only "security3" collides, whatever its letter case. Near names, and names of the conversion's
// own folders such as System or TrabajoConversion, do not.
TEST(RutasDatos, OnlySecurity3CollidesWithTheConversionsOwnFiles)
{
    for (const char* nombre : {"security3", "SECURITY3", "Security3"})
        EXPECT_TRUE(NombreChocaConArchivosDeConversion(nombre)) << nombre;
    for (const char* nombre : {"ACME_ODSNuevo", "security5", "security3x", "System", "TrabajoConversion", "Config"})
        EXPECT_FALSE(NombreChocaConArchivosDeConversion(nombre)) << nombre;
}

TEST(TablaEmpresas, SelectsExactlyTheNamedRowsAndReportsUnknownNames)
{
    TvnxMemTable tabla;
    // Definir gives the table its fields, NOMBRE_CORTO and SELECCIONADO among them; every row
    // starts marked "S".
    TvnxTablaEmpresas::Definir(tabla);
    for (const char* nombre : {"Norte", "Sur", "Este"}) {
        tabla.Append();
        tabla.FieldByName("NOMBRE_CORTO")->SetAsString(nombre);
        tabla.FieldByName("SELECCIONADO")->SetAsString("S");
        tabla.Post();
    }
    // Names as typed: blanks around them and letter case do not count.
    EXPECT_EQ(TvnxTablaEmpresas::Seleccionar(tabla, {"Sur", "Oeste", "sur", " este ", "OESTE"}), (QStringList{"Oeste"}));
    QStringList seleccion;
    for (tabla.First(); !tabla.Eof(); tabla.Next())
        seleccion << tabla.FieldByName("NOMBRE_CORTO")->AsString() + "=" +
                         tabla.FieldByName("SELECCIONADO")->AsString();
    // Norte was "S" and ends "N": rows not named are unmarked, not just the named ones marked.
    EXPECT_EQ(seleccion, (QStringList{"Norte=N", "Sur=S", "Este=S"}));
}
