// The on-disk-structure check with the Firebird 3.0 gstat and the Firebird 5.0
// gstat (test double).
#include "EngineTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One row of the parameterized test: the file to prepare, the flag passed as the last argument of
// EsODSObjetivo, the answer it must give and how many gstat runs the working folder must record.
struct OdsCase {
    const char* what;
    int major, minor;  // 0: leave the Firebird 3.0 header as it is; -1: no file at all
    bool secondAttempt;
    bool expected;
    int gstatRuns;
};

class EsODSObjetivoTest : public ::testing::TestWithParam<OdsCase> {};

// The second and fourth rows use the same ODS 13.1 file: with a second attempt it is the target
// after two runs, without one it is not after a single run. So the true answer here comes only
// from the Firebird 5.0 gstat.
const OdsCase kCases[] = {
    {"Firebird 3.0 file", 0, 0, true, false, 1},
    {"ODS 13.1", 13, 1, true, true, 2},
    {"ODS 13.0 is not the target", 13, 0, true, false, 2},
    {"ODS 13.1 without a second attempt", 13, 1, false, false, 1},
    {"missing file", -1, 0, true, false, 2},
};

} // namespace

TEST_P(EsODSObjetivoTest, ReadsTheHeader)
{
    const OdsCase& c = GetParam();
    FirebirdWorkingFolder folder(/*blanksInPath=*/true);
    // The missing-file case (-1) keeps this path, which is never created.
    std::string db = folder.dataPath("No Existe.fdb");
    if (c.major >= 0) {
        db = folder.createDatabase("Empresa Dos.fdb", "CREATE TABLE T (I INTEGER);");
        // With major 0, the header createDatabase wrote is left unchanged.
        if (c.major > 0)
            FirebirdWorkingFolder::stampOds(db, c.major, c.minor);
    }
    TvnxFirebirdProc engine;
    RecordingCaller caller;

    // EMP2 is the name the engine reports to the caller only when the answer is true, as the next
    // line checks.
    EXPECT_EQ(engine.EsODSObjetivo(caller, q(db), QStringLiteral("EMP2"), c.secondAttempt), c.expected);

    EXPECT_EQ(caller.reported, c.expected ? QStringList{QStringLiteral("EMP2")} : QStringList());
    // No case writes a log line, not even the missing file; the joined lines are printed if one
    // appears.
    EXPECT_TRUE(caller.logs.isEmpty()) << caller.logs.join(u'|').toStdString();
    const auto calls = folder.toolCalls();
    // ASSERT rather than EXPECT, so the calls[0] and calls[1] reads below stay in range when the
    // count is wrong.
    ASSERT_EQ(static_cast<int>(calls.size()), c.gstatRuns);
    EXPECT_EQ(calls[0].tool, folder.toolPath("Firebird3", "gstat"));
    EXPECT_EQ(calls[0].args, std::vector<std::string>({"-h", db}));
    if (c.gstatRuns == 2) {
        EXPECT_EQ(calls[1].tool, folder.toolPath("Firebird5", "gstat"));
    }
    // The last report stays in tempVer.txt of the working folder.
    EXPECT_TRUE(QFile::exists(q(folder.working() + "/tempVer.txt")));
}

// The cases are named by index because their descriptions hold blanks, which test names cannot.
INSTANTIATE_TEST_SUITE_P(Cases, EsODSObjetivoTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(EsODSObjetivo, UnreadableReportIsLoggedAndMeansNotConverted)
{
    FirebirdWorkingFolder folder;
    // A gstat that succeeds but leaves something unreadable where its report should be.
    folder.replaceTool("Firebird3", "gstat", "rm -f tempVer.txt; mkdir tempVer.txt; exit 0");
    TvnxFirebirdProc engine;
    RecordingCaller caller;
    // x.fdb is never created; the false answer comes from the report that cannot be read, logged
    // once with the exact text below.
    EXPECT_FALSE(engine.EsODSObjetivo(caller, q(folder.dataPath("x.fdb")), QStringLiteral("X"), true));
    EXPECT_EQ(caller.logs, QStringList{QStringLiteral("No se pudo procesar la salida de la herramienta de GSTAT.")});
    EXPECT_TRUE(caller.reported.isEmpty());
}

TEST(EsODSObjetivo, ExitCodeAboveOneNeedsNoSecondAttempt)
{
    FirebirdWorkingFolder folder;
    // The report names ODS 13.1, but exit code 2 makes the answer false at once, with no run of
    // the Firebird 5.0 gstat and no log line.
    folder.replaceTool("Firebird3", "gstat", "echo 'ODS version\t\t13.1'; exit 2");
    TvnxFirebirdProc engine;
    RecordingCaller caller;
    EXPECT_FALSE(engine.EsODSObjetivo(caller, q(folder.dataPath("x.fdb")), QStringLiteral("X"), true));
    EXPECT_EQ(folder.toolCalls().size(), 1u);
    EXPECT_TRUE(caller.logs.isEmpty());
}

TEST(EsODSObjetivo, MarkerIsMatchedWithoutRegardToCase)
{
    FirebirdWorkingFolder folder;
    TvnxFirebirdProc engine;
    struct Case {
        const char* report;
        bool expected;
    } cases[] = {
        {"printf '\\tods VERSION\\t\\t13.1\\n'", true},
        {"printf '\\tODS version\\t13.1\\n'", false},
    };
    // The first report differs from a real one only in letter case and still matches. The second
    // has one tab before the version instead of two and does not count as the target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Each replaceTool overwrites the previous fake, so the cases do not see each other's
        // output.
        folder.replaceTool("Firebird3", "gstat", std::string(c.report) + "; exit 0");
        RecordingCaller caller;
        // The file is never created, so the answer rests only on the fake gstat's output.
        EXPECT_EQ(engine.EsODSObjetivo(caller, QStringLiteral("/x.fdb"), QStringLiteral("X"), true), c.expected);
        EXPECT_EQ(caller.reported.size(), c.expected ? 1 : 0);
    }
}
