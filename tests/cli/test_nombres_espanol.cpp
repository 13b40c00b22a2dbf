// Spanish names end to end through quillmast-cli: a data folder and a working
// folder with "ñ" and accents, companies named so in a Config of every
// character set the suite uses, the data folder given without a server (the
// program must reach the files through the running server, as the backups
// do), and the program started under the "C" locale of a service.
#include "ConversionTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct Result {
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

// The program with the data folder alone (no --servidor) and `extra`, in a
// plain "C" locale.
Result RunCli(const ConversionFolder& f, const std::vector<std::string>& extra)
{
    qm::platform::ProcessSpec s;
    s.program = qm::platform::findInPath("sh");
    s.args = {"-c", "exec \"$0\" \"$@\" 2>\"$QM_ERRORS\"", QUILLMAST_CLI_PATH, "--datos", f.dataFolder()};
    s.args.insert(s.args.end(), extra.begin(), extra.end());
    s.workingDirectory = f.working();
    s.outputFile = f.root() + "/cli-output.txt";
    s.removedEnvironment = {"LC_*", "LANG", "LANGUAGE"};
    s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()},
                          {"LANG", "C"},
                          {"LC_ALL", "C"},
                          {"QM_ERRORS", f.root() + "/cli-errors.txt"}};
    Result r;
    r.exitCode = qm::platform::runHidden(s);
    r.output = ConversionFolder::readFile(s.outputFile);
    r.errors = ConversionFolder::readFile(f.root() + "/cli-errors.txt");
    return r;
}

QStringList Strings(const QJsonValue& array)
{
    QStringList list;
    for (const auto& v : array.toArray())
        list << v.toString();
    return list;
}

} // namespace

TEST(QuillmastCli, SpanishNamesConvertFromEveryCharacterSetWithoutAServerName)
{
    struct Case {
        const char* charset;
        std::vector<std::string> stored; // as createConfigIn takes them
    };
    // A Config without a character set holds whatever its writer used: the
    // suite's own programs ISO 8859-1, other tools UTF-8.
    const Case cases[] = {
        {"ISO8859_1", {"PEÑA", "CAFÉ Y MÁS"}},
        {"WIN1252", {"PEÑA", "CAFÉ Y MÁS"}},
        {"UTF8", {"PEÑA", "CAFÉ Y MÁS"}},
        {"NONE", {"PEÑA", "utf8:CAFÉ Y MÁS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        ConversionFolder f(spanishFolderNames());
        f.createConfigIn(c.charset, c.stored);
        f.createCompany("PEÑA");
        f.createCompany("CAFÉ Y MÁS");

        const Result listed = RunCli(f, {"--listar"});
        EXPECT_EQ(listed.exitCode, 0) << listed.output << listed.errors;
        EXPECT_NE(listed.output.find("Empresas pendientes de convertir:\n  CAFÉ Y MÁS\n  PEÑA\n"), std::string::npos)
            << listed.output << listed.errors;

        const Result run = RunCli(f, {"--formato", "json"});
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        QJsonParseError parseError;
        const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(run.output), &parseError).object();
        ASSERT_EQ(parseError.error, QJsonParseError::NoError) << run.output;
        EXPECT_EQ(Strings(root["listado"].toObject()["pendientes"]),
                  (QStringList{"Config", "CAFÉ Y MÁS", "PEÑA"}));
        QStringList bases;
        for (const auto& b : root["informe"].toObject()["bases"].toArray())
            bases << b.toObject()["nombre"].toString() + "=" + b.toObject()["estado"].toString();
        EXPECT_EQ(bases, (QStringList{"Config=convertida", "CAFÉ Y MÁS=convertida", "PEÑA=convertida"}));
        EXPECT_NE(run.errors.find("Conversión de base de datos PEÑA exitosa.\n"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("Conversión de base de datos CAFÉ Y MÁS exitosa.\n"), std::string::npos)
            << run.errors;
        // The transcript in the working folder's log holds the names as shown.
        const std::string transcript = root["informe"].toObject()["bitacora"].toString().toStdString();
        EXPECT_EQ(transcript.rfind(f.logFolder() + "/", 0), 0u) << transcript;
        EXPECT_EQ(ConversionFolder::readFile(transcript), run.errors);

        for (const char* company : {"PEÑA.fdb", "CAFÉ Y MÁS.fdb"}) {
            EXPECT_EQ(ConversionFolder::odsOf(f.path(company)), std::make_pair(13, 1)) << company;
            EXPECT_EQ(f.readConvertedClients(f.path(company)), ConversionFolder::kDefaultClients) << company;
        }
        EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(13, 1));

        const Result after = RunCli(f, {"--listar"});
        EXPECT_NE(after.output.find("Bases de datos ya convertidas a Firebird 5.0:\n  Config\n  CAFÉ Y MÁS\n  PEÑA\n"),
                  std::string::npos)
            << after.output << after.errors;
    }
}
