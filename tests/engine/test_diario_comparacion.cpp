// The journal of a conversion and the comparison of the counts, on their own.
#include "ComparacionDatos.h"
#include "DiarioMigracion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DiarioMigracion, WrittenAndReadBackForBothPhasesAndRefusedWhenIncomplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ruta = dir.filePath(QStringLiteral("Sur 2.diario"));
    TvnxDiarioMigracion d;
    d.Nombre = QStringLiteral("Sur 2");
    d.Original = dir.filePath(QStringLiteral("Sur 2.fdb"));
    d.Tamano = 3000000000LL;
    d.Archivada = dir.filePath(QStringLiteral("ArchivarBDAnterior/Sur 2.fdb"));
    d.Nueva = dir.filePath(QStringLiteral("TrabajoConversion/Sur 2.fdb"));
    d.Respaldo = dir.filePath(QStringLiteral("Respaldos/Sur 2_MIGRACION.fbk"));
    for (const auto fase : {TvnxDiarioMigracion::TFase::Preparacion, TvnxDiarioMigracion::TFase::Intercambio}) {
        d.Fase = fase;
        d.Escribir(ruta);
        const auto leido = TvnxDiarioMigracion::Leer(ruta);
        ASSERT_TRUE(leido.has_value());
        EXPECT_EQ(leido->Nombre, d.Nombre);
        EXPECT_FALSE(leido->EsConfig);
        EXPECT_EQ(leido->Original, d.Original);
        EXPECT_EQ(leido->Tamano, d.Tamano);
        EXPECT_EQ(leido->Archivada, d.Archivada);
        EXPECT_EQ(leido->Nueva, d.Nueva);
        EXPECT_EQ(leido->Respaldo, d.Respaldo);
        EXPECT_EQ(leido->Fase, fase);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Sur 2.diario")}); // no temporary left

    const struct {
        const char* what;
        QByteArray text;
    } broken[] = {
        {"empty", ""},
        {"no header", "nombre=X\n"},
        {"no phase", "diario de conversion 1\nnombre=X\noriginal=/a\ntamano=1\narchivada=/b\nnueva=/c\n"},
        {"unknown phase", "diario de conversion 1\nnombre=X\noriginal=/a\ntamano=1\narchivada=/b\nnueva=/c\nfase=otra\n"},
        {"no size", "diario de conversion 1\nnombre=X\noriginal=/a\narchivada=/b\nnueva=/c\nfase=intercambio\n"},
    };
    for (const auto& b : broken) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b.text);
        f.close();
        EXPECT_FALSE(TvnxDiarioMigracion::Leer(ruta).has_value()) << b.what;
    }
    EXPECT_TRUE(TvnxDiarioMigracion::Eliminar(ruta));
    EXPECT_FALSE(QFile::exists(ruta));
    EXPECT_TRUE(TvnxDiarioMigracion::Eliminar(ruta)); // already gone
    EXPECT_FALSE(TvnxDiarioMigracion::Leer(ruta).has_value());
}

TEST(ComparacionDatos, FirstDifferingTableOrGeneratorIsNamed)
{
    TvnxConteosBD original;
    original.Tablas = {QStringLiteral("CLIENTES"), QStringLiteral("Facturas \"2024\"")};
    original.Filas = {2, 0};
    original.Generadores = {QStringLiteral("GEN_CLIENTES")};
    original.Valores = {-7};
    const QString script = ScriptConteos(original);
    EXPECT_TRUE(script.contains(QStringLiteral("SELECT 'QMT 1 ' || COUNT(*) FROM \"Facturas \"\"2024\"\"\";")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("GEN_ID(\"GEN_CLIENTES\", 0)"))) << script.toStdString();

    const struct {
        const char* output;
        std::optional<QString> difference;
    } cases[] = {
        {"\nQMT 0 2   \n\nQMT 1 0\nQMG 0 -7\n", std::nullopt},
        {"QMT 0 1\nQMT 1 0\nQMG 0 -7\n",
         QStringLiteral("la tabla CLIENTES tiene 2 registros en la base de datos original y 1 en la nueva")},
        {"QMT 0 2\nStatement failed, SQLSTATE = 42S02\nQMG 0 -7\n",
         QStringLiteral("la tabla Facturas \"2024\" tiene 0 registros en la base de datos original y no se pudo leer "
                        "en la nueva")},
        {"QMT 0 2\nQMT 1 0\nQMG 0 5\n",
         QStringLiteral("el generador GEN_CLIENTES vale -7 en la base de datos original y 5 en la nueva")},
        {"QMT 0 2\nQMT 1 0\nQMT 7 9\nQMG 0 -7\n", std::nullopt}, // an index isql cannot have printed is ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrimeraDiferencia(original, LeerSalidaConteos(original, QString::fromUtf8(c.output))), c.difference)
            << c.output;
}
