// Structure validation: metadata extracted with the Firebird 3.0 isql and
// replayed with the Firebird 5.0 isql (test double) in a throw-away database.
#include "ProcessEnvironment.h"
#include "EngineTestSupport.h"
#include "TextosCorrida.h"

#include <QFile>
#include <filesystem>
#include <sstream>
#include <thread>
#include <fstream>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kInicio = TvnxTextosCorrida::ValidandoEstructura(QStringLiteral("Emp"));

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// The name a fixed temporary folder had: a local user could plant a link there.
std::string plantedName(const FirebirdWorkingFolder& folder)
{
    return folder.tempFolder() + "/VnxTemporalConversion";
}

// What other users must not lose: a folder with a file, linked from the
// fixed name. Returns the folder.
std::string plantLinkToPrivateFolder(const FirebirdWorkingFolder& folder)
{
    const std::string target = folder.root() + "/privada";
    std::filesystem::create_directories(target);
    std::ofstream(target + "/datos.txt") << "no borrar";
    std::filesystem::create_directory_symlink(target, plantedName(folder));
    return target;
}

// The validation's own folders left in the temporary folder.
std::vector<std::string> ownTemporaryFolders(const FirebirdWorkingFolder& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.tempFolder()))
        if (entry.path().filename().string().rfind("VnxTemporalConversion-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

} // namespace

TEST(ValidarEstructura, MetadataReplaysUnderFirebird5)
{
    FirebirdWorkingFolder folder(true);
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Emp.FDB");
    // Output of the extraction run that must not stay in the log.
    folder.replaceTool("Firebird3", "isql", "echo SALIDA-DE-EXTRACCION; exec isql-fb \"$@\"");
    // A link planted under the name the temporary folder once had.
    const std::string privada = plantLinkToPrivateFolder(folder);
    TvnxFirebirdProc engine;
    RecordingCaller caller;

    engine.ValidarEstructura(caller, q(db), q(testenv::fbUser()), q(testenv::fbPassword()), QStringLiteral("Emp"));

    EXPECT_EQ(caller.logs, QStringList{kInicio});
    EXPECT_TRUE(ownTemporaryFolders(folder).empty());
    EXPECT_EQ(FirebirdWorkingFolder::readFile(privada + "/datos.txt"), "no borrar");

    const std::string script = folder.logFolder() + "/Emp_metadata.sql";
    const auto scriptLines = lines(FirebirdWorkingFolder::readFile(script));
    ASSERT_GE(scriptLines.size(), 3u);
    EXPECT_NE(scriptLines[1].find("SET SQL DIALECT 3"), std::string::npos);
    // A folder of its own, new for this run: VnxTemporalConversion- and six random characters.
    const std::string prefix = "CREATE DATABASE '" + plantedName(folder) + "-";
    const std::string suffix = "/vnx_val_emp' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;";
    ASSERT_EQ(scriptLines[2].size(), prefix.size() + 6 + suffix.size()) << scriptLines[2];
    EXPECT_EQ(scriptLines[2].substr(0, prefix.size()), prefix);
    EXPECT_EQ(scriptLines[2].substr(prefix.size() + 6), suffix);
    const std::string all = FirebirdWorkingFolder::readFile(script);
    EXPECT_NE(all.find("CREATE TABLE CLIENTES"), std::string::npos);
    EXPECT_NE(all.find("ALTER PROCEDURE TOTAL_SALDO"), std::string::npos);

    const QStringList logs = filesIn(folder.logFolder(), QStringLiteral("*_Emp_VALIDAR_ESTRUCTURA.txt"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(FirebirdWorkingFolder::readFile(folder.logFolder() + "/" + logs[0].toStdString())
                  .find("SALIDA-DE-EXTRACCION"),
              std::string::npos);

    const auto calls = folder.toolCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tool, folder.toolPath("Firebird3", "isql"));
    EXPECT_EQ(calls[0].args, std::vector<std::string>({"-x", "-a", "-nodbtriggers", "-ch", "ISO8859_1", "-o", script, db}));
    EXPECT_EQ(calls[1].tool, folder.toolPath("Firebird5", "isql"));
    EXPECT_EQ(calls[1].args, std::vector<std::string>({"-i", script, "-ch", "ISO8859_1"}));
    for (const ToolCall& call : calls) {
        EXPECT_EQ(call.iscUser, testenv::fbUser());
        EXPECT_EQ(call.iscPassword, testenv::fbPassword());
        for (const std::string& a : call.args)
            EXPECT_EQ(a.find(testenv::fbPassword()), std::string::npos);
    }
}

TEST(ValidarEstructura, ExtractionFailureNamesTheLogAndRemovesItsTemporaryFolder)
{
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string privada = plantLinkToPrivateFolder(folder);
    TvnxFirebirdProc engine;
    RecordingCaller caller;
    try {
        engine.ValidarEstructura(caller, q(folder.dataPath("Emp.fdb")), q(testenv::fbUser()),
                                 q(testenv::fbPassword()), QStringLiteral("Emp"));
        FAIL() << "no error";
    } catch (const TvnxExceptionGbak&) {
        FAIL() << "a conversion error class";
    } catch (const qm::Exception& e) {
        const QStringList logs = filesIn(folder.logFolder(), QStringLiteral("*_Emp_VALIDAR_ESTRUCTURA.txt"));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(QString::fromStdString(e.message()), TvnxTextosCorrida::FalloExtraccionMetadatos(logs[0]));
        const std::string output = FirebirdWorkingFolder::readFile(folder.logFolder() + "/" + logs[0].toStdString());
        EXPECT_NE(output.find("Emp.fdb"), std::string::npos) << output;
    }
    // Its own folder is gone (no later run could know its name); what the
    // planted link points to is untouched.
    EXPECT_TRUE(ownTemporaryFolders(folder).empty());
    EXPECT_EQ(FirebirdWorkingFolder::readFile(privada + "/datos.txt"), "no borrar");
    EXPECT_TRUE(std::filesystem::is_symlink(plantedName(folder)));
    EXPECT_EQ(folder.toolCalls().size(), 1u);
}

TEST(ValidarEstructura, ReplayFailureNamesTheLogHoldingTheFirebird5Output)
{
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Emp.fdb");
    // The Firebird 5.0 isql cannot create the throw-away database.
    folder.replaceTool("Firebird5", "isql", "echo \"no se pudo crear la base de datos vnx_val_emp\"; exit 1");
    TvnxFirebirdProc engine;
    RecordingCaller caller;
    try {
        engine.ValidarEstructura(caller, q(db), q(testenv::fbUser()), q(testenv::fbPassword()), QStringLiteral("Emp"));
        FAIL() << "no error";
    } catch (const qm::Exception& e) {
        const QStringList logs = filesIn(folder.logFolder(), QStringLiteral("*_Emp_VALIDAR_ESTRUCTURA.txt"));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(QString::fromStdString(e.message()), TvnxTextosCorrida::FalloValidacionEstructura(logs[0]));
        const std::string output = FirebirdWorkingFolder::readFile(folder.logFolder() + "/" + logs[0].toStdString());
        EXPECT_NE(output.find("vnx_val_emp"), std::string::npos) << output;
    }
    EXPECT_EQ(folder.toolCalls().size(), 2u);
    EXPECT_TRUE(ownTemporaryFolders(folder).empty());
}

TEST(ValidarEstructura, TemporaryFolderThatCannotBeCreatedFailsBeforeAnyTool)
{
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Emp.fdb");
    // The system's temporary folder is a file.
    const std::string notAFolder = folder.root() + "/temporal es un archivo";
    std::ofstream(notAFolder) << "x";
    testenv::setVariable("TMPDIR", notAFolder.c_str());
    TvnxFirebirdProc engine;
    RecordingCaller caller;
    try {
        engine.ValidarEstructura(caller, q(db), q(testenv::fbUser()), q(testenv::fbPassword()), QStringLiteral("Emp"));
        FAIL() << "no error";
    } catch (const qm::Exception& e) {
        EXPECT_TRUE(QString::fromStdString(e.message())
                        .startsWith(QStringLiteral("No se pudo crear la carpeta temporal para validar la estructura")))
            << e.what();
    }
    EXPECT_TRUE(folder.toolCalls().empty());
}

TEST(ValidarEstructura, ExtractionThroughTheServerAuthenticatesFromTheEnvironment)
{
    // While the server holds the file, the Firebird 3.0 isql reaches it
    // through the server, which checks the credentials the engine handed over.
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Abierta.fdb");
    qm::platform::Process& holder = folder.holdOpenThroughServer(db, 60);

    TvnxFirebirdProc engine;
    RecordingCaller caller;
    EXPECT_THROW(engine.ValidarEstructura(caller, q(db), q(testenv::fbUser()), QStringLiteral("clave-equivocada"),
                                          QStringLiteral("Abierta")),
                 qm::Exception);
    EXPECT_NO_THROW(engine.ValidarEstructura(caller, q(db), q(testenv::fbUser()), q(testenv::fbPassword()),
                                             QStringLiteral("Abierta")));
    EXPECT_TRUE(holder.running()) << "the server's attachment ended early: the test proved nothing";
    holder.terminate();
}
