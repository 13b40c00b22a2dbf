// Queries, editable datasets with their defaults and hooks, stored procedures.
#include "DATestSupport.h"

#include "DADataset.h"
#include "DADefaultValuesBuffer.h"
#include "DAStoredProc.h"

#include <gtest/gtest.h>
#include <optional>

using datest::Session;
using datest::TestDb;

namespace {

// Runs the statement on the session's database without naming a transaction and returns the first
// column of the first row as text. Despite the name it serves any single value.
QString count(Session& s, const QString& sql)
{
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SQL() << sql;
    q.ExecQuery();
    return q.Fields(0)->AsString();
}

} // namespace

TEST(DAQuery, NewQueryAndDatasetDefaults)
{
    TvnxDAQuery q;
    // Column defaults are off for a plain query and on for an editable dataset. A new dataset's
    // defaults buffer holds nothing yet.
    EXPECT_FALSE(q.DefaultValuesVnx());
    EXPECT_FALSE(q.Options().DefaultValues);
    TvnxDADataset d;
    EXPECT_TRUE(d.DefaultValuesVnx());
    EXPECT_TRUE(d.Options().DefaultValues);
    EXPECT_TRUE(d.Options().SetEmptyStrToNull);
    EXPECT_FALSE(d.Options().QueryRowsAffected);
    EXPECT_FALSE(d.AutoCommit());
    EXPECT_TRUE(d.RefreshAfterPost());
    EXPECT_TRUE(d.LegacyFilterRecord());
    EXPECT_FALSE(d.DefaultValuesBuffer().DefaultsGuardados());
}

TEST(DAQuery, ExecQueryOpensASelectOnItsFirstRowAndReadingOpenOpensNothing)
{
    TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (NOMBRE VARCHAR(10))"),
                 QStringLiteral("INSERT INTO T VALUES ('b')"), QStringLiteral("INSERT INTO T VALUES ('a')")});
    Session s(testDb);
    TvnxDAQuery q;
    q.SetTransaction(&s.Tr);
    q.SetDatabase(s.Db.get());
    // The three appended pieces, each ending in a space, join into one statement.
    q.SQL() << QStringLiteral("SELECT NOMBRE ") << QStringLiteral("FROM T ") << QStringLiteral("ORDER BY NOMBRE");
    // Before ExecQuery nothing is open, and reading Open does not open anything.
    EXPECT_FALSE(q.Open());
    EXPECT_FALSE(q.Active());
    q.ExecQuery();
    EXPECT_TRUE(q.Open());
    QStringList names;
    while (!q.Eof()) {
        names << q.FieldByName(QStringLiteral("nombre"))->AsString();
        q.Next();
    }
    // ORDER BY gives "a", "b" although the rows were inserted as "b", "a".
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    q.Close();
    EXPECT_FALSE(q.Open());
    s.Tr.Commit();
}

