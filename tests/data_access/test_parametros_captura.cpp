// The capture parameters list: escaping, precedence, objects, files.
#include "ParametrosCaptura.h"

#include "Exception.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// GetParamsText ends every entry with this terminator, including the last one.
const QString CRLF = QStringLiteral("\r\n");

// Returns the message of the qm::Exception that action raises, or a fixed text when nothing is
// raised, so the tests can compare exact messages. Exceptions of any other type pass through.
std::string raised(const std::function<void()>& action)
{
    try {
        action();
    } catch (const qm::Exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

} // namespace

TEST(ParametrosCaptura, LineBreaksTravelAsAMarkerAndComeBackAsCrLf)
{
    struct Case { QString stored; QString readBack; };
    // Each case pairs a stored value with what GetParamValue returns. Every \r\n, lone \n and lone
    // \r counts as one break, and each break comes back as \r\n. For example, "a\r\n\nb\r" holds
    // three breaks and reads back as "a\r\n\r\nb\r\n".
    const Case cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\r\n\nb\r"), QStringLiteral("a\r\n\r\nb\r\n")},
        {QStringLiteral("sin saltos"), QStringLiteral("sin saltos")},
    };
    for (const Case& c : cases) {
        TvnxParametrosCaptura p;
        p.SetParamValue(QStringLiteral("V"), c.stored);
        EXPECT_EQ(p.Count(), 1);
        // Apart from its final CRLF the text holds no \n, so each entry stays on one line whatever
        // breaks its value contains.
        EXPECT_FALSE(p.GetParamsText().left(p.GetParamsText().size() - 2).contains(QLatin1Char('\n')));
        EXPECT_EQ(p.GetParamValue(QStringLiteral("V")), c.readBack);
    }
    TvnxParametrosCaptura p;
    p.SetParamValue(QStringLiteral("V"), QStringLiteral("a\r\nb"));
    // Inside the stored text, the break becomes Marcador between "a" and "b".
    EXPECT_EQ(p.GetParamsText(), QStringLiteral("V=a") + TvnxParametrosCaptura::Marcador() + QStringLiteral("b") + CRLF);
    // The marker is the text "vnx" framed by the control characters 30 and 31.
    EXPECT_EQ(TvnxParametrosCaptura::Marcador(), QString(QChar(30)) + QStringLiteral("vnx") + QString(QChar(31)));
}

TEST(ParametrosCaptura, EntriesAreSetReplacedAndDeleted)
{
    TvnxParametrosCaptura p;
    p.SetParamValue(QStringLiteral("CANTIDAD"), QStringLiteral("1"));
    // By default names ignore case, so the second call replaces the first value instead of adding
    // an entry.
    p.SetParamValue(QStringLiteral("cantidad"), QStringLiteral("2"));
    EXPECT_EQ(p.Count(), 1) << "names compare without regard to case";
    EXPECT_EQ(p.GetParamValue(QStringLiteral("CANTIDAD")), QStringLiteral("2"));
    // An empty value keeps the entry. A missing name also reads as empty, so only ParamExists
    // tells the two cases apart.
    p.SetParamValue(QStringLiteral("CANTIDAD"), QString());
    EXPECT_TRUE(p.ParamExists(QStringLiteral("CANTIDAD")));
    EXPECT_EQ(p.GetParamValue(QStringLiteral("CANTIDAD")), QString());
    EXPECT_EQ(p.GetParamValue(QStringLiteral("NO_HAY")), QString());

    // Giving a precedence adds a separate "@Pre:CANTIDAD" line, which takes the count to 2 and
    // sits at index 1.
    p.SetParamValue(QStringLiteral("CANTIDAD"), QStringLiteral("3"), QStringLiteral("P"));
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.GetParamName(1), QStringLiteral("@Pre:CANTIDAD"));
    // DeleteParam removes only the value line, so the precedence line remains as the one entry.
    p.DeleteParam(QStringLiteral("CANTIDAD"));
    EXPECT_FALSE(p.ParamExists(QStringLiteral("CANTIDAD")));
    EXPECT_EQ(p.Count(), 1) << "the precedence line stays";

    // With case sensitivity on, "a" and "A" are distinct entries and are added to the remaining
    // one, giving 3.
    p.SetCaseSensitive(true);
    p.SetParamValue(QStringLiteral("a"), QStringLiteral("1"));
    p.SetParamValue(QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(p.Count(), 3);
}

