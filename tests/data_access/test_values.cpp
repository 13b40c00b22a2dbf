// Every type the suite uses travels to the server and back unchanged.
#include "DATestSupport.h"

#include "DADataset.h"

#include <QBuffer>
#include <gtest/gtest.h>

using datest::Session;
using datest::TestDb;

namespace {

// One column per type under test. Only ID is NOT NULL, so the second row can be NULL everywhere
// else.
const char* kTable =
    "CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, CORTO SMALLINT, ENTERO INTEGER, GRANDE BIGINT, "
    "IMPORTE NUMERIC(15,2), EXACTO DECIMAL(18,4), REAL_D DOUBLE PRECISION, REAL_F FLOAT, FECHA DATE, HORA TIME, "
    "MOMENTO TIMESTAMP, TEXTO VARCHAR(40), FIJO CHAR(10), MEMO BLOB SUB_TYPE TEXT, DATOS BLOB SUB_TYPE BINARY, "
    "LOGICO BOOLEAN)";

const char* kInsert =
    "INSERT INTO TIPOS VALUES (:ID, :CORTO, :ENTERO, :GRANDE, :IMPORTE, :EXACTO, :REAL_D, :REAL_F, :FECHA, "
    ":HORA, :MOMENTO, :TEXTO, :FIJO, :MEMO, :DATOS, :LOGICO)";

// 300 rounds of the values 0 to 255 give 76800 bytes, with every byte value, including zero,
// present.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

TEST(DAValues, EveryTypeRoundTrips)
{
    TestDb testDb;
    testDb.Exec({QString::fromLatin1(kTable)});
    Session s(testDb);

    // 70000 copies of a character that takes two bytes in UTF-8, plus a CRLF and "fin", for 70004
    // characters in all.
    const QString longText = QString(70000, QChar(u'ñ')) + QStringLiteral("\r\nfin");
    const QDateTime moment = qm::da::naiveDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    {
        TvnxDAQuery insert;
        insert.SetDatabase(s.Db.get());
        insert.SQL() << QString::fromLatin1(kInsert);
        insert.ParamByName(QStringLiteral("ID"))->SetAsInteger(1);
        // The SMALLINT minimum and the INTEGER maximum test that neither end is clipped.
        insert.ParamByName(QStringLiteral("CORTO"))->SetAsInteger(-32768);
        insert.ParamByName(QStringLiteral("ENTERO"))->SetAsInteger(2147483647);
        insert.ParamByName(QStringLiteral("GRANDE"))->SetAsLargeInt(Q_INT64_C(-9223372036854775807));
        // The unscaled value 1234567890123 at scale 2 stands for 12345678901.23, as the read-back
        // text further down confirms.
        insert.ParamByName(QStringLiteral("IMPORTE"))->SetAsBCD(TvnxDecimal{Q_INT64_C(1234567890123), 2});
        // The text is parsed into DECIMAL(18,4) and reads back as the unscaled value
        // -123456789012345678 at scale 4.
        insert.ParamByName(QStringLiteral("EXACTO"))->SetAsString(QStringLiteral("-12345678901234.5678"));
        insert.ParamByName(QStringLiteral("REAL_D"))->SetAsFloat(0.1);
        insert.ParamByName(QStringLiteral("REAL_F"))->SetAsFloat(1.5);
        // 1899-12-30 is day zero of the float date form, so AsFloat on it reads 0.0.
        insert.ParamByName(QStringLiteral("FECHA"))->SetAsDate(QDate(1899, 12, 30));
        insert.ParamByName(QStringLiteral("HORA"))->SetAsTime(QTime(13, 45, 7, 250));
        insert.ParamByName(QStringLiteral("MOMENTO"))->SetAsDateTime(moment);
        insert.ParamByName(QStringLiteral("TEXTO"))->SetAsString(QStringLiteral("Conversión €ñ"));
        insert.ParamByName(QStringLiteral("FIJO"))->SetAsString(QStringLiteral("ab"));
        insert.ParamByName(QStringLiteral("MEMO"))->SetAsString(longText);
        QBuffer in;
        in.setData(everyByte());
        in.open(QIODevice::ReadOnly);
        // Although the read position is 100, the check further down compares against all of
        // everyByte, so LoadFromStream takes the stream from its start.
        in.seek(100); // the whole stream counts, wherever it stands
        insert.ParamByName(QStringLiteral("DATOS"))->LoadFromStream(in);
        insert.ParamByName(QStringLiteral("LOGICO"))->SetAsBoolean(true);
        insert.ExecQuery();

        // Second row: NULL everywhere but the key.
        for (int i = 0; i < insert.Params().Count(); ++i)
            insert.Params().Items(i)->Clear();
        insert.ParamByName(QStringLiteral("ID"))->SetAsInteger(2);
        insert.ExecQuery();
    }

    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SQL() << QStringLiteral("SELECT * FROM TIPOS ORDER BY ID");
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("CORTO"))->AsInteger(), -32768);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ENTERO"))->AsInteger(), 2147483647);
    EXPECT_EQ(q.FieldByName(QStringLiteral("GRANDE"))->AsLargeInt(), Q_INT64_C(-9223372036854775807));
    // With the default options, NUMERIC arrives as ftBCD; compare the EnableBCD test below.
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->DataType(), ftBCD);
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->AsString(), QStringLiteral("12345678901.23"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("EXACTO"))->AsBCD(), (TvnxDecimal{Q_INT64_C(-123456789012345678), 4}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("EXACTO"))->AsString(), QStringLiteral("-12345678901234.5678"));
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("REAL_D"))->AsFloat(), 0.1);
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("REAL_F"))->AsFloat(), 1.5);
    EXPECT_EQ(q.FieldByName(QStringLiteral("FECHA"))->AsDate(), QDate(1899, 12, 30));
    EXPECT_EQ(q.FieldByName(QStringLiteral("FECHA"))->AsFloat(), 0.0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("HORA"))->AsTime(), QTime(13, 45, 7, 250));
    EXPECT_EQ(q.FieldByName(QStringLiteral("MOMENTO"))->AsDateTime(), moment);
    EXPECT_EQ(q.FieldByName(QStringLiteral("TEXTO"))->AsString(), QStringLiteral("Conversión €ñ"));
    // CHAR(10) "ab" reads back without its trailing padding.
    EXPECT_EQ(q.FieldByName(QStringLiteral("FIJO"))->AsString(), QStringLiteral("ab"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("MEMO"))->DataType(), ftMemo);
    EXPECT_EQ(q.FieldByName(QStringLiteral("MEMO"))->AsString(), longText);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATOS"))->DataType(), ftBlob);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    q.FieldByName(QStringLiteral("DATOS"))->SaveToStream(out);
    EXPECT_EQ(out.data(), everyByte());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("LOGICO"))->AsBoolean());

    q.Next();
    ASSERT_FALSE(q.Eof());
    // The loop starts at 1 to skip ID. Every other column is NULL, and AsString on it gives an
    // empty string.
    for (int i = 1; i < q.FieldCount(); ++i) {
        EXPECT_TRUE(q.Fields(i)->IsNull()) << q.Fields(i)->FieldName().toStdString();
        EXPECT_EQ(q.Fields(i)->AsString(), QString());
    }
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST(DAValues, TextTravelsInTheConnectionCharacterSet)
{
    TestDb testDb(QStringLiteral("ISO8859_1"));
    testDb.Exec({QStringLiteral("CREATE TABLE T (S VARCHAR(20), M BLOB SUB_TYPE TEXT)")});
    Session s(testDb, QStringLiteral("ISO8859_1"));
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SQL() << QStringLiteral("INSERT INTO T VALUES (:S, :M)");
    q.ParamByName(QStringLiteral("S"))->SetAsString(QStringLiteral("Añoé"));
    q.ParamByName(QStringLiteral("M"))->SetAsString(QStringLiteral("Canción\r\nÚltima"));
    q.ExecQuery();
    q.SQL().clear();
    q.SQL() << QStringLiteral("SELECT S, CHAR_LENGTH(S), M FROM T");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("Añoé"));
    // "Añoé" stored in an ISO8859_1 column counts four characters.
    EXPECT_EQ(q.Fields(1)->AsInteger(), 4) << "stored as four characters, not as UTF-8 bytes";
    EXPECT_EQ(q.Fields(2)->AsString(), QStringLiteral("Canción\r\nÚltima"));
}