// A typed read gives what converting the field's variant gives, for every
// column type, NULL, and a row changed in the buffer.
TEST(DAQuery, TypedReadsMatchTheConvertedValue)
{
    TestDb testDb;
    // The first row fills every column type. The second sets only TEXTO and leaves ID NULL, so
    // NULLS LAST puts it second.
    testDb.Exec({QStringLiteral("CREATE TABLE T (ID INTEGER, CORTO SMALLINT, GRANDE BIGINT, FIJO CHAR(6), "
                                "TEXTO VARCHAR(20), BYTES VARCHAR(4) CHARACTER SET OCTETS, IMPORTE NUMERIC(15,2), "
                                "TASA NUMERIC(4,3), DOBLE DOUBLE PRECISION, DIA DATE, HORA TIME, MOMENTO TIMESTAMP)"),
                 QStringLiteral("INSERT INTO T VALUES (7, -3, 9000000000, 'ab', '12', 'xy', -12.34, 1.5, 2.75, "
                                "'2024-02-29', '13:14:15', '2024-02-29 23:59:58.123')"),
                 QStringLiteral("INSERT INTO T (ID, TEXTO) VALUES (NULL, 'no')")});
    Session s(testDb);
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SetTransaction(&s.Tr);
    q.SQL() << QStringLiteral("SELECT * FROM T ORDER BY ID NULLS LAST");
    q.ExecQuery();
    // The conversion's answer, or that it failed.
    auto same = [](auto typed, auto converted) {
        std::optional<decltype(typed())> a, b;
        try { a = typed(); } catch (const TvnxDAError&) {}
        try { b = converted(); } catch (const TvnxDAError&) {}
        return a == b;
    };
    auto check = [&](const char* when) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            const TvnxDAField* f = q.Fields(i);
            const QString name = f->FieldName() + QLatin1Char(' ') + QLatin1String(when);
            // The qualified TvnxDAValue:: call bypasses virtual dispatch and runs the base class's
            // conversion of the variant, which the field's own typed read must match.
            EXPECT_TRUE(same([&] { return f->AsString(); }, [&] { return f->TvnxDAValue::AsString(); })) << name.toStdString();
            EXPECT_TRUE(same([&] { return f->AsInteger(); }, [&] { return f->TvnxDAValue::AsInteger(); })) << name.toStdString();
            EXPECT_TRUE(same([&] { return f->AsLargeInt(); }, [&] { return f->TvnxDAValue::AsLargeInt(); })) << name.toStdString();
            EXPECT_TRUE(same([&] { return f->AsBCD(); }, [&] { return f->TvnxDAValue::AsBCD(); })) << name.toStdString();
            EXPECT_TRUE(same([&] { return f->AsDateTime(); }, [&] { return f->TvnxDAValue::AsDateTime(); })) << name.toStdString();
        }
    };
    check("on the first row");
    EXPECT_EQ(q.FieldByName(QStringLiteral("FIJO"))->AsString(), QStringLiteral("ab"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("GRANDE"))->AsLargeInt(), 9000000000LL);
    // TvnxDecimal{-1234, 2} is -12.34, the stored NUMERIC(15,2) value.
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->AsBCD(), (TvnxDecimal{-1234, 2}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("MOMENTO"))->AsDateTime(),
              qm::da::naiveDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)));
    q.Next();
    check("on a row of NULLs");
    // On the NULL row the BCD read is zero with scale 4, not the column's 2.
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->AsBCD(), (TvnxDecimal{0, 4}));
    // Back on the first row, the edit changes values in the buffer only. check then compares typed
    // reads against the changed variants.
    q.Prior();
    q.Edit();
    q.FieldByName(QStringLiteral("ID"))->SetAsInteger(8);
    q.FieldByName(QStringLiteral("TEXTO"))->SetAsString(QStringLiteral("cambiado"));
    q.FieldByName(QStringLiteral("IMPORTE"))->SetAsBCD(TvnxDecimal{5, 2});
    q.FieldByName(QStringLiteral("MOMENTO"))->Clear();
    check("while edited");
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 8);
    EXPECT_EQ(q.FieldByName(QStringLiteral("TEXTO"))->AsString(), QStringLiteral("cambiado"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->AsBCD(), (TvnxDecimal{5, 2}));
    EXPECT_FALSE(q.FieldByName(QStringLiteral("MOMENTO"))->AsDateTime().isValid());
    // Cancel restores the buffered row, so ID reads 7 again.
    q.Cancel();
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    q.Close();
    s.Tr.Commit();
}

TEST(DAQuery, RowsAffectedWhenAsked)
{
    TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (N INTEGER)"), QStringLiteral("INSERT INTO T VALUES (1)"),
                 QStringLiteral("INSERT INTO T VALUES (2)"), QStringLiteral("INSERT INTO T VALUES (3)")});
    Session s(testDb);
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    // The table holds 1, 2, 3. The first run, not counted, updates 2 and 3, giving 1, 3, 4. The
    // counted run updates 3 and 4, giving 2 rows. With DESDE set to 100 no row matches, giving 0.
    q.SQL() << QStringLiteral("UPDATE T SET N = N + 1 WHERE N >= :DESDE");
    q.ParamByName(QStringLiteral("DESDE"))->SetAsInteger(2);
    q.ExecQuery();
    EXPECT_EQ(q.RowsAffected(), -1) << "not asked";
    q.Options().QueryRowsAffected = true;
    q.ExecQuery();
    EXPECT_EQ(q.RowsAffected(), 2);
    // Parameter 0 is DESDE, the statement's only parameter.
    q.SetParamValue(0, 100);
    q.ExecQuery();
    EXPECT_EQ(q.RowsAffected(), 0);
}

