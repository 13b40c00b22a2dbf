// What the Firebird 5.0 tools do with companies they will not take as they
// are: the restore and the structure check fail with 5.0's own lines, and a
// restore that loses a legacy UDF succeeds but leaves a table unreadable.
#include "EngineTestSupport.h"
#include "Firebird5Refusals.h"
#include "TextosCorrida.h"
#include "ToolCommand.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Server address as "host/port" from the test environment, in the form the backup step takes as
// its last argument.
QString servidor() { return q(testenv::fbHost() + "/" + testenv::fbPort()); }

// Reads the one log in the folder's log folder whose name matches the pattern; zero or several
// matches throw, so a run that wrote no log, or more than one, fails the test instead of reading
// the wrong file.
std::string onlyLog(const FirebirdWorkingFolder& folder, const QString& pattern)
{
    const QStringList logs = filesIn(folder.logFolder(), pattern);
    if (logs.size() != 1)
        throw std::runtime_error("expected one log matching " + pattern.toStdString());
    return FirebirdWorkingFolder::readFile(folder.logFolder() + "/" + logs[0].toStdString());
}

} // namespace

// Each case builds a database that Firebird 5.0 refuses and backs it up. The 5.0 restore must then
// throw TvnxExceptionGbak and leave the case's lines in its log. The structure check must also
// throw, with the case's script line in its own log and an error text that names that log.
TEST(RechazosFirebird5, RestoreAndStructureCheckFailWithTheLinesOfFirebird5)
{
    // The build field creates the database inside the folder under the given file name and returns
    // its path. In the Indice case the restore log must hold two lines, but the structure check's
    // log only the UDF one.
    struct Case {
        const char* name;
        std::string (*build)(const FirebirdWorkingFolder&, const std::string&);
        std::vector<std::string> restoreLines; // in the restore's log
        std::string scriptLine;                // in the structure check's log
    } cases[] = {
        {"Procedimiento", &Firebird5Refusals::invalidProcedure, {Firebird5Refusals::kProcedureMismatch},
         Firebird5Refusals::kProcedureMismatch},
        {"Indice", &Firebird5Refusals::udfIndex,
         {Firebird5Refusals::kUdfNotDefined, Firebird5Refusals::kIndexNotCommitted}, Firebird5Refusals::kUdfNotDefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps each log pattern from matching files left by the
        // previous case.
        FirebirdWorkingFolder folder;
        folder.createLogFolder();
        const std::string db = c.build(folder, std::string(c.name) + ".fdb");
        const std::string backup = folder.dataPath(std::string(c.name) + ".fbk");
        EngineUnderTest engine;
        RecordingCaller caller;
        // The backup is expected to go through; the refusal comes only from the 5.0 restore and
        // the structure check below.
        engine.RespaldarBD(caller, q(db), q(backup), q(c.name), q(testenv::fbPassword()), servidor());

        // The restore targets a new file, so the source database at db is still there for the
        // structure check.
        EXPECT_THROW(engine.RestaurarBD(caller, q(backup), q(c.name), q(folder.dataPath("nueva.fdb"))),
                     TvnxExceptionGbak);
        const std::string restoreLog = onlyLog(folder, QStringLiteral("*_%1_RESTAURAR.txt").arg(q(c.name)));
        for (const std::string& line : c.restoreLines)
            EXPECT_NE(restoreLog.find(line), std::string::npos) << line << " not in:\n" << restoreLog;

        // The check must throw; getting past it to ADD_FAILURE means it reported no problem.
        try {
            engine.ValidarEstructura(caller, q(db), q(testenv::fbUser()), q(testenv::fbPassword()), q(c.name));
            ADD_FAILURE() << "the structure check passed";
        } catch (const qm::Exception& error) {
            const std::string checkLog = onlyLog(folder, QStringLiteral("*_%1_VALIDAR_ESTRUCTURA.txt").arg(q(c.name)));
            EXPECT_NE(checkLog.find(c.scriptLine), std::string::npos) << checkLog;
            const QStringList logs = filesIn(folder.logFolder(), QStringLiteral("*_%1_VALIDAR_ESTRUCTURA.txt").arg(q(c.name)));
            // The exception text must be FalloValidacionEstructura with the log's file name
            // exactly as filesIn returns it.
            EXPECT_EQ(QString::fromUtf8(error.what()), TvnxTextosCorrida::FalloValidacionEstructura(logs.value(0)));
        }
    }
}

// Unlike the cases above, this restore must not throw: losing the UDF shows up only as a warning
// in its log, and as a failure when the restored table is read.
TEST(RechazosFirebird5, RestoreThatLosesALegacyUdfWarnsAndLeavesTheTableUnreadable)
{
    FirebirdWorkingFolder folder;
    folder.createLogFolder();
    const std::string db = folder.createDatabase("Calculos.fdb");
    const std::string backup = folder.dataPath("Calculos.fbk");
    const std::string target = folder.dataPath("Calculos_nueva.fdb");
    EngineUnderTest engine;
    RecordingCaller caller;
    engine.RespaldarBD(caller, q(db), q(backup), QStringLiteral("Calculos"), q(testenv::fbPassword()), servidor());
    // Runs after the backup and before the restore, with the UDF and the table that the count
    // below reads.
    Firebird5Refusals::restoreLosingUdf(folder, "STRLEN", "CLIENTES");

    EXPECT_NO_THROW(engine.RestaurarBD(caller, q(backup), QStringLiteral("Calculos"), q(target)));
    EXPECT_NE(onlyLog(folder, QStringLiteral("*_Calculos_RESTAURAR.txt")).find(Firebird5Refusals::kUdfWarning),
              std::string::npos);

    // The new file's CLIENTES cannot be read with the Firebird 5.0 isql; the
    // original's still can through the server.
    const std::string script = folder.root() + "/cuenta.sql";
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete before isql reads it.
    std::ofstream(script) << "SELECT COUNT(*) FROM CLIENTES;\n";
    // Runs the given isql hidden with the count script against the database and writes its output
    // to the given file. Returns the exit code together with that file's text.
    const auto contar = [&](const QString& isql, const QString& database, const std::string& output) {
        auto spec = qm::engine::ComandoConteos(isql, q(script), database,
                                               {q(testenv::fbUser()), q(testenv::fbPassword())}, q(output));
        const int codigo = qm::platform::runHidden(spec);
        return std::make_pair(codigo, FirebirdWorkingFolder::readFile(output));
    };
    // The new file read with the Firebird 5.0 isql must exit non-zero and report kUdfNotDefined.
    const auto nueva = contar(q(folder.toolPath("Firebird5", "isql")), q(target), folder.root() + "/nueva.txt");
    EXPECT_NE(nueva.first, 0) << nueva.second;
    EXPECT_NE(nueva.second.find(Firebird5Refusals::kUdfNotDefined), std::string::npos) << nueva.second;
    // The same script on the original, through the server with the 3.0 isql, must exit with 0.
    // This shows the failure above comes from the new file, not from the script.
    const auto original = contar(q(folder.toolPath("Firebird3", "isql")),
                                 q(FirebirdWorkingFolder::serverPath(db)), folder.root() + "/original.txt");
    EXPECT_EQ(original.first, 0) << original.second;
}
