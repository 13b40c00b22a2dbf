// Plain file rules of the conversion: company names, log lines, the readme
// and the size read before a migration.
#include "ArchivosMigracion.h"
#include "Exception.h"
#include "LineasLog.h"
#include "NombreEmpresa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The table pins down EsNombreCortoValido. Shell characters such as ;, $, & and quotes pass. Empty
// names, dot paths, separators, drive colons, wildcard and control characters, and reserved device
// names alone or with an extension (NUL.txt) fail. Longer names that only begin like a device
// name, such as CONSOLA, COM10 or Nulo, pass.
TEST(NombreEmpresa, OnlyPlainFileNamesAreAccepted)
{
    const struct {
        const char* nombre;
        bool valido;
    } casos[] = {
        {"Norte", true},          {"Empresa 2024", true}, {"ACME_S.A", true},   {"Café", true},
        {"a;b", true},            {"$(x)", true},         {"a&b", true},        {"'q'", true},
        {"", false},              {".", false},           {"..", false},        {"../x", false},
        {"..\\x", false},         {"a/b", false},         {"a\\b", false},      {"/etc/passwd", false},
        {"C:", false},            {"C:x", false},         {"a:b", false},       {"\\\\srv\\share", false},
        {"a*b", false},           {"a?b", false},         {"a\"b", false},      {"a<b", false},
        {"a>b", false},           {"a|b", false},         {"a\nb", false},      {"a\tb", false},
        {"Emp.", true},           {"Emp ", true},        {"CON", false},       {"nul", false},
        {"NUL.txt", false},       {"com1", false},        {"LPT9", false},      {"AUX", false},
        {"CONSOLA", true},        {"COM10", true},        {"Nulo", true},
    };
    // Each name is streamed into its failure so the row that broke shows up in the test output.
    for (const auto& caso : casos)
        EXPECT_EQ(EsNombreCortoValido(QString::fromUtf8(caso.nombre)), caso.valido) << caso.nombre;
    // The message for a rejected name must quote that name in single quotes, shown here with
    // "../x".
    EXPECT_TRUE(MensajeNombreCortoInvalido(QStringLiteral("../x")).contains(QStringLiteral("'../x'")));
}

// Line feed followed by carriage return splits lines, and so does carriage return followed by line
// feed ("uno\r\ndos" gives two lines). An empty string gives an empty list, a lone space stays one
// line, and spaces before a separator are kept, as "x: " shows.
TEST(LineasLog, SplitsAtLineFeedCarriageReturnLikeTheMemo)
{
    EXPECT_EQ(DividirLineasLog(QString()), QStringList());
    EXPECT_EQ(DividirLineasLog(QStringLiteral(" ")), QStringList{QStringLiteral(" ")});
    // A trailing separator adds no empty last item: "a\n\rb\n\r" yields exactly two lines.
    EXPECT_EQ(DividirLineasLog(QStringLiteral("a\n\rb\n\r")), (QStringList{"a", "b"}));
    EXPECT_EQ(DividirLineasLog(QStringLiteral("Algunas. \n\rNo es posible.\n\rCierre.")),
              (QStringList{"Algunas. ", "No es posible.", "Cierre."}));
    EXPECT_EQ(DividirLineasLog(QStringLiteral("uno\r\ndos")), (QStringList{"uno", "dos"}));
    EXPECT_EQ(DividirLineasLog(QStringLiteral("x: \n\r")), QStringList{"x: "});
}

// The file is read as raw bytes, so line endings and character encoding are compared exactly
// rather than as decoded text.
TEST(CrearLeame, WritesTheSixLinesWithCrLfOnceAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("leame.txt"));
    CrearLeame(ruta);
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Written in the ANSI code page, as Notepad of the suite's Windows
    // versions reads a file without a byte order mark: code page 1252 on the
    // test machine's Windows (í, ó, á are one byte each), UTF-8 on POSIX.
#ifdef _WIN32
    const QByteArray esperado =
        "Las bases de datos contenidas en esta carpeta son una copia de las bases de datos\r\n"
        "que se ten\xED" "an originalmente en su directorio de datos antes de ejecutar el proceso\r\n"
        "de migraci\xF3n a Firebird 5.0.\r\n"
        "En caso de que se desee revertir el proceso de conversi\xF3n se pueden tomar estas bases\r\n"
        "de datos y copiarlas al directorio de datos (Ejemplo: c:\\Velantix datos). Al hacer esto se\r\n"
        "podr\xE1 volver a usar su versi\xF3n previa de Velantix.\r\n";
#else
    const QByteArray esperado =
        "Las bases de datos contenidas en esta carpeta son una copia de las bases de datos\r\n"
        "que se ten\xC3\xAD" "an originalmente en su directorio de datos antes de ejecutar el proceso\r\n"
        "de migraci\xC3\xB3n a Firebird 5.0.\r\n"
        "En caso de que se desee revertir el proceso de conversi\xC3\xB3n se pueden tomar estas bases\r\n"
        "de datos y copiarlas al directorio de datos (Ejemplo: c:\\Velantix datos). Al hacer esto se\r\n"
        "podr\xC3\xA1 volver a usar su versi\xC3\xB3n previa de Velantix.\r\n";
#endif
    EXPECT_EQ(bytes, esperado);

    // The readme is overwritten with user text and CrearLeame runs again; that text must survive,
    // so an existing readme is never replaced.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("mi propio texto");
    f.close();
    CrearLeame(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mi propio texto"));
}

TEST(CrearLeame, RaisesWhenTheFileCannotBeWritten)
{
    QTemporaryDir dir;
    // The folder "no-existe" is never created inside the temporary directory, so the write cannot
    // succeed and qm::Exception must be thrown rather than the failure being ignored.
    EXPECT_THROW(CrearLeame(dir.filePath(QStringLiteral("no-existe/leame.txt"))), qm::Exception);
}

TEST(GetTamanoBD, SizeInBytesBeyondThirtyTwoBitsAndMissingFile)
{
    // Where the size warning starts is the migration's concern (MigrarBD tests).
    QTemporaryDir dir;
    // A missing file reports -1, which keeps it apart from an existing empty file, which reports 0
    // just below.
    EXPECT_EQ(GetTamanoBD(dir.filePath(QStringLiteral("falta.fdb"))), -1);
    const QString ruta = dir.filePath(QStringLiteral("grande.fdb"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(GetTamanoBD(ruta), 0);
    // Sparse files: the size is what counts, not the space used.
    for (const std::int64_t tamano : {std::int64_t(2000000001), std::int64_t(5000000000)}) {
        // resize extends the file without writing data. 2000000001 fits in a signed 32-bit int,
        // while 5000000000 is above 4294967295, so it only comes back intact if the size is
        // carried in 64-bit values.
        ASSERT_TRUE(QFile(ruta).resize(tamano));
        EXPECT_EQ(GetTamanoBD(ruta), tamano);
    }
}
