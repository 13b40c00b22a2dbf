// Attachment, information, errors and transactions against the test server.
#include "DATestSupport.h"

#include "DASQL.h"

#include <QFile>
#include <gtest/gtest.h>

using datest::Session;
using datest::TestDb;

namespace {

// Opens the database expecting it to fail and returns the Firebird error code of that failure. It
// returns 0 when Open succeeds; any other exception type propagates to the test. The message is
// filled only when a pointer is given.
qint64 attachError(TvnxDADatabase& db, QString* message = nullptr)
{
    try {
        db.Open();
    } catch (const TvnxDAFirebirdError& e) {
        if (message)
            *message = e.Message();
        // The error's main code must also be among the codes it carries, and a failed open must
        // leave the object detached.
        EXPECT_TRUE(e.HasErrorCode(e.ErrorCode()));
        EXPECT_FALSE(db.Connected());
        return e.ErrorCode();
    }
    return 0;
}

// Runs a single-row select on the given database and transaction and returns its first column as
// text. The query object is destroyed on return.
QString queryValue(TvnxDADatabase& db, TvnxDATransaction& tr, const QString& sql)
{
    TvnxDAQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.SQL() << sql;
    q.ExecQuery();
    return q.Fields(0)->AsString();
}

} // namespace

TEST(DADatabase, NewObjectsCarryTheSuiteDefaults)
{
    TvnxDADatabase db;
    // Defaults of a fresh object, checked without any server: client library name, no login
    // prompt, dialect 3, BCD enabled.
    EXPECT_EQ(db.LibraryName(), QStringLiteral("fbclient.dll"));
    EXPECT_FALSE(db.UseLoginPrompt());
    EXPECT_EQ(db.SQLDialect(), 3);
    EXPECT_TRUE(db.Options().EnableBCD);
    EXPECT_FALSE(db.Options().KeepDesignConnected);
    EXPECT_FALSE(db.Connected());

    TvnxDATransaction tr;
    // A new transaction is read committed by both of its settings, rolls back on timeout and has
    // not started.
    EXPECT_EQ(tr.TPBMode(), tpbReadCommitted);
    EXPECT_EQ(tr.IsolationLevel(), iblReadCommitted);
    EXPECT_EQ(tr.TimeoutAction(), taRollback);
    EXPECT_FALSE(tr.InTransaction());
}

TEST(DATransaction, TPBModeMapsToIsolation)
{
    struct Case { TTPBMode written; TIBCIsolationLevel level; };
    // Each of these three TPB modes sets its matching isolation level and reads back unchanged.
    for (const Case c : {Case{tpbReadCommitted, iblReadCommitted}, Case{tpbRepeatableRead, iblSnapshot},
                         Case{tpbDefault, iblCustom}}) {
        TvnxDATransaction tr;
        tr.SetTPBMode(c.written);
        EXPECT_EQ(tr.IsolationLevel(), c.level);
        EXPECT_EQ(tr.TPBMode(), c.written);
    }
    // These isolation levels have no TPB mode of their own, so setting one reads back as
    // tpbDefault.
    for (const TIBCIsolationLevel other : {iblReadOnlyReadCommitted, iblTableStability, iblReadOnlyTableStability}) {
        TvnxDATransaction tr;
        tr.SetIsolationLevel(other);
        EXPECT_EQ(tr.TPBMode(), tpbDefault);
    }
}

TEST(DATransaction, ParameterLinesBecomeTheParameterBlock)
{
    TvnxDATransaction tr;
    // With tpbDefault the TRParams lines alone make the parameter block; the expected bytes are
    // compared exactly as written.
    tr.SetTPBMode(tpbDefault);
    tr.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version") << QStringLiteral("nowait");
    EXPECT_EQ(tr.BuildTpb(), QByteArray("\x03\x0f\x11\x07", 4));
    // One unknown line makes the whole build throw, even though the earlier lines are valid.
    tr.TRParams() << QStringLiteral("no_such_item");
    EXPECT_THROW(tr.BuildTpb(), TvnxDAError);
}

TEST(DAMainDatabase, PrefersDefaultDatabaseThenTheDatabaseUsingItAsDefault)
{
    TvnxDADatabase a, b;
    TvnxDATransaction tr;
    // With no database linked there is no main database. Next comes a database that names this
    // transaction as its default. An explicit default database then takes precedence over that
    // one.
    EXPECT_EQ(tr.MainDatabase(), nullptr);
    b.SetDefaultTransaction(&tr);
    EXPECT_EQ(tr.MainDatabase(), &b);
    tr.SetDefaultDatabase(&a);
    EXPECT_EQ(tr.MainDatabase(), &a);
}

