// The detached in-memory table.
#include "DATestSupport.h"

#include "MemTable.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

void companies(TvnxMemTable& t)
{
    // Column 0 is NOMBRE_CORTO and column 1 is SELECCIONADO, which is the order that
    // CellValue(row, column) indexes by. Both definitions must come before Open, because
    // AddFieldDef raises TvnxDAError once the table is active.
    t.AddFieldDef(QStringLiteral("NOMBRE_CORTO"), ftString, 50);
    t.AddFieldDef(QStringLiteral("SELECCIONADO"), ftString, 1);
    t.Open();
}

void add(TvnxMemTable& t, const QString& name)
{
    // Each call adds one row at the end and posts it, so two calls give RecordCount 2 with the
    // rows in the order they were added.
    t.Append();
    t.FieldByName(QStringLiteral("NOMBRE_CORTO"))->SetAsString(name);
    t.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsString(QStringLiteral("S"));
    t.Post();
}

} // namespace

TEST(MemTable, AppendPostAndWalkTheRows)
{
    TvnxMemTable t;
    companies(t);
    // A freshly opened table with no rows is both empty and at Eof, so a First/Eof loop over it
    // runs zero times.
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
    add(t, QStringLiteral("ALFA"));
    add(t, QStringLiteral("BETA"));
    EXPECT_EQ(t.RecordCount(), 2);
    QStringList seen;
    // The lookup is in lower case while the definition is in upper case, so FieldByName matches
    // names without regard to case.
    for (t.First(); !t.Eof(); t.Next())
        seen << t.FieldByName(QStringLiteral("nombre_corto"))->AsString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ALFA"), QStringLiteral("BETA")}));
    // CellValue(1, 1) reads row 1 (BETA) and column 1 (SELECCIONADO) directly, without depending
    // on where the cursor stands.
    EXPECT_EQ(t.CellValue(1, 1).toString(), QStringLiteral("S"));
}

TEST(MemTable, EditCancelDeleteAndEmpty)
{
    TvnxMemTable t;
    companies(t);
    add(t, QStringLiteral("ALFA"));
    add(t, QStringLiteral("BETA"));
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsString(QStringLiteral("N"));
    t.Cancel();
    EXPECT_EQ(t.FieldByName(QStringLiteral("SELECCIONADO"))->AsString(), QStringLiteral("S"));
    // Cancelling an appended row drops it, so the count stays at 2.
    t.Append();
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 2);
    // After Cancel the table is no longer editing, so writing a field raises rather than silently
    // changing the current row.
    EXPECT_THROW(t.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsString(QStringLiteral("N")), TvnxDAError);
    t.First();
    // Deleting the first row leaves the cursor on the row that followed it.
    t.Delete();
    EXPECT_EQ(t.FieldByName(QStringLiteral("NOMBRE_CORTO"))->AsString(), QStringLiteral("BETA"));
    // EmptyTable removes every row but keeps the structure, and the table stays open.
    t.EmptyTable();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);
    // An unknown field name raises instead of returning a null field.
    EXPECT_THROW(t.FieldByName(QStringLiteral("NO_HAY")), TvnxDAError);
}

TEST(MemTable, ChangesAreAnnounced)
{
    TvnxMemTable t;
    companies(t);
    QSignalSpy changed(&t, &TvnxMemTable::fieldChanged);
    QSignalSpy inserted(&t, &TvnxMemTable::rowInserted);
    QSignalSpy reset(&t, &TvnxMemTable::tableReset);
    add(t, QStringLiteral("ALFA"));
    EXPECT_EQ(inserted.count(), 1);
    // The two field writes inside add each emit fieldChanged. The first signal carries (0, 0), row
    // then column, for NOMBRE_CORTO on the new row.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 0);
    // SetCellValue writes into an already posted row without Edit/Post and still emits one
    // fieldChanged.
    t.SetCellValue(0, 1, QStringLiteral("N"));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(t.CellValue(0, 1).toString(), QStringLiteral("N"));
    t.EmptyTable();
    EXPECT_EQ(reset.count(), 1);
}

TEST(MemTable, TypedColumnsKeepTheirType)
{
    TvnxMemTable t;
    t.AddFieldDef(QStringLiteral("N"), ftInteger);
    t.AddFieldDef(QStringLiteral("D"), ftDate);
    t.Open();
    t.Append();
    // On an integer column, SetAsString converts "12" to a number. Text that does not parse, such
    // as "doce", raises at the time of the write, and the stored cell keeps the Int type.
    t.FieldByName(QStringLiteral("N"))->SetAsString(QStringLiteral("12"));
    t.FieldByName(QStringLiteral("D"))->SetAsString(QStringLiteral("2024-05-06"));
    EXPECT_THROW(t.FieldByName(QStringLiteral("N"))->SetAsString(QStringLiteral("doce")), TvnxDAError);
    t.Post();
    EXPECT_EQ(t.CellValue(0, 0).typeId(), QMetaType::Int);
    EXPECT_EQ(t.FieldByName(QStringLiteral("D"))->AsDate(), QDate(2024, 5, 6));
    // Changing the structure of an open table raises.
    EXPECT_THROW(t.AddFieldDef(QStringLiteral("X"), ftString), TvnxDAError) << "structure changes need it closed";
}

TEST(MemTable, FilledFromADatasetInOneCall)
{
    datest::TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (ID INTEGER, NOMBRE VARCHAR(20), NOTA BLOB SUB_TYPE TEXT)"),
                 QStringLiteral("INSERT INTO T VALUES (1, 'uno', 'primera')"),
                 QStringLiteral("INSERT INTO T VALUES (2, NULL, NULL)")});
    datest::Session s(testDb);
    TvnxDADataset ds;
    ds.SetDatabase(s.Db.get());
    ds.SelectSQL() << QStringLiteral("SELECT ID, NOMBRE, NOTA FROM T ORDER BY ID");
    TvnxMemTable t;
    // Both the structure and the rows are copied from the dataset. INTEGER becomes ftInteger and
    // BLOB SUB_TYPE TEXT becomes ftMemo.
    t.LoadFromDataSet(ds);
    ds.Close();
    s.Tr.Commit(); // the table needs nothing of the dataset or its transaction now
    ASSERT_EQ(t.RecordCount(), 2);
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.Fields(0)->DataType(), ftInteger);
    EXPECT_EQ(t.Fields(2)->DataType(), ftMemo);
    t.First();
    EXPECT_EQ(t.FieldByName(QStringLiteral("NOTA"))->AsString(), QStringLiteral("primera"));
    t.Next();
    // An SQL NULL in the source stays null in the copy.
    EXPECT_TRUE(t.FieldByName(QStringLiteral("NOMBRE"))->IsNull());
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
}