TEST(DAQuery, ParametersInsideLiteralsAndCommentsAreText)
{
    TestDb testDb;
    Session s(testDb);
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    // Parameter scanning skips the string literal, the block comment and the line comment, so only
    // :SI is a parameter.
    q.SQL() << QStringLiteral("SELECT ':NO' || CAST(:SI AS VARCHAR(5)) /* :TAMPOCO */ FROM RDB$DATABASE -- :NI");
    ASSERT_EQ(q.Params().Count(), 1);
    EXPECT_EQ(q.Params().Items(0)->Name(), QStringLiteral("SI"));
    q.ParamByName(QStringLiteral("si"))->SetAsString(QStringLiteral("!"));
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral(":NO!"));
    // FindParam answers nullptr for an unknown name, while ParamByName throws.
    EXPECT_EQ(q.FindParam(QStringLiteral("TAMPOCO")), nullptr);
    EXPECT_THROW(q.ParamByName(QStringLiteral("NI")), TvnxDAError);
}

TEST(DAQuery, AFieldLookupAnswersByName)
{
    TestDb testDb;
    Session s(testDb);
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SQL() << QStringLiteral("SELECT 1 AS UNO, 2 AS DOS FROM RDB$DATABASE");
    q.ExecQuery();
    // FieldExist writes the index only when it finds the name, so the 77 left before the failing
    // call stays.
    int index = 77;
    EXPECT_TRUE(q.FieldExist(QStringLiteral("dos"), index));
    EXPECT_EQ(index, 1);
    index = 77;
    EXPECT_FALSE(q.FieldExist(QStringLiteral("TRES"), index));
    EXPECT_EQ(index, 77);
    EXPECT_EQ(q.GetFieldIndex(QStringLiteral("UNO")), 0);
    // FieldIndex returns -1 for an unknown name, where FieldByName throws.
    EXPECT_EQ(q.FieldIndex(QStringLiteral("TRES")), -1);
    EXPECT_THROW(q.FieldByName(QStringLiteral("TRES")), TvnxDAError);
}

TEST(DAQuery, AFailingStatementRaisesTheFirebirdError)
{
    TestDb testDb;
    Session s(testDb);
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SQL() << QStringLiteral("SELECT * FROM NO_EXISTE");
    try {
        q.ExecQuery();
        FAIL() << "expected an error";
    } catch (const TvnxDAFirebirdError& e) {
        EXPECT_EQ(e.ErrorCode(), 335544569); // isc_dsql_error
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NO_EXISTE")));
        EXPECT_EQ(e.SQLCode(), -204);
    }
}

// ---- editable dataset ----

class DADatasetEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ACTIVA, LIMITE, ALTA and CAMBIOS have column defaults. The trigger adds 1 to CAMBIOS on
        // every update, and the table starts with the single row ID 1.
        testDb.Exec({QStringLiteral("CREATE TABLE EMPRESAS (ID INTEGER NOT NULL PRIMARY KEY, "
                                    "NOMBRE_CORTO VARCHAR(50), ACTIVA CHAR(1) DEFAULT 'S', "
                                    "LIMITE NUMERIC(15,2) DEFAULT 1000.50, ALTA DATE DEFAULT CURRENT_DATE, "
                                    "CAMBIOS INTEGER DEFAULT 0)"),
                     QStringLiteral("CREATE TRIGGER EMPRESAS_BU FOR EMPRESAS BEFORE UPDATE AS "
                                    "BEGIN NEW.CAMBIOS = OLD.CAMBIOS + 1; END"),
                     QStringLiteral("INSERT INTO EMPRESAS (ID, NOMBRE_CORTO) VALUES (1, 'Uno')")});
        session = std::make_unique<Session>(testDb);
        ds.SetDatabase(session->Db.get());
        ds.SetTransaction(&session->Tr);
        ds.SelectSQL() << QStringLiteral("SELECT ID, NOMBRE_CORTO, ACTIVA, LIMITE, ALTA, CAMBIOS FROM EMPRESAS");
        // The insert leaves out CAMBIOS, so the column default applies to it on the server.
        ds.InsertSQL() << QStringLiteral("INSERT INTO EMPRESAS (ID, NOMBRE_CORTO, ACTIVA, LIMITE, ALTA) "
                                         "VALUES (:ID, :NOMBRE_CORTO, :ACTIVA, :LIMITE, :ALTA)");
        // The row is found by :OLD_ID while ID is set from :ID, so an edit can change the key.
        ds.UpdateSQL() << QStringLiteral("UPDATE EMPRESAS SET NOMBRE_CORTO = :NOMBRE_CORTO, ID = :ID "
                                         "WHERE ID = :OLD_ID");
        ds.DeleteSQL() << QStringLiteral("DELETE FROM EMPRESAS WHERE ID = :OLD_ID");
    }

    QString value(const QString& sql) { return count(*session, sql); }

    // Members are destroyed in reverse order, so ds goes first, then the session, then the test
    // database.
    TestDb testDb;
    std::unique_ptr<Session> session;
    TvnxDADataset ds;
};