TEST(DAValues, ExactDecimalsCanBeReadAsFloatingPointWhenAsked)
{
    TestDb testDb;
    Session s(testDb);
    // EnableBCD is changed while the connection is closed and takes effect on reopening, after
    // which NUMERIC arrives as ftFloat.
    s.Db->Close();
    s.Db->Options().EnableBCD = false;
    s.Db->Open();
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SQL() << QStringLiteral("SELECT CAST(2.5 AS NUMERIC(9,2)) FROM RDB$DATABASE");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0)->DataType(), ftFloat);
    EXPECT_DOUBLE_EQ(q.Fields(0)->AsFloat(), 2.5);
}

TEST(DAValues, ConversionsBetweenTypes)
{
    TvnxDAParam p;
    p.SetAsString(QStringLiteral("42"));
    EXPECT_EQ(p.AsInteger(), 42);
    p.SetAsString(QStringLiteral("cuarenta"));
    EXPECT_THROW(p.AsInteger(), TvnxDAError);
    p.SetAsFloat(2.5);
    // 2.5 converts to the unscaled value 25 at scale 1.
    EXPECT_EQ(p.AsBCD(), (TvnxDecimal{25, 1}));
    p.SetAsDateTime(QDateTime(QDate(1899, 12, 31), QTime(18, 0)));
    // One day after day zero plus 18 hours, that is 0.75 of a day, gives 1.75.
    EXPECT_DOUBLE_EQ(p.AsFloat(), 1.75);
    p.SetAsFloat(-1.25);
    // For -1.25, the integer part -1 gives 1899-12-29, and the 0.25 fraction gives 6:00 counted
    // forward within that day.
    EXPECT_EQ(p.AsDateTime(), qm::da::naiveDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    p.SetAsString(QStringLiteral("S"));
    // "S" reads as true and "N" as false.
    EXPECT_TRUE(p.AsBoolean());
    p.SetAsString(QStringLiteral("N"));
    EXPECT_FALSE(p.AsBoolean());
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    // A null parameter reads as 0 instead of raising.
    EXPECT_EQ(p.AsInteger(), 0);
    // -5 at scale 3 prints as "-0.005", with the leading zeros filled in.
    EXPECT_EQ(TvnxDecimal({-5, 3}).ToString(), QStringLiteral("-0.005"));
    // 1.25 rescaled to one decimal place rounds up to 1.3.
    EXPECT_EQ(TvnxDecimal({125, 2}).Rescaled(1), (TvnxDecimal{13, 1}));
}

TEST(DAValues, ValuesThatDoNotFitFailOnTheServer)
{
    TestDb testDb;
    testDb.Exec({QStringLiteral("CREATE TABLE T (S VARCHAR(3), N INTEGER)")});
    Session s(testDb);
    TvnxDAQuery q;
    q.SetDatabase(s.Db.get());
    q.SQL() << QStringLiteral("INSERT INTO T VALUES (:S, :N)");
    q.ParamByName(QStringLiteral("S"))->SetAsString(QStringLiteral("demasiado"));
    q.ParamByName(QStringLiteral("N"))->SetAsInteger(1);
    // A string longer than VARCHAR(3) is rejected by the server as a Firebird error, not by a
    // client-side check.
    EXPECT_THROW(q.ExecQuery(), TvnxDAFirebirdError);
    q.ParamByName(QStringLiteral("S"))->SetAsString(QStringLiteral("ok"));
    q.ParamByName(QStringLiteral("N"))->SetAsString(QStringLiteral("no es número"));
    // Non-numeric text sent for an INTEGER parameter also fails on the server, while "12" is
    // converted and accepted.
    EXPECT_THROW(q.ExecQuery(), TvnxDAFirebirdError);
    q.ParamByName(QStringLiteral("N"))->SetAsString(QStringLiteral("12"));
    q.ExecQuery();
}

TEST(DAValues, TextWrittenInOneCharacterSetReadsBackInAnother)
{
    TestDb testDb; // columns in UTF8
    testDb.Exec({QStringLiteral("CREATE TABLE T (M BLOB SUB_TYPE TEXT, S VARCHAR(10))")});
    {
        // Text is sent through an ISO8859_1 connection into UTF8 columns, so the server converts
        // it on the way in.
        Session latin(testDb, QStringLiteral("ISO8859_1"));
        TvnxDAQuery q;
        q.SetDatabase(latin.Db.get());
        q.SQL() << QStringLiteral("INSERT INTO T VALUES (:M, :S)");
        q.ParamByName(QStringLiteral("M"))->SetAsString(QStringLiteral("Año"));
        q.ParamByName(QStringLiteral("S"))->SetAsString(QStringLiteral("Año"));
        q.ExecQuery();
    }
    Session utf8(testDb, QStringLiteral("UTF8"));
    TvnxDAQuery q;
    q.SetDatabase(utf8.Db.get());
    q.SQL() << QStringLiteral("SELECT M, S, OCTET_LENGTH(M) FROM T");
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("Año"));
    EXPECT_EQ(q.Fields(1)->AsString(), QStringLiteral("Año"));
    // "Año" has three characters, and ñ takes two bytes in UTF-8, giving four bytes.
    EXPECT_EQ(q.Fields(2)->AsInteger(), 4) << "stored as UTF-8 in the column";
}