TEST(ParametrosCaptura, PrecedenceAndTheDefaultItGives)
{
    struct Case { QString value; QString precedence; QString captured; QString expected; };
    // Each case is a stored value, its precedence, a captured value and the expected default. With
    // "P" the stored value wins unless it is empty; anything else, including an empty precedence
    // or "Pxx", behaves as "U", where the captured value wins unless it is empty. For example,
    // "10"/"U"/"" gives "10". A stored "@null" in any letter case yields an empty result.
    const Case cases[] = {
        {QStringLiteral("10"), QStringLiteral("P"), QStringLiteral("7"), QStringLiteral("10")},
        {QStringLiteral("10"), QStringLiteral("U"), QStringLiteral("7"), QStringLiteral("7")},
        {QStringLiteral("10"), QStringLiteral("U"), QString(), QStringLiteral("10")},
        {QString(), QStringLiteral("P"), QStringLiteral("7"), QStringLiteral("7")},
        {QStringLiteral("10"), QString(), QStringLiteral("7"), QStringLiteral("7")},       // default "U"
        {QStringLiteral("10"), QStringLiteral("Pxx"), QStringLiteral("7"), QStringLiteral("7")}, // only exactly "P"
        {QStringLiteral("@null"), QStringLiteral("P"), QStringLiteral("7"), QString()},
        {QStringLiteral("@NuLL"), QStringLiteral("U"), QStringLiteral("7"), QString()},
    };
    for (const Case& c : cases) {
        TvnxParametrosCaptura p;
        p.SetParamValue(QStringLiteral("X"), c.value, c.precedence);
        EXPECT_EQ(p.CalcParamDefault(QStringLiteral("X"), c.captured), c.expected)
            << c.value.toStdString() << "/" << c.precedence.toStdString() << "/" << c.captured.toStdString();
    }

    TvnxParametrosCaptura p;
    p.SetParamValue(QStringLiteral("X"), QStringLiteral("1"));
    // An entry without its own precedence reports the list default, "U" at first. After
    // SetPrecedenciaDefault("P") the same entry reports "P".
    EXPECT_EQ(p.GetParamPrecedencia(QStringLiteral("X")), QStringLiteral("U"));
    p.SetPrecedenciaDefault(QStringLiteral("P"));
    EXPECT_EQ(p.GetParamPrecedencia(QStringLiteral("X")), QStringLiteral("P"));
    // An explicit precedence overrides the default. It can be read by the index of the value line
    // or by the "@Pre:" name.
    p.SetParamPrecedencia(QStringLiteral("X"), QStringLiteral("U"));
    EXPECT_EQ(p.GetParamPrecedencia(0), QStringLiteral("U"));
    EXPECT_EQ(p.GetParamPrecedencia(QStringLiteral("@Pre:X")), QStringLiteral("U"));
}

TEST(ParametrosCaptura, ErrorsCarryTheirTexts)
{
    TvnxParametrosCaptura p;
    p.SetParamValue(QStringLiteral("X"), QStringLiteral("1"));
    // The values "X" and an empty precedence are both rejected with the same message. A parameter
    // that does not exist is reported by its name.
    EXPECT_EQ(raised([&] { p.SetParamPrecedencia(QStringLiteral("X"), QStringLiteral("X")); }),
              "Error en TvnxParametrosCaptura.SetParamPrecedencia, la precedencia es incorrecta.");
    EXPECT_EQ(raised([&] { p.SetParamPrecedencia(QStringLiteral("X"), QString()); }),
              "Error en TvnxParametrosCaptura.SetParamPrecedencia, la precedencia es incorrecta.");
    EXPECT_EQ(raised([&] { p.SetParamPrecedencia(QStringLiteral("FALTA"), QStringLiteral("P")); }),
              "Error en TvnxParametrosCaptura.SetParamPrecedencia, el parámetro FALTA no existe.");
    // With one entry only index 0 is valid, so -1 and 1 are both out of range for every indexed
    // getter.
    for (int bad : {-1, 1}) {
        EXPECT_EQ(raised([&] { p.GetParamName(bad); }), "Error en TvnxParametrosCaptura. Indice fuera de rango.");
        EXPECT_EQ(raised([&] { p.GetParamValue(bad); }), "Error en TvnxParametrosCaptura. Indice fuera de rango.");
        EXPECT_EQ(raised([&] { p.GetParamObject(bad); }), "Error en TvnxParametrosCaptura. Indice fuera de rango.");
    }
}

