// Shutdown and online through the test server's services API.
#include "DAService.h"
#include "DATestSupport.h"

#include <gtest/gtest.h>

using namespace datest;

namespace {

// The services manager on the test server is addressed by the usual server prefix followed by
// "service_mgr".
QString Server() { return serverPrefix() + QStringLiteral("service_mgr"); }

// Attaches with the test-environment credentials and returns the same service, so calls can be
// chained.
TvnxDAService& Attached(TvnxDAService& service)
{
    service.Attach(Server(), QString::fromStdString(testenv::fbUser()), QString::fromStdString(testenv::fbPassword()));
    return service;
}

} // namespace

TEST(TvnxDAService, SingleUserShutdownLetsOneAdministratorInUntilBroughtOnline)
{
    TestDb t;
    TvnxDAService service;
    Attached(service).ShutdownSingleUser(t.Path());

    // In single-user shutdown, the first attachment is let in.
    auto only = t.Attach(); // the one attachment the shutdown allows
    try {
        // A second attachment must fail with a Firebird error whose message mentions the shutdown.
        t.Attach();
        ADD_FAILURE() << "a second attachment was let in";
    } catch (const TvnxDAFirebirdError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("shutdown"))) << error.Message().toStdString();
    }
    // The only attachment is closed before the database is brought back online.
    only->Close();

    service.BringOnline(t.Path());
    auto first = t.Attach();
    auto second = t.Attach();
    EXPECT_TRUE(second->Connected());
    // Online again is harmless.
    service.BringOnline(t.Path());
}

TEST(TvnxDAService, ShutdownFailsAtOnceAndThrowsNobodyOutWhileOthersAreAttached)
{
    TestDb t;
    auto other = t.Attach();
    TvnxDAService service;
    // With another attachment open, the shutdown raises right away instead of waiting, and the
    // existing attachment keeps working.
    EXPECT_THROW(Attached(service).ShutdownSingleUser(t.Path()), TvnxDAFirebirdError);
    EXPECT_TRUE(other->Connected());
    TvnxDAQuery q;
    TvnxDATransaction tr;
    tr.SetDefaultDatabase(other.get());
    q.SetDatabase(other.get());
    q.SetTransaction(&tr);
    tr.StartTransaction();
    q.SQL() << QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    EXPECT_NO_THROW(q.ExecQuery()); // the attachment still works
    q.Close();
    tr.Commit();
    auto another = t.Attach(); // and the database still takes new ones
    EXPECT_TRUE(another->Connected());
}

TEST(TvnxDAService, WrongPasswordAndMissingDatabaseAreReported)
{
    TestDb t;
    TvnxDAService refused;
    EXPECT_THROW(refused.Attach(Server(), QString::fromStdString(testenv::fbUser()), QStringLiteral("no-es")),
                 TvnxDAFirebirdError);
    // A refused attach leaves the service not attached.
    EXPECT_FALSE(refused.Attached());
    TvnxDAService service;
    // Shutting down a path that does not exist raises.
    EXPECT_THROW(Attached(service).ShutdownSingleUser(t.Folder() + QStringLiteral("/no-existe.fdb")),
                 TvnxDAFirebirdError);
}