TEST_F(DADatasetEditing, NewRowsTakeTheColumnDefaultsAndPostThroughInsertSQL)
{
    ds.Open();
    ds.Append();
    // Append fills the new row from the column defaults, text, number and today's date alike.
    // NOMBRE_CORTO has no default and stays NULL.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ACTIVA"))->AsString(), QStringLiteral("S"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("LIMITE"))->AsString(), QStringLiteral("1000.50"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ALTA"))->AsDate(), QDate::currentDate());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->IsNull());
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("Dos"));
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    // The server's concatenation "Dos" + "S" + "1000.50" confirms that the posted row carried the
    // defaults.
    EXPECT_EQ(value(QStringLiteral("SELECT NOMBRE_CORTO || ACTIVA || LIMITE FROM EMPRESAS WHERE ID = 2")),
              QStringLiteral("DosS1000.50"));
}

TEST_F(DADatasetEditing, AnEmptyStringIsStoredAsNull)
{
    ds.Open();
    ds.Edit();
    // With SetEmptyStrToNull on by default, an empty string becomes NULL in the buffer as well as
    // in the table.
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QString());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->IsNull());
    ds.Post();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE_CORTO IS NULL")), QStringLiteral("1"));
}

TEST_F(DADatasetEditing, EditUsesTheOldValuesAndCancelRestores)
{
    ds.Open();
    ds.Edit();
    // Posting moves row 1 to ID 10: the update finds it by OLD_ID = 1.
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(10);
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("Diez"));
    ds.Post();
    EXPECT_EQ(value(QStringLiteral("SELECT NOMBRE_CORTO FROM EMPRESAS WHERE ID = 10")), QStringLiteral("Diez"));

    ds.Edit();
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("Otro"));
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->AsString(), QStringLiteral("Diez"));
    EXPECT_THROW(ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("x")), TvnxDAError)
        << "browsing rows are read-only";

    // The delete finds the row by its old ID 10, which leaves the table empty.
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")), QStringLiteral("0"));
}

TEST_F(DADatasetEditing, PostRereadsTheRowOnlyWithARefreshStatement)
{
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("Uno bis"));
    ds.Post();
    // The trigger has set CAMBIOS to 1 on the server, but with no RefreshSQL the buffer keeps the
    // 0 it read.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CAMBIOS"))->AsInteger(), 0) << "no RefreshSQL: nothing re-read";

    ds.RefreshSQL() << QStringLiteral("SELECT CAMBIOS FROM EMPRESAS WHERE ID = :ID");
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("Uno ter"));
    ds.Post();
    // After two updates the trigger's count is 2, and the refresh statement brings it back into
    // the row.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CAMBIOS"))->AsInteger(), 2) << "the trigger's count comes back";

    ds.SetRefreshAfterPost(false);
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("Uno cuater"));
    ds.Post();
    // The server now holds 3, but with refresh switched off the buffer keeps 2.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CAMBIOS"))->AsInteger(), 2);
}

TEST_F(DADatasetEditing, PostingWithoutAStatementFailsAndKeepsTheEdit)
{
    ds.UpdateSQL().clear();
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(QStringLiteral("x"));
    EXPECT_THROW(ds.Post(), TvnxDAError);
    // The dataset stays in dsEdit, so the failed post loses nothing typed.
    EXPECT_EQ(ds.State(), dsEdit);
}