TEST(ParametrosCaptura, ObjectsAreFreedOnlyWhenAsked)
{
    TvnxParametrosCaptura p;
    // A QPointer becomes null when its object is deleted, which lets the test see whether the list
    // freed the object.
    QPointer<QObject> kept = new QObject;
    QPointer<QObject> freed = new QObject;
    p.SetParamObject(QStringLiteral("NUEVO"), kept);
    EXPECT_TRUE(p.ParamExists(QStringLiteral("NUEVO")));
    EXPECT_EQ(p.GetParamValue(QStringLiteral("NUEVO")), QString());
    // An object entry has an empty value, and a missing name yields nullptr rather than raising.
    EXPECT_EQ(p.GetParamObject(QStringLiteral("NUEVO")), kept.data());
    EXPECT_EQ(p.GetParamObject(QStringLiteral("FALTA")), nullptr);
    // Clear(false) drops the entries but leaves the objects alive.
    p.Clear(false);
    EXPECT_FALSE(kept.isNull());
    p.SetParamObject(QStringLiteral("OTRO"), freed);
    EXPECT_EQ(p.GetParamObject(0), freed.data());
    // Replacing the text deletes the objects the list holds and loads the two lines "A=1" and
    // "B=2".
    p.SetParamsText(QStringLiteral("A=1\r\nB=2\r\n"));
    EXPECT_TRUE(freed.isNull()) << "replacing the text frees the objects";
    EXPECT_EQ(p.Count(), 2);
    // The list did not free kept, so the test deletes it.
    delete kept;
}

TEST(ParametrosCaptura, FilesKeepTheLinesAndTheirEncoding)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("captura.txt"));
    TvnxParametrosCaptura p;
    QString error;
    // Saving an empty list fails with a message and creates no file.
    EXPECT_FALSE(p.SaveToFile(name, error));
    EXPECT_EQ(error, QStringLiteral(
        "No fue posible guardar el archivo, debido a que la lista de parámetros se encuentra vacía"));
    EXPECT_FALSE(QFile::exists(name));

    p.SetParamValue(QStringLiteral("CANTIDAD"), QStringLiteral("1"), QStringLiteral("P"));
    ASSERT_TRUE(p.SaveToFile(name, error));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Without a source encoding, the file is written with no byte-order mark: the value line, then
    // the precedence line, each ending in CRLF.
    EXPECT_EQ(file.readAll(), QByteArray("CANTIDAD=1\r\n@Pre:CANTIDAD=P\r\n"));
    file.close();

    // A UTF-16 file with its byte-order mark is read and written back in UTF-16.
    const QString utf16Name = dir.filePath(QStringLiteral("utf16.txt"));
    {
        QFile out(utf16Name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QString text = QStringLiteral("DESCRIPCIÓN=Año\r\n");
        // Writes the FF FE mark and then the raw UTF-16 code units, one two-byte unit per
        // character.
        out.write("\xFF\xFE", 2);
        out.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    TvnxParametrosCaptura loaded;
    ASSERT_TRUE(loaded.LoadFromFile(utf16Name));
    // The lower-case accented name finds "DESCRIPCIÓN", so case folding also covers non-ASCII
    // letters.
    EXPECT_EQ(loaded.GetParamValue(QStringLiteral("descripción")), QStringLiteral("Año"));
    loaded.SetParamValue(QStringLiteral("OTRA"), QStringLiteral("ñ"));
    ASSERT_TRUE(loaded.SaveToFile(utf16Name, error));
    QFile back(utf16Name);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // The rewritten file starts with the same mark and two-byte units, so the encoding found at
    // load is kept on save.
    EXPECT_TRUE(back.readAll().startsWith(QByteArray("\xFF\xFE" "D\0E\0", 6)));
    TvnxParametrosCaptura again;
    again.LoadFromFile(utf16Name);
    EXPECT_EQ(again.GetParamValue(QStringLiteral("OTRA")), QStringLiteral("ñ"));
    EXPECT_EQ(again.Count(), 2);

    // A missing file raises instead of returning false.
    EXPECT_THROW(again.LoadFromFile(dir.filePath(QStringLiteral("no_existe.txt"))), qm::Exception);
}