TEST(DADatabase, AttachReportsVersionsAndUsers)
{
    TestDb testDb;
    Session s(testDb);
    EXPECT_TRUE(s.Db->TestConnected());
    // The test server is expected to be Firebird 3.0 with on-disk structure 12.0. ServerVersion
    // must hold four numbers, which means three dots.
    EXPECT_TRUE(s.Db->FBVersion().contains(QStringLiteral("Firebird 3.0"))) << s.Db->FBVersion().toStdString();
    EXPECT_EQ(s.Db->ServerMajorVersion(), 3);
    EXPECT_EQ(s.Db->ServerMinorVersion(), 0);
    EXPECT_GT(s.Db->ServerBuild(), 0);
    EXPECT_GE(s.Db->ServerRelease(), 0);
    EXPECT_EQ(s.Db->ServerVersion().count(QLatin1Char('.')), 3);
    EXPECT_FALSE(s.Db->ClientVersion().isEmpty());
    EXPECT_EQ(s.Db->ODSMajorVersion(), 12);
    EXPECT_EQ(s.Db->ODSMinorVersion(), 0);
    EXPECT_TRUE(s.Db->UserNames().contains(QString::fromStdString(testenv::fbUser())));
}

TEST(DADatabase, AttachLinesCarryCredentialsRoleAndCharset)
{
    TestDb testDb;
    // The role is created and granted to the test user before the attachment below asks for it by
    // name.
    testDb.Exec({QStringLiteral("CREATE ROLE BXBTPCJ_JRVFRNTC"),
                 QStringLiteral("GRANT BXBTPCJ_JRVFRNTC TO ") + QString::fromStdString(testenv::fbUser())});
    TvnxDADatabase db;
    db.SetDatabase(testDb.Connection());
    db.DBParams() << QStringLiteral("user_name=") + QString::fromStdString(testenv::fbUser())
                  << QStringLiteral("password=") + QString::fromStdString(testenv::fbPassword())
                  << QStringLiteral("sql_role_name=BXBTPCJ_JRVFRNTC");
    // The character set is set before Open so the attachment is made with it. The checks below
    // read it back from the server's monitoring table.
    db.Options().Charset = QStringLiteral("ISO8859_1");
    db.Open();
    TvnxDATransaction tr;
    tr.SetDefaultDatabase(&db);
    EXPECT_EQ(queryValue(db, tr, QStringLiteral(
        "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C "
        "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
              QStringLiteral("ISO8859_1"));
    EXPECT_EQ(queryValue(db, tr, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")),
              QStringLiteral("BXBTPCJ_JRVFRNTC"));
    tr.Commit();

    // An attachment whose parameter lines hold an unknown item fails in Open with TvnxDAError.
    TvnxDADatabase bad;
    bad.DBParams() << QStringLiteral("no_such_item=1");
    EXPECT_THROW(bad.Open(), TvnxDAError);
}

TEST(DADatabase, FirebirdErrorsCarryTheirNumbers)
{
    TestDb testDb;
    const QString user = QString::fromStdString(testenv::fbUser());
    const QString password = QString::fromStdString(testenv::fbPassword());

    // A file of a newer on-disk structure: the header's version word stamped to 13.
    TestDb newer;
    {
        // The QFile lives only in this scope, so it is closed, with the patched bytes written,
        // before any attachment in the loop reads the file.
        QFile file(newer.Path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(18));
        ASSERT_EQ(file.write(QByteArray("\x0D\x80", 2)), 2);
    }

    struct Case { const char* what; QString connection; QString password; qint64 code; };
    const Case cases[] = {
        {"missing file", datest::serverPrefix() + testDb.Folder() + QStringLiteral("/no_existe.fdb"), password,
         335544344},
        {"wrong password", testDb.Connection(), password + QStringLiteral("x"), 335544472},
        {"server down", QString::fromStdString("127.0.0.1/" + testenv::closedPort() + ":") + testDb.Path(), password,
         335544721},
        {"newer on-disk structure", newer.Connection(), password, 335544379},
    };
    // Each case uses a fresh object with its own connection string and password, so no earlier
    // failure carries over.
    for (const Case& c : cases) {
        TvnxDADatabase db;
        db.SetDatabase(c.connection);
        db.SetUsername(user);
        db.SetPassword(c.password);
        QString message;
        EXPECT_EQ(attachError(db, &message), c.code) << c.what;
        EXPECT_FALSE(message.isEmpty()) << c.what;
    }
}

TEST(DADatabase, MissingFileMessageNamesTheFailedOpen)
{
    TestDb testDb;
    TvnxDADatabase db;
    db.SetDatabase(datest::serverPrefix() + testDb.Folder() + QStringLiteral("/no_existe.fdb"));
    db.SetUsername(QString::fromStdString(testenv::fbUser()));
    db.SetPassword(QString::fromStdString(testenv::fbPassword()));
    QString message;
    // The returned code is not checked here; only the wording of the message is.
    attachError(db, &message);
    EXPECT_TRUE(message.contains(QStringLiteral("I/O error during \"open\" operation for file"))) << message.toStdString();
}

TEST(DADatabase, ClientLibraryIsChosenByNameAndChangingItDetaches)
{
    TestDb testDb;
    auto db = testDb.Attach();
    // Setting the name already in use keeps the attachment. A different name detaches, and Open
    // attaches again through the new library.
    db->SetLibraryName(QStringLiteral("fbclient.dll"));
    EXPECT_TRUE(db->Connected()) << "the same name changes nothing";
    db->SetLibraryName(QStringLiteral("gds32.dll"));
    EXPECT_FALSE(db->Connected());
    db->Open();
    EXPECT_TRUE(db->Connected());

    // An unknown library also detaches, and the next Open throws.
    db->SetLibraryName(QStringLiteral("no_such_client.dll"));
    EXPECT_FALSE(db->Connected());
    EXPECT_THROW(db->Open(), TvnxDAError);
}

TEST(DADatabase, ClosingEndsOpenTransactionsByTheirTimeoutAction)
{
    TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (N INTEGER)")});
    // Each round closes the database with one uncommitted insert. The rollback round discards its
    // row and the commit round keeps it, so after both rounds the table holds exactly 1 row.
    for (const TIBCTransactionAction action : {taRollback, taCommit}) {
        Session s(testDb);
        s.Tr.SetTimeoutAction(action);
        s.Db->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
        EXPECT_TRUE(s.Tr.InTransaction()) << "a statement starts the default transaction";
        s.Db->Close();
        EXPECT_FALSE(s.Tr.InTransaction());
    }
    Session check(testDb);
    EXPECT_EQ(queryValue(*check.Db, check.Tr, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1"));
}

TEST(DADatabase, ParamByNameAddressesTheConnectionsOwnStatement)
{
    TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (N INTEGER, S VARCHAR(10))")});
    Session s(testDb);
    // The connection's own statement text is set first so its parameters can be bound. Names are
    // matched case-insensitively: "s" finds :S.
    s.Db->SQL().SetSQLText(QStringLiteral("INSERT INTO T VALUES (:N, :S)"));
    s.Db->ParamByName(QStringLiteral("N"))->SetAsInteger(7);
    s.Db->ParamByName(QStringLiteral("s"))->SetAsString(QStringLiteral("siete"));
    // ExecSQL gets the same text, and the values bound above reach the insert, which reads back as
    // "7siete".
    s.Db->ExecSQL(QStringLiteral("INSERT INTO T VALUES (:N, :S)"));
    EXPECT_EQ(queryValue(*s.Db, s.Tr, QStringLiteral("SELECT N || S FROM T")), QStringLiteral("7siete"));
    EXPECT_THROW(s.Db->ParamByName(QStringLiteral("X")), TvnxDAError);
}

TEST(DATransaction, SavepointRollbackUndoesOnlyTheLaterWork)
{
    TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (N INTEGER)")});
    Session s(testDb);
    s.Tr.StartTransaction();
    // Row 1 is inserted before SP1 and row 2 after it, so rolling back to SP1 leaves just "1" and
    // keeps the transaction open.
    s.Db->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    s.Tr.SetSavePoint(QStringLiteral("SP1"));
    s.Db->ExecSQL(QStringLiteral("INSERT INTO T VALUES (2)"));
    s.Tr.RollBackToSavePoint(QStringLiteral("SP1"));
    EXPECT_TRUE(s.Tr.InTransaction());
    EXPECT_EQ(queryValue(*s.Db, s.Tr, QStringLiteral("SELECT LIST(N) FROM T")), QStringLiteral("1"));
    // A savepoint name carrying a second statement is refused with TvnxDAError. Rolling back to a
    // savepoint never set fails with the server's Firebird error instead.
    EXPECT_THROW(s.Tr.SetSavePoint(QStringLiteral("X; DELETE FROM T")), TvnxDAError);
    EXPECT_THROW(s.Tr.RollBackToSavePoint(QStringLiteral("NO_EXISTE")), TvnxDAFirebirdError);
}

// A commit the database refuses (an ON TRANSACTION COMMIT trigger raising an
// exception) is an error, and the transaction stays active: its work is not
// kept and can still be rolled back, never left dangling on the server.
TEST(DATransaction, RefusedCommitRaisesAndLeavesTheTransactionActiveToRollBack)
{
    TestDb testDb;
    // The commit trigger raises only when a row with N = 13 exists, so inserting 13 is enough to
    // make the commit fail.
    testDb.Exec({QStringLiteral("CREATE TABLE T (N INTEGER)"),
                 QStringLiteral("CREATE EXCEPTION SIN_CONFIRMAR 'no se confirma'"),
                 QStringLiteral("CREATE TRIGGER NO_CONFIRMAR ON TRANSACTION COMMIT AS BEGIN "
                                "IF (EXISTS(SELECT 1 FROM T WHERE N = 13)) THEN EXCEPTION SIN_CONFIRMAR; END")});
    Session s(testDb);
    s.Tr.StartTransaction();
    s.Db->ExecSQL(QStringLiteral("INSERT INTO T VALUES (13)"));
    EXPECT_THROW(s.Tr.Commit(), TvnxDAFirebirdError);
    ASSERT_TRUE(s.Tr.InTransaction()) << "the refused transaction is still the caller's to end";
    // After the refused commit the transaction still sees its own insert. Only the rollback
    // discards it, so a new transaction counts 0.
    EXPECT_EQ(queryValue(*s.Db, s.Tr, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1"));
    EXPECT_NO_THROW(s.Tr.Rollback());
    EXPECT_FALSE(s.Tr.InTransaction());
    s.Tr.StartTransaction();
    EXPECT_EQ(queryValue(*s.Db, s.Tr, QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
    s.Tr.Commit();
}

// Each line set gives the isolation it names: shown by a second attachment
// working against a row the first one changed and has not committed.
TEST(DATransaction, ParameterLinesGiveTheIsolationTheyName)
{
    TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)"),
                 QStringLiteral("INSERT INTO T VALUES (1, 10)")});
    Session writer(testDb);
    writer.Tr.StartTransaction();
    // The writer changes row 1 from 10 to 20 and holds that uncommitted until the commit further
    // down.
    writer.Db->ExecSQL(QStringLiteral("UPDATE T SET N = 20 WHERE ID = 1"));

    // Each reader is a separate Session with its own attachment. tpbDefault makes the given lines
    // alone decide the isolation, and the transaction starts at once.
    auto reader = [&](QStringList lines) {
        auto s = std::make_unique<Session>(testDb);
        s->Tr.SetTPBMode(tpbDefault);
        s->Tr.TRParams() = lines;
        s->Tr.StartTransaction();
        return s;
    };

    // Record version: the last committed value, without waiting.
    auto rv = reader({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    EXPECT_EQ(queryValue(*rv->Db, rv->Tr, QStringLiteral("SELECT N FROM T")), QStringLiteral("10"));
    // No wait: changing the row the writer holds fails at once with a conflict.
    try {
        rv->Db->ExecSQL(QStringLiteral("UPDATE T SET N = 30 WHERE ID = 1"));
        ADD_FAILURE() << "the update should conflict";
    } catch (const TvnxDAFirebirdError& e) {
        EXPECT_EQ(e.ErrorCode(), 335544336);  // isc_deadlock, then the detail
        EXPECT_TRUE(e.HasErrorCode(335544451)) << e.Message().toStdString();  // isc_update_conflict
    }
    // Without record version a read of the uncommitted row conflicts too.
    auto nrv = reader({QStringLiteral("read_committed"), QStringLiteral("no_rec_version"), QStringLiteral("nowait")});
    try {
        queryValue(*nrv->Db, nrv->Tr, QStringLiteral("SELECT N FROM T"));
        ADD_FAILURE() << "the read should conflict";
    } catch (const TvnxDAFirebirdError& e) {
        EXPECT_EQ(e.ErrorCode(), 335544336);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("read conflicts"))) << e.Message().toStdString();
    }
    // Snapshot: keeps seeing the value of its start after the writer commits.
    auto snapshot = reader({QStringLiteral("concurrency"), QStringLiteral("nowait")});
    // Both readers must start before the writer commits, so that the snapshot's start comes before
    // the change.
    auto readCommitted = reader({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
    writer.Tr.Commit();
    EXPECT_EQ(queryValue(*snapshot->Db, snapshot->Tr, QStringLiteral("SELECT N FROM T")), QStringLiteral("10"));
    // After the commit the snapshot still sees 10, while the read-committed reader sees the
    // committed 20.
    EXPECT_EQ(queryValue(*readCommitted->Db, readCommitted->Tr, QStringLiteral("SELECT N FROM T")), QStringLiteral("20"));
}

TEST(DADatabase, CloseDataSetsClosesEveryStatementAndStaysAttached)
{
    TestDb testDb;
    Session s(testDb);
    std::vector<std::unique_ptr<TvnxDAQuery>> queries;
    // Three queries are opened on the same database without a transaction of their own.
    for (int i = 0; i < 3; ++i) {
        auto q = std::make_unique<TvnxDAQuery>();
        q->SetDatabase(s.Db.get());
        q->SQL() << QStringLiteral("SELECT 1 FROM RDB$DATABASE");
        q->ExecQuery();
        EXPECT_TRUE(q->Open());
        queries.push_back(std::move(q));
    }
    s.Db->CloseDataSets();
    for (const auto& q : queries)
        EXPECT_FALSE(q->Open());
    EXPECT_TRUE(s.Db->Connected());
    // A statement closed by CloseDataSets can be executed again on the same connection.
    queries[0]->ExecQuery();
    EXPECT_EQ(queries[0]->Fields(0)->AsInteger(), 1);
}

TEST(DADatabase, DetachingFreesStatementsThatOutliveIt)
{
    TestDb testDb;
    auto q = std::make_unique<TvnxDAQuery>();
    {
        // The Session leaves scope and destroys the database while q still points at it. Detaching
        // closes q and clears its database, so ExecQuery then throws.
        Session s(testDb);
        q->SetDatabase(s.Db.get());
        q->SQL() << QStringLiteral("SELECT 1 FROM RDB$DATABASE");
        q->ExecQuery();
    }
    EXPECT_FALSE(q->Open());
    EXPECT_EQ(q->Database(), nullptr);
    EXPECT_THROW(q->ExecQuery(), TvnxDAError);
}

// Text in a column without a character set (NONE) reaches a UTF-8 connection
// as its writer stored it: UTF-8 stays UTF-8, the suite's Windows code page
// (ISO 8859-1's letters among it) is read as such; a connection in another
// character set reads what is not UTF-8 in its own.
TEST(DADatabase, TextWithoutACharacterSetIsReadAsItsWriterEncodedIt)
{
    // The NONE argument gives the table's text columns no character set, which is the case under
    // test.
    TestDb testDb(QStringLiteral("NONE"));
    testDb.Exec({QStringLiteral("CREATE TABLE T (ID INTEGER, V VARCHAR(20), C CHAR(8))")});
    const struct {
        const char* bytes; // hexadecimal
        const char* utf8;  // read through a UTF8 connection
        const char* latin1; // read through an ISO8859_1 connection
    } cases[] = {
        {"50454e41", "PENA", "PENA"},
        {"5045d141", "PEÑA", "PEÑA"},            // ISO 8859-1 / Windows-1252
        {"5045c39141", "PEÑA", "PEÑA"},          // UTF-8, whatever the connection
        {"80203130", "€ 10", "\u0080 10"},        // Windows-1252 only
    };
    int id = 0;
    for (const auto& c : cases) {
        // Each hex string becomes an x'…' literal and is inserted into both V and C. ids run 1 to
        // 4 in case order, so ORDER BY ID reads rows back in the order of cases.
        const QString value = QStringLiteral("x'%1'").arg(QLatin1String(c.bytes));
        testDb.Exec({QStringLiteral("INSERT INTO T VALUES (%1, %2, %2)").arg(++id).arg(value)});
    }
    for (const QString& charset : {QStringLiteral("UTF8"), QStringLiteral("ISO8859_1")}) {
        SCOPED_TRACE(charset.toStdString());
        // Each round opens a new attachment in the given character set and reads all four rows
        // again.
        Session s(testDb, charset);
        TvnxDAQuery q;
        q.SetDatabase(s.Db.get());
        q.SetTransaction(&s.Tr);
        q.SQL() << QStringLiteral("SELECT V, C FROM T ORDER BY ID");
        q.ExecQuery();
        for (const auto& c : cases) {
            ASSERT_FALSE(q.Eof());
            const QString expected = QString::fromUtf8(charset == QLatin1String("UTF8") ? c.utf8 : c.latin1);
            EXPECT_EQ(q.FieldByName(QStringLiteral("V"))->AsString(), expected) << c.bytes;
            // C is CHAR(8), so short values are padded by the server, yet the expectation is the
            // same as for V: the read returns it without the padding.
            EXPECT_EQ(q.FieldByName(QStringLiteral("C"))->AsString(), expected) << c.bytes;
            q.Next();
        }
    }
}