TEST_F(DADatasetEditing, DefaultsAreReadOncePerStatementText)
{
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ACTIVA"))->DefaultExpression(), QStringLiteral("'S'"));
    ds.Close();
    EXPECT_TRUE(ds.DefaultValuesBuffer().DefaultsGuardados());
    // The defaults buffer is filled on Close and keyed by the select text.
    session->Tr.Commit();

    testDb.Exec({QStringLiteral("ALTER TABLE EMPRESAS ALTER ACTIVA SET DEFAULT 'N'")});
    ds.Open();
    // With the same text the saved defaults are reused and the option is switched off, so the new
    // server default 'N' is not seen.
    EXPECT_FALSE(ds.Options().DefaultValues) << "same text: the metadata is not read";
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ACTIVA"))->DefaultExpression(), QStringLiteral("'S'"));
    ds.Append();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ACTIVA"))->AsString(), QStringLiteral("S"));
    ds.Cancel();
    ds.Close();

    // Appending a line changes the statement text, so the metadata is read again and 'N' appears.
    ds.SelectSQL() << QStringLiteral("WHERE ID > 0");
    ds.Open();
    EXPECT_TRUE(ds.Options().DefaultValues);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ACTIVA"))->DefaultExpression(), QStringLiteral("'N'"));
}

TEST_F(DADatasetEditing, EveryScrollCallsTheFilterHandlerOnce)
{
    testDb.Exec({QStringLiteral("INSERT INTO EMPRESAS (ID, NOMBRE_CORTO) VALUES (2, 'Dos')")});
    int calls = 0;
    ds.OnFilterRecord = [&](TvnxDADataset&, bool& accept) {
        ++calls;
        accept = false; // ignored: nothing is filtered out
    };
    ds.Open();
    // Open, Next and First each call the handler once: 1, 2, 3.
    EXPECT_EQ(calls, 1);
    ds.Next();
    EXPECT_EQ(calls, 2);
    ds.First();
    EXPECT_EQ(calls, 3);
    // accept = false filtered nothing out, so both rows are counted. calls still reads 3 at the
    // next check, after both this count and the Next with legacy filtering off.
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SetLegacyFilterRecord(false);
    ds.Next();
    EXPECT_EQ(calls, 3);
    ds.Close();

    ds.SetLegacyFilterRecord(true);
    // The appended WHERE line makes the select match nothing.
    ds.SelectSQL() << QStringLiteral("WHERE ID < 0");
    ds.Open();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(calls, 3) << "an empty dataset calls nothing";
}

TEST_F(DADatasetEditing, HooksRunAroundTheBuffer)
{
    QStringList order;
    ds.BeforeOpen = [&](TvnxDADataset&) { order << QStringLiteral("BeforeOpen"); };
    ds.AfterOpen = [&](TvnxDADataset& d) {
        // By AfterOpen the column defaults are already in the fields.
        order << QStringLiteral("AfterOpen:") + d.FieldByName(QStringLiteral("ACTIVA"))->DefaultExpression();
    };
    ds.BeforeClose = [&](TvnxDADataset& d) {
        // Inside BeforeClose the buffer is not yet saved; it reads as saved only after Close
        // returns.
        order << QStringLiteral("BeforeClose:") + (d.DefaultValuesBuffer().DefaultsGuardados() ? "1" : "0");
    };
    ds.Open();
    ds.Close();
    EXPECT_EQ(order, (QStringList{QStringLiteral("BeforeOpen"), QStringLiteral("AfterOpen:'S'"),
                                  QStringLiteral("BeforeClose:0")}));
    EXPECT_TRUE(ds.DefaultValuesBuffer().DefaultsGuardados());
}

TEST_F(DADatasetEditing, ReadingPastACommittedTransactionIsAnErrorNotTheEnd)
{
    // IDs 2 to 600 join row 1, giving 600 rows in all.
    for (int id = 2; id <= 600; ++id)
        session->Db->ExecSQL(QStringLiteral("INSERT INTO EMPRESAS (ID) VALUES (%1)").arg(id));
    session->Tr.Commit();
    ds.Open();
    // The second commit ends the transaction the open dataset reads through. Counting needs the
    // remaining rows, and reading them then throws rather than stopping early with a short count.
    session->Tr.Commit();
    EXPECT_THROW(ds.RecordCount(), TvnxDAError);
}

// ---- stored procedures ----

class DAStoredProcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TRES_SALIDAS has two inputs, X and Y, and three outputs: A = X * 2, B = Y || '!', and a
        // fixed timestamp C.
        testDb.Exec({QStringLiteral("CREATE PROCEDURE TRES_SALIDAS (X INTEGER, Y VARCHAR(10)) "
                                    "RETURNS (A INTEGER, B VARCHAR(20), C TIMESTAMP) AS BEGIN "
                                    "A = X * 2; B = Y || '!'; C = TIMESTAMP '2024-01-02 03:04:05'; END"),
                     QStringLiteral("CREATE PROCEDURE SIN_PARAMETROS RETURNS (R INTEGER) AS BEGIN R = 5; END")});
        session = std::make_unique<Session>(testDb);
    }
    TestDb testDb;
    std::unique_ptr<Session> session;
};

TEST_F(DAStoredProcTest, ParamByNamePreparesAndOutputsComeBack)
{
    TvnxDAStoredProc proc;
    proc.SetDatabase(session->Db.get());
    proc.SetTransaction(&session->Tr);
    proc.SetStoredProcName(QStringLiteral("TRES_SALIDAS"));
    EXPECT_FALSE(proc.Prepared());
    // The first ParamByName prepares the procedure so that its parameter list exists.
    proc.ParamByName(QStringLiteral("X"))->SetAsInteger(21);
    EXPECT_TRUE(proc.Prepared());
    proc.ParamByName(QStringLiteral("Y"))->SetAsString(QStringLiteral("hola"));
    proc.Execute();
    EXPECT_EQ(proc.ParamByName(QStringLiteral("A"))->AsInteger(), 42);
    EXPECT_EQ(proc.FieldByName(QStringLiteral("B"))->AsString(), QStringLiteral("hola!"));
    // Fields index only the outputs: 0 is A, 2 is C, and 3 is past the end, giving nullptr. Params
    // holds all 5, inputs and outputs.
    EXPECT_EQ(proc.Fields(0)->AsInteger(), 42);
    EXPECT_EQ(proc.Fields(2)->AsDateTime(), qm::da::naiveDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(proc.Fields(3), nullptr);
    EXPECT_EQ(proc.Params().Count(), 5);
    EXPECT_EQ(proc.ParamByName(QStringLiteral("X"))->ParamType(), ptInput);
    EXPECT_THROW(proc.ParamByName(QStringLiteral("Z")), TvnxDAError);
    proc.Close();

    TvnxDAStoredProc plain;
    plain.SetDatabase(session->Db.get());
    // A lower-case procedure name is accepted, and ExecQuery runs with no transaction set.
    plain.SetStoredProcName(QStringLiteral("sin_parametros"));
    plain.ExecQuery();
    EXPECT_EQ(plain.Fields(0)->AsInteger(), 5);
}

TEST_F(DAStoredProcTest, FieldsCountOnlyOutputParameters)
{
    TvnxDAStoredProc proc;
    proc.SetDatabase(session->Db.get());
    proc.SetStoredProcName(QStringLiteral("TRES_SALIDAS"));
    // Once B is marked input-output it no longer counts among the fields, so C moves to index 1.
    proc.ParamByName(QStringLiteral("B"))->SetParamType(ptInputOutput);
    EXPECT_EQ(proc.Fields(1)->Name(), QStringLiteral("C"));
    EXPECT_EQ(proc.FieldIndex(QStringLiteral("C")), 1);
    EXPECT_EQ(proc.FieldIndex(QStringLiteral("B")), -1);
    // Here field lookup is case-sensitive, and input parameters are not fields.
    EXPECT_EQ(proc.FieldIndex(QStringLiteral("c")), -1);
    EXPECT_EQ(proc.FieldIndex(QStringLiteral("X")), -1);
}

TEST_F(DAStoredProcTest, AnUnknownProcedureFailsAtExecution)
{
    // Neither an unknown name nor an empty one fails when set; the error comes from the server at
    // Execute.
    for (const QString& name : {QStringLiteral("NO_EXISTE"), QString()}) {
        TvnxDAStoredProc proc;
        proc.SetDatabase(session->Db.get());
        proc.SetStoredProcName(name);
        EXPECT_THROW(proc.Execute(), TvnxDAFirebirdError) << name.toStdString();
    }
}
