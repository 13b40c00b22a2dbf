/*
 * Wraps one Firebird DSQL statement. sync rewrites ":NAME" parameters into "?" markers, Prepare
 * allocates and describes the statement, Execute binds the parameter values and runs it, and Fetch
 * walks the cursor. The described input and output variables sit in XSQLDA byte buffers, and each
 * variable's data and null indicator share one companion buffer. Every fetched row is repacked
 * into a compact offset table followed by its values, which the Column* readers decode. Handles
 * are freed when the text, the parameter mode or the database changes, and BLOBs move segment by
 * segment in the used transaction.
 */
#include "DASQL.h"

#include "DAErrors.h"
#include "DATransaction.h"
#include "FbClient.h"

#include <QDateTime>
#include <cstring>

using qm::da::FbApi;

namespace {

// Every prepare, execute and fetch uses SQL dialect 3.
constexpr int kDialect = 3;
constexpr ISC_STATUS kSegmentPartial = 335544366L; // isc_segment: more of the segment follows

// The XSQLDA is kept in a byte vector because its size depends on the variable count; this views
// those bytes as the struct.
XSQLDA* sqlda(std::vector<char>& storage) { return reinterpret_cast<XSQLDA*>(storage.data()); }

void allocSqlda(std::vector<char>& storage, int count)
{
    // Room for at least one variable, even for a count of 0, so the server always gets a usable
    // descriptor; the zero fill leaves every pointer null.
    const int n = count < 1 ? 1 : count;
    storage.assign(XSQLDA_LENGTH(n), 0);
    XSQLDA* da = sqlda(storage);
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
}

// Rounds up to a multiple: align(13, 8) is 16, and align(16, 8) stays 16.
size_t align(size_t offset, size_t to) { return (offset + to - 1) / to * to; }

size_t dataSize(const XSQLVAR& var)
{
    // The low bit of sqltype is the nullable flag, masked off here and throughout.
    switch (var.sqltype & ~1) {
    // A VARYING value carries a 2-byte length word before its text, so sqllen 10 needs 12 bytes.
    case SQL_VARYING: return static_cast<size_t>(var.sqllen) + 2;
    default: return static_cast<size_t>(var.sqllen);
    }
}

// Lays the data and null indicators of every variable out in one buffer.
void layout(XSQLDA* da, std::vector<char>& data, std::vector<TvnxDAColumn>* columns)
{
    // The first pass computes offsets, with each value on an 8-byte boundary and its indicator on
    // a 2-byte one. For a VARYING(10) followed by a SHORT: data 0..11, indicator 12, next data at
    // 16, indicator 18, for 20 bytes in all.
    size_t offset = 0;
    std::vector<std::pair<size_t, size_t>> offsets;
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& var = da->sqlvar[i];
        offset = align(offset, 8);
        const size_t dataOffset = offset;
        offset += dataSize(var);
        offset = align(offset, 2);
        offsets.emplace_back(dataOffset, offset);
        offset += sizeof(ISC_SHORT);
    }
    // The buffer is never empty, even when there are no variables.
    data.assign(offset == 0 ? 1 : offset, 0);
    // Pointers are set only once the buffer has its final size, since assign may move the storage.
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& var = da->sqlvar[i];
        var.sqldata = data.data() + offsets[static_cast<size_t>(i)].first;
        var.sqlind = reinterpret_cast<ISC_SHORT*>(data.data() + offsets[static_cast<size_t>(i)].second);
        // Output columns remember their offsets so PackRowInto can find each value and indicator
        // in FOutData.
        if (columns) {
            TvnxDAColumn& c = (*columns)[static_cast<size_t>(i)];
            c.DataOffset = offsets[static_cast<size_t>(i)].first;
            c.NullOffset = offsets[static_cast<size_t>(i)].second;
        }
    }
}

// A negative scale marks NUMERIC or DECIMAL held in an integer. It becomes BCD only when the
// database enables it, and a float otherwise.
TvnxDAFieldType fieldTypeOf(const XSQLVAR& var, bool enableBCD)
{
    switch (var.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING: return ftString;
    case SQL_SHORT: return var.sqlscale < 0 ? (enableBCD ? ftBCD : ftFloat) : ftSmallint;
    case SQL_LONG: return var.sqlscale < 0 ? (enableBCD ? ftBCD : ftFloat) : ftInteger;
    case SQL_INT64: return var.sqlscale < 0 ? (enableBCD ? ftBCD : ftFloat) : ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ftFloat;
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_BOOLEAN: return ftBoolean;
    // Text BLOBs are delivered as long text, every other BLOB as bytes.
    case SQL_BLOB:
    case SQL_QUAD: return var.sqlsubtype == 1 ? ftMemo : ftBlob;
    default: return ftUnknown;
    }
}

// Server names come with explicit lengths and are read as UTF-8 only up to that length.
QString name(const char* text, short length)
{
    return QString::fromUtf8(text, length);
}

// ISC_DATE counts days from Julian day 2400001, so Julian day 2400011 encodes as 10.
ISC_DATE encodeDate(const QDate& d) { return static_cast<ISC_DATE>(d.toJulianDay() - 2400001); }
// ISC_TIME is in ten-thousandths of a second: 12:00:01.500 is 43201500 ms and travels as
// 432015000.
ISC_TIME encodeTime(const QTime& t) { return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * 10; }
QDate decodeDate(ISC_DATE d) { return QDate::fromJulianDay(static_cast<qint64>(d) + 2400001); }
// Dividing by 10 drops the fourth fraction digit, which QTime cannot hold.
QTime decodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10)); }

// memcpy rather than a cast, because packed rows keep no alignment. Any type other than SHORT or
// LONG is read as 64 bits.
qint64 readInteger(const TvnxDAColumn& c, const char* data)
{
    switch (c.SqlType) {
    case SQL_SHORT: { ISC_SHORT n; std::memcpy(&n, data, sizeof n); return n; }
    case SQL_LONG: { ISC_LONG n; std::memcpy(&n, data, sizeof n); return n; }
    default: { ISC_INT64 n; std::memcpy(&n, data, sizeof n); return n; }
    }
}

// A timestamp is a date word and then a time word, combined through naiveDateTime.
QDateTime decodeTimestamp(const char* data)
{
    ISC_TIMESTAMP ts;
    std::memcpy(&ts, data, sizeof ts);
    return qm::da::naiveDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
}

bool isInteger(short sqlType) { return sqlType == SQL_SHORT || sqlType == SQL_LONG || sqlType == SQL_INT64; }

// Character set ids as they appear in the low byte of a text subtype.
constexpr int kOctets = 1;
constexpr int kCharsetNone = 0;

} // namespace

TvnxDASQL::TvnxDASQL(QObject* parent) : QObject(parent) {}

TvnxDASQL::~TvnxDASQL()
{
    // Handles are freed while the registered database is still known; only then is the
    // registration dropped.
    ReleaseHandles();
    if (FRegisteredWith)
        FRegisteredWith->UnregisterClient(this);
}

void TvnxDASQL::SetDatabase(TvnxDADatabase* database)
{
    // Setting the same database keeps the prepared statement. A different one frees the handles,
    // which belong to the old connection.
    if (database == FDatabase)
        return;
    ReleaseHandles();
    if (FRegisteredWith)
        FRegisteredWith->UnregisterClient(this);
    FRegisteredWith = nullptr;
    FDatabase = database;
    if (database) {
        database->RegisterClient(this);
        FRegisteredWith = database;
    }
}

TvnxDADatabase* TvnxDASQL::UsedDatabase() const
{
    if (FDatabase)
        return FDatabase;
    return FTransaction ? FTransaction->MainDatabase() : nullptr;
}

TvnxDATransaction* TvnxDASQL::UsedTransaction() const
{
    if (FTransaction)
        return FTransaction;
    TvnxDADatabase* database = UsedDatabase();
    return database ? database->DefaultTransaction() : nullptr;
}

void TvnxDASQL::SetSQLText(const QString& text)
{
    FSQL = text.split(QLatin1Char('\n'));
    // Splitting an empty string yields one empty line, so empty text becomes an empty list
    // instead.
    if (text.isEmpty())
        FSQL.clear();
}

TvnxDAParams& TvnxDASQL::Params()
{
    // Parses the current text first, so the list follows any edit made through SQL().
    sync();
    return FParams;
}

bool TvnxDASQL::IsSelect() const
{
    return FStatementType == isc_info_sql_stmt_select || FStatementType == isc_info_sql_stmt_select_for_upd;
}

// Takes the parameters from the text once it changed: every ":NAME" outside
// string literals, quoted names and comments becomes a "?".
void TvnxDASQL::sync()
{
    // Example: "WHERE A = :X OR B = :x" becomes "WHERE A = ? OR B = ?". Params gets the single
    // entry X and FPositions is [0, 0], since names match without regard to case.
    const QString text = SQLText();
    // Parsing again only on a change keeps the prepared statement. Any change unprepares it,
    // because the server text differs.
    if (text == FParsedText && FParamCheck == FParsedWithCheck)
        return;
    if (Prepared())
        Unprepare();
    FParsedText = text;
    FParsedWithCheck = FParamCheck;
    FPositions.clear();
    // With the check off, the text goes to the server as written, FPositions stays empty and
    // Params is left untouched.
    if (!FParamCheck) {
        FServerText = text;
        return;
    }
    QString out;
    QStringList names;
    out.reserve(text.size());
    const qsizetype n = text.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        // A doubled quote inside a literal or quoted name is an escaped quote, not its end. An
        // unterminated one runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += text.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            qsizetype j = text.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            out += text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            qsizetype j = text.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (isNameChar(text[i + 1]) || text[i + 1] == QLatin1Char('"'))) {
            QString paramName;
            qsizetype j = i + 1;
            // A quoted name such as :"My Field" keeps its spaces and case, and both quotes are
            // consumed.
            if (text[j] == QLatin1Char('"')) {
                const qsizetype end = text.indexOf(QLatin1Char('"'), j + 1);
                paramName = text.mid(j + 1, (end < 0 ? n : end) - j - 1);
                j = end < 0 ? n : end + 1;
            } else {
                while (j < n && isNameChar(text[j]))
                    ++j;
                paramName = text.mid(i + 1, j - i - 1);
            }
            // A repeated name reuses the index of its first appearance, so one parameter feeds
            // every marker with that name.
            qsizetype index = -1;
            for (qsizetype k = 0; k < names.size(); ++k)
                if (names[k].compare(paramName, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                names << paramName;
                index = names.size() - 1;
            }
            FPositions.push_back(static_cast<int>(index));
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    FServerText = out;
    // Rebuild receives the distinct names in order of first appearance.
    FParams.Rebuild(names);
}

void TvnxDASQL::ensureReady(TvnxDADatabase*& database, TvnxDATransaction*& transaction)
{
    // Throws when the database is missing or not connected, or when there is no transaction. It
    // starts an idle transaction, and refuses one that is active on another database.
    database = UsedDatabase();
    transaction = UsedTransaction();
    if (database == nullptr || !database->Connected())
        throw TvnxDAError(QStringLiteral("La base de datos no está conectada."));
    if (transaction == nullptr)
        throw TvnxDAError(QStringLiteral("No hay una transacción asignada a la sentencia."));
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    else if (transaction->ActiveDatabase() != database)
        throw TvnxDAError(QStringLiteral("La transacción está activa en otra base de datos."));
}

void TvnxDASQL::Prepare()
{
    sync();
    // Already prepared for the current text, so there is nothing to do.
    if (Prepared())
        return;
    TvnxDADatabase* database = nullptr;
    TvnxDATransaction* transaction = nullptr;
    ensureReady(database, transaction);
    const FbApi& api = database->Api();
    ISC_STATUS status[20] = {};

    // Checked on the rewritten text, so blank SQL fails before any server call.
    if (FServerText.trimmed().isEmpty())
        throw TvnxDAError(QStringLiteral("La sentencia SQL está vacía."));
    // The registration follows the database actually used, so that database's release call reaches
    // this statement.
    if (database != FRegisteredWith) {
        // Bound through the transaction only: still release handles on detach.
        if (FRegisteredWith)
            FRegisteredWith->UnregisterClient(this);
        database->RegisterClient(this);
        FRegisteredWith = database;
    }
    // The comma expression makes the call and then hands status to check, which raises the server
    // error.
    api.check((api.dsql_allocate_statement(status, database->Handle(), &FStatement), status));
    const QByteArray text = database->Codec().encode(FServerText);
    // The output is first described with room for one column; describeOutput describes again when
    // there are more.
    allocSqlda(FOutSqlda, 1);
    // After a failed prepare the handle is dropped, so Prepared() stays false, and then the
    // prepare's own status is raised.
    if (api.dsql_prepare(status, transaction->Handle(), &FStatement, 0, text.constData(), kDialect,
                         sqlda(FOutSqlda))) {
        ISC_STATUS freeStatus[20] = {};
        api.dsql_free_statement(freeStatus, &FStatement, DSQL_drop);
        FStatement = 0;
        api.check(status);
    }

    // The reply is the item byte, a 2-byte length and the value: the statement type that later
    // picks select, procedure or plain execute.
    const char items[] = {isc_info_sql_stmt_type};
    char buffer[16] = {};
    api.check((api.dsql_sql_info(status, &FStatement, sizeof items, items, sizeof buffer, buffer), status));
    if (buffer[0] == isc_info_sql_stmt_type) {
        const int length = static_cast<int>(qm::da::readPortable(buffer + 1, 2));
        FStatementType = static_cast<int>(qm::da::readPortable(buffer + 3, length));
    }
    describeOutput(api, status);

    // Inputs use the same scheme: describe with one slot, then enlarge and describe again if sqld
    // exceeds it.
    allocSqlda(FInSqlda, 1);
    api.check((api.dsql_describe_bind(status, &FStatement, 1, sqlda(FInSqlda)), status));
    const int inputs = sqlda(FInSqlda)->sqld;
    if (inputs > sqlda(FInSqlda)->sqln) {
        allocSqlda(FInSqlda, inputs);
        api.check((api.dsql_describe_bind(status, &FStatement, 1, sqlda(FInSqlda)), status));
    }
    // A copy of the described inputs is kept, because fillInput overwrites the XSQLVARs with the
    // types the values actually travel in.
    FInDescribed.assign(sqlda(FInSqlda)->sqlvar, sqlda(FInSqlda)->sqlvar + inputs);
}

void TvnxDASQL::describeOutput(const FbApi& api, ISC_STATUS* status)
{
    XSQLDA* out = sqlda(FOutSqlda);
    // The prepare filled only sqln entries, while sqld gives the real column count. More columns
    // need a bigger descriptor and a second describe.
    if (out->sqld > out->sqln) {
        allocSqlda(FOutSqlda, out->sqld);
        api.check((api.dsql_describe(status, &FStatement, 1, sqlda(FOutSqlda)), status));
        out = sqlda(FOutSqlda);
    }
    // Reached from Prepare after ensureReady, so the used database is set.
    const bool enableBCD = UsedDatabase()->Options().EnableBCD;
    FColumns.assign(static_cast<size_t>(out->sqld), {});
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR& var = out->sqlvar[i];
        TvnxDAColumn& c = FColumns[static_cast<size_t>(i)];
        c.Name = name(var.aliasname, var.aliasname_length);
        c.FieldName = name(var.sqlname, var.sqlname_length);
        c.RelationName = name(var.relname, var.relname_length);
        c.SqlType = static_cast<short>(var.sqltype & ~1);
        c.SubType = var.sqlsubtype;
        c.Scale = var.sqlscale;
        c.Length = var.sqllen;
        c.Type = fieldTypeOf(var, enableBCD);
    }
    layout(out, FOutData, &FColumns);
    // The longest packed row: a 4-byte offset per column plus each full length, and 2 more for a
    // VARYING length word. For INTEGER and VARCHAR(20): 8 + 4 + 22 = 34.
    FMaxPackedRowSize = FColumns.size() * sizeof(quint32);
    for (const TvnxDAColumn& c : FColumns)
        FMaxPackedRowSize += static_cast<size_t>(c.Length) + (c.SqlType == SQL_VARYING ? sizeof(ISC_USHORT) : 0);
}

void TvnxDASQL::Unprepare()
{
    ReleaseHandles();
}

void TvnxDASQL::ReleaseHandles()
{
    // The cursor flags reset even when no statement exists.
    FCursorOpen = false;
    FSingletonPending = false;
    if (FStatement == 0)
        return;
    TvnxDADatabase* database = FRegisteredWith;
    // The handle is dropped on the server only while the registered database is connected;
    // otherwise it is just forgotten.
    if (database && database->Connected()) {
        ISC_STATUS status[20] = {};
        database->Api().dsql_free_statement(status, &FStatement, DSQL_drop);
    }
    FStatement = 0;
    FStatementType = 0;
}

void TvnxDASQL::CloseCursor()
{
    // Any pending procedure row is discarded.
    FSingletonPending = false;
    if (!FCursorOpen)
        return;
    FCursorOpen = false;
    TvnxDADatabase* database = FRegisteredWith;
    if (FStatement && database && database->Connected()) {
        ISC_STATUS status[20] = {};
        // DSQL_close ends the cursor but keeps the statement prepared for another Execute.
        database->Api().dsql_free_statement(status, &FStatement, DSQL_close);
    }
}

void TvnxDASQL::CursorLost()
{
    // The server closed the cursor with the transaction: nothing to free.
    if (FCursorOpen)
        FCursorLost = true;
    FCursorOpen = false;
}

void TvnxDASQL::Execute()
{
    // Prepare returns early when already prepared, so ensureReady still runs to start an idle
    // transaction. Closing the old cursor first lets the same statement run again.
    Prepare();
    CloseCursor();
    TvnxDADatabase* database = nullptr;
    TvnxDATransaction* transaction = nullptr;
    ensureReady(database, transaction);
    const FbApi& api = database->Api();
    ISC_STATUS status[20] = {};

    // Reset here so that CursorWasLost describes only this execution's cursor.
    FCursorLost = false;
    fillInput(*database, *transaction);
    // With no inputs, a null descriptor is passed.
    XSQLDA* in = FInDescribed.empty() ? nullptr : sqlda(FInSqlda);
    FRowsAffected = -1;
    // A procedure with outputs returns its single row straight into FOutData, and Fetch hands it
    // out once.
    if (FStatementType == isc_info_sql_stmt_exec_procedure && !FColumns.empty()) {
        api.check((api.dsql_execute2(status, transaction->Handle(), &FStatement, kDialect, in, sqlda(FOutSqlda)), status));
        FSingletonPending = true;
    } else {
        api.check((api.dsql_execute(status, transaction->Handle(), &FStatement, kDialect, in), status));
        if (IsSelect()) {
            FCursorOpen = true;
            // The open cursor is registered with its transaction, the counterpart of CursorLost.
            transaction->RegisterCursor(this);
        }
    }
    if (FQueryRowsAffected && !IsSelect())
        readRowsAffected();
    // A retaining commit keeps the transaction running for other statements that use it.
    if (FAutoCommit && !IsSelect())
        transaction->CommitRetaining();
}

void TvnxDASQL::readRowsAffected()
{
    const FbApi& api = UsedDatabase()->Api();
    ISC_STATUS status[20] = {};
    const char items[] = {isc_info_sql_records};
    char buffer[64] = {};
    api.check((api.dsql_sql_info(status, &FStatement, sizeof items, items, sizeof buffer, buffer), status));
    if (buffer[0] != isc_info_sql_records)
        return;
    int count = 0;
    // The reply holds isc_info_sql_records and a 2-byte length, then sub-items of an item byte, a
    // 2-byte length and a value up to isc_info_end. p starts past the outer header.
    const char* p = buffer + 3;
    const char* end = buffer + sizeof buffer;
    while (p < end && *p != isc_info_end) {
        const char item = *p;
        const int length = static_cast<int>(qm::da::readPortable(p + 1, 2));
        const int value = static_cast<int>(qm::da::readPortable(p + 3, length));
        // Inserted, updated and deleted rows are summed, and other counts are skipped. An UPDATE
        // that touches 3 rows reports 3.
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count
            || item == isc_info_req_delete_count)
            count += value;
        p += 3 + length;
    }
    FRowsAffected = count;
}

namespace {

// A parameter's value as it travels to the server.
struct Wire {
    short type;
    short subtype;
    short scale;
    QByteArray bytes;
    bool null;
};

template <typename T>
QByteArray bytesOf(const T& AValue)
{
    // The raw bytes of the value in host order.
    return QByteArray(reinterpret_cast<const char*>(&AValue), sizeof AValue);
}

QString parameterCountMessage(int AExpected, std::size_t AGiven)
{
    return QStringLiteral("La sentencia espera %1 parámetros y tiene %2.").arg(AExpected).arg(AGiven);
}

// A value that is neither NULL, nor a BLOB, nor a boolean for a boolean
// parameter: sent in the type it has.
Wire scalarWire(const QVariant& v, const XSQLVAR& target, TvnxDADatabase& database)
{
    // Every listed integer width travels as 64 bits, and the server converts to the parameter's
    // type.
    switch (v.typeId()) {
    case QMetaType::Bool:
        // A bool whose parameter is not BOOLEAN goes as SMALLINT 1 or 0.
        return {SQL_SHORT, 0, 0, bytesOf(static_cast<ISC_SHORT>(v.toBool() ? 1 : 0)), false};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::LongLong:
        return {SQL_INT64, 0, 0, bytesOf(static_cast<ISC_INT64>(v.toLongLong())), false};
    case QMetaType::Double:
    case QMetaType::Float:
        return {SQL_DOUBLE, 0, 0, bytesOf(v.toDouble()), false};
    case QMetaType::QDate:
        return {SQL_TYPE_DATE, 0, 0, bytesOf(encodeDate(v.toDate())), false};
    case QMetaType::QTime:
        return {SQL_TYPE_TIME, 0, 0, bytesOf(encodeTime(v.toTime())), false};
    case QMetaType::QDateTime: {
        // The date and time as written, whatever zone the value names.
        const QDateTime dt = v.toDateTime();
        return {SQL_TIMESTAMP, 0, 0, bytesOf(ISC_TIMESTAMP{encodeDate(dt.date()), encodeTime(dt.time())}), false};
    }
    case QMetaType::QByteArray:
        return {SQL_VARYING, kOctets, 0, v.toByteArray(), false};
    default:
        break;
    }
    // A decimal keeps its digits: unscaled 1234 with Scale 2 travels as INT64 1234 with sqlscale
    // -2, meaning 12.34.
    if (v.metaType() == QMetaType::fromType<TvnxDecimal>()) {
        const TvnxDecimal d = v.value<TvnxDecimal>();
        return {SQL_INT64, 0, static_cast<short>(-d.Scale), bytesOf(static_cast<ISC_INT64>(d.Unscaled)), false};
    }
    // Anything else goes as text. It carries the target's character set when the target is text,
    // and subtype 0 otherwise.
    const short targetType = static_cast<short>(target.sqltype & ~1);
    const bool textTarget = targetType == SQL_TEXT || targetType == SQL_VARYING;
    return {SQL_VARYING, static_cast<short>(textTarget ? target.sqlsubtype : 0), 0,
            database.Codec().encode(qm::da::toString(v)), false};
}

// Parameter AIndex's value (0-based) for the parameter described by target.
Wire wireOf(const QVariant& v, const XSQLVAR& target, int AIndex, TvnxDADatabase& database,
            TvnxDATransaction& transaction)
{
    const short targetType = static_cast<short>(target.sqltype & ~1);
    Wire w{targetType, target.sqlsubtype, target.sqlscale, {}, false};
    // A NULL still gets a zeroed buffer of the parameter's full size, so the layout reserves its
    // room.
    if (!v.isValid() || v.isNull()) {
        w.null = true;
        w.bytes = QByteArray(target.sqllen + (targetType == SQL_VARYING ? 2 : 0), '\0');
    } else if (targetType == SQL_BLOB) {
        const QByteArray content = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                                       : database.Codec().encode(qm::da::toString(v));
        w.bytes = bytesOf(TvnxDASQL::WriteBlob(database, transaction, content));
    } else if (targetType == SQL_BOOLEAN && v.typeId() != QMetaType::QString) {
        w.bytes = QByteArray(1, qm::da::toBool(v) ? 1 : 0);
    } else {
        w = scalarWire(v, target, database);
    }
    // The limit applies to the converted bytes, and the message numbers parameters from 1.
    if (w.bytes.size() > 32765)
        throw TvnxDAError(QStringLiteral("El valor del parámetro %1 es demasiado largo.").arg(AIndex + 1));
    return w;
}

} // namespace

// The parameters that feed the statement's AInputs inputs, in their order.
std::vector<TvnxDAParam*> TvnxDASQL::inputValues(int AInputs) const
{
    std::vector<TvnxDAParam*> values;
    // With ParamCheck, each "?" takes the parameter at its position, so a name used twice feeds
    // two inputs. Without it, the inputs take the non-output, non-result parameters in list order.
    if (FParamCheck) {
        for (int index : FPositions)
            values.push_back(FParams.Items(index));
    } else {
        for (int i = 0; i < FParams.Count() && static_cast<int>(values.size()) < AInputs; ++i)
            if (FParams.Items(i)->ParamType() != ptOutput && FParams.Items(i)->ParamType() != ptResult)
                values.push_back(FParams.Items(i));
    }
    // A count mismatch throws before anything is sent.
    if (static_cast<int>(values.size()) != AInputs)
        throw TvnxDAError(parameterCountMessage(AInputs, values.size()));
    return values;
}

// Each value travels in the form it has; the server converts it to the
// parameter's type, with its own errors for values that do not fit.
void TvnxDASQL::fillInput(TvnxDADatabase& database, TvnxDATransaction& transaction)
{
    const int inputs = static_cast<int>(FInDescribed.size());
    // A statement without inputs leaves the descriptor untouched.
    if (inputs == 0)
        return;
    const std::vector<TvnxDAParam*> values = inputValues(inputs);

    // First the wire form of every value, then one buffer for all of them.
    std::vector<Wire> wires;
    // Every wire is built first, because layout needs all the sizes at once.
    for (int i = 0; i < inputs; ++i)
        wires.push_back(wireOf(values[static_cast<size_t>(i)]->Value(), FInDescribed[static_cast<size_t>(i)], i,
                               database, transaction));

    XSQLDA* in = sqlda(FInSqlda);
    in->sqld = static_cast<ISC_SHORT>(inputs);
    for (int i = 0; i < inputs; ++i) {
        XSQLVAR& var = in->sqlvar[i];
        const Wire& w = wires[static_cast<size_t>(i)];
        // Starting from the described copy keeps the fields not set below, and the | 1 makes each
        // indicator count. A non-NULL 5-byte text gets sqllen 5, and layout adds room for the
        // length word.
        var = FInDescribed[static_cast<size_t>(i)];
        var.sqltype = static_cast<ISC_SHORT>(w.type | 1);
        var.sqlsubtype = w.subtype;
        var.sqlscale = w.scale;
        // A NULL of a VARYING parameter keeps the parameter's length; its bytes count the length word too.
        var.sqllen = static_cast<ISC_SHORT>(w.bytes.size() - (w.null && w.type == SQL_VARYING ? 2 : 0));
    }
    // layout then points each sqldata and sqlind into FInData.
    layout(in, FInData, nullptr);
    for (int i = 0; i < inputs; ++i) {
        XSQLVAR& var = in->sqlvar[i];
        const Wire& w = wires[static_cast<size_t>(i)];
        *var.sqlind = w.null ? -1 : 0;
        if (w.null)
            continue;
        // VARYING data is the 2-byte length followed by the bytes: "abc" is written as 3 and then
        // "abc".
        if (w.type == SQL_VARYING) {
            const ISC_USHORT length = static_cast<ISC_USHORT>(w.bytes.size());
            std::memcpy(var.sqldata, &length, 2);
            std::memcpy(var.sqldata + 2, w.bytes.constData(), static_cast<size_t>(w.bytes.size()));
        } else {
            std::memcpy(var.sqldata, w.bytes.constData(), static_cast<size_t>(w.bytes.size()));
        }
    }
}

namespace {
// An all-ones entry in the offset table marks a NULL column in a packed row.
constexpr quint32 kNullValue = 0xFFFFFFFFu;
}

size_t TvnxDASQL::PackRowInto(char* target) const
{
    // Values start after the table of one 4-byte offset per column. A 3-char VARCHAR and then a
    // NULL give offsets 8 and all ones, 5 value bytes, and a return of 13.
    size_t used = FColumns.size() * sizeof(quint32);
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const TvnxDAColumn& c = FColumns[i];
        ISC_SHORT indicator;
        std::memcpy(&indicator, FOutData.data() + c.NullOffset, sizeof indicator);
        quint32 offset = kNullValue;
        // A negative indicator means NULL, and SQL_NULL columns always pack as NULL.
        if (indicator >= 0 && c.SqlType != SQL_NULL) {
            offset = static_cast<quint32>(used);
            const char* data = FOutData.data() + c.DataOffset;
            size_t length = static_cast<size_t>(c.Length);
            // A VARYING copies only its length word and actual text; every other type copies
            // Length bytes.
            if (c.SqlType == SQL_VARYING) {
                ISC_USHORT textLength;
                std::memcpy(&textLength, data, sizeof textLength);
                length = textLength + sizeof textLength;
            }
            std::memcpy(target + used, data, length);
            used += length;
        }
        std::memcpy(target + i * sizeof(quint32), &offset, sizeof offset);
    }
    return used;
}

const std::vector<char>& TvnxDASQL::RowBuffer() const
{
    // The buffer is grown to the maximum, packed, then shrunk to the bytes used, and repacked only
    // after a Fetch marks it stale.
    if (FPackedStale) {
        FPackedRow.resize(MaxPackedRowSize());
        FPackedRow.resize(PackRowInto(FPackedRow.data()));
        FPackedStale = false;
    }
    return FPackedRow;
}

bool TvnxDASQL::Fetch()
{
    // The row from dsql_execute2 is already in FOutData, so the first Fetch only marks it for
    // packing.
    if (FSingletonPending) {
        FSingletonPending = false;
        FPackedStale = true;
        return true;
    }
    if (!FCursorOpen)
        return false;
    const FbApi& api = FRegisteredWith->Api();
    ISC_STATUS status[20] = {};
    const ISC_STATUS rc = api.dsql_fetch(status, &FStatement, kDialect, sqlda(FOutSqlda));
    // 100 means no more rows: the cursor closes and false is returned.
    if (rc == 100) {
        CloseCursor();
        return false;
    }
    if (rc != 0) {
        // The cursor is marked closed before check throws, so a later Fetch returns false.
        FCursorOpen = false;
        api.check(status);
    }
    FPackedStale = true;
    return true;
}

bool TvnxDASQL::ColumnIsNull(int index, const char* row) const { return columnData(index, row) == nullptr; }

// Text of a CHAR or VARCHAR column in the connection's character set; a
// column without one (NONE) arrives as stored (TextCodec::decodeUntagged).
QString TvnxDASQL::decodeText(const TvnxDAColumn& c, const char* data) const
{
    const qm::da::TextCodec& codec = UsedDatabase()->Codec();
    // The low byte of the subtype is the character set; NONE goes through decodeUntagged.
    const bool untagged = (c.SubType & 0xFF) == kCharsetNone;
    const auto decode = [&](const char* text, qsizetype length) {
        return untagged ? codec.decodeUntagged(text, length) : codec.decode(text, length);
    };
    if (c.SqlType == SQL_VARYING) {
        ISC_USHORT length;
        std::memcpy(&length, data, 2);
        return decode(data + 2, length);
    }
    // A CHAR(5) holding "ab   " decodes as "ab".
    qsizetype length = c.Length;
    while (length > 0 && data[length - 1] == ' ')
        --length; // fixed-length text loses its padding
    return decode(data, length);
}

const char* TvnxDASQL::columnData(int index, const char* row) const
{
    quint32 offset;
    // The column's 4-byte offset is read from the table at the start of the row.
    std::memcpy(&offset, row + static_cast<size_t>(index) * sizeof offset, sizeof offset);
    return offset == kNullValue ? nullptr : row + offset;
}

bool TvnxDASQL::ColumnInteger(int index, const char* row, qint64& out) const
{
    const TvnxDAColumn& c = FColumns[static_cast<size_t>(index)];
    const char* data = columnData(index, row);
    // Scaled NUMERIC values are refused here, leaving them to ColumnValue.
    if (data == nullptr || !isInteger(c.SqlType) || c.Scale < 0)
        return false;
    out = readInteger(c, data);
    return true;
}

bool TvnxDASQL::ColumnDecimal(int index, const char* row, TvnxDecimal& out) const
{
    const TvnxDAColumn& c = FColumns[static_cast<size_t>(index)];
    const char* data = columnData(index, row);
    // Only negative-scale integers typed BCD qualify; with BCD off they read as doubles through
    // ColumnValue.
    if (data == nullptr || !isInteger(c.SqlType) || c.Scale >= 0 || c.Type != ftBCD)
        return false;
    out = TvnxDecimal{readInteger(c, data), -c.Scale};
    return true;
}

bool TvnxDASQL::ColumnText(int index, const char* row, QString& out) const
{
    const TvnxDAColumn& c = FColumns[static_cast<size_t>(index)];
    const char* data = columnData(index, row);
    // OCTETS text is raw bytes, which ColumnValue returns as a QByteArray.
    if (data == nullptr || (c.SqlType != SQL_TEXT && c.SqlType != SQL_VARYING) || (c.SubType & 0xFF) == kOctets)
        return false;
    out = decodeText(c, data);
    return true;
}

bool TvnxDASQL::ColumnTimestamp(int index, const char* row, QDateTime& out) const
{
    const char* data = columnData(index, row);
    if (data == nullptr || FColumns[static_cast<size_t>(index)].SqlType != SQL_TIMESTAMP)
        return false;
    out = decodeTimestamp(data);
    return true;
}

QVariant TvnxDASQL::ColumnValue(int index, const char* row) const
{
    const char* data = columnData(index, row);
    if (data == nullptr)
        return {};
    const TvnxDAColumn& c = FColumns[static_cast<size_t>(index)];
    // SQL_LONG 12345 with Scale -2 becomes TvnxDecimal{12345, 2} when typed BCD, and 123.45 as a
    // double otherwise. Scale 0 gives an int, or a qlonglong for INT64.
    auto scaled = [&](qint64 n) -> QVariant {
        if (c.Scale >= 0)
            return c.SqlType == SQL_INT64 ? QVariant(static_cast<qlonglong>(n)) : QVariant(static_cast<int>(n));
        const TvnxDecimal d{n, -c.Scale};
        return c.Type == ftBCD ? QVariant::fromValue(d) : QVariant(d.ToDouble());
    };
    switch (c.SqlType) {
    case SQL_TEXT:
        // An OCTETS CHAR keeps its full length, padding included.
        if ((c.SubType & 0xFF) == kOctets)
            return QByteArray(data, c.Length);
        return decodeText(c, data);
    case SQL_VARYING: {
        if ((c.SubType & 0xFF) == kOctets) {
            ISC_USHORT length;
            std::memcpy(&length, data, 2);
            return QByteArray(data + 2, length);
        }
        return decodeText(c, data);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return scaled(readInteger(c, data));
    case SQL_FLOAT: { float f; std::memcpy(&f, data, sizeof f); return static_cast<double>(f); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: { double d; std::memcpy(&d, data, sizeof d); return d; }
    case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, data, sizeof d); return decodeDate(d); }
    case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, data, sizeof t); return decodeTime(t); }
    case SQL_TIMESTAMP: return decodeTimestamp(data);
    case SQL_BOOLEAN: return data[0] != 0;
    case SQL_BLOB:
    case SQL_QUAD: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        // Only the id is in the row; the content is read now, which needs the transaction still
        // running.
        TvnxDADatabase* database = UsedDatabase();
        TvnxDATransaction* transaction = UsedTransaction();
        if (!database || !transaction || !transaction->InTransaction())
            throw TvnxDAError(QStringLiteral("No se puede leer el BLOB '%1': la transacción ya terminó.").arg(c.Name));
        const QByteArray bytes = ReadBlob(*database, *transaction, id);
        // Subtype 1 is text, decoded with the connection's codec.
        if (c.SubType == 1)
            return database->Codec().decode(bytes.constData(), bytes.size());
        return bytes;
    }
    default: return {};
    }
}

QByteArray TvnxDASQL::ReadBlob(TvnxDADatabase& database, TvnxDATransaction& transaction, const ISC_QUAD& id)
{
    const FbApi& api = database.Api();
    ISC_STATUS status[20] = {};
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    api.check((api.open_blob2(status, database.Handle(), transaction.Handle(), &blob, &blobId, 0, nullptr), status));
    QByteArray bytes;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        // Segments up to the buffer size are appended until end of stream. A partial status means
        // the segment continues on the next call.
        const ISC_STATUS rc = api.get_segment(status, &blob, &got, sizeof buffer, buffer);
        if (rc == 0 || status[1] == kSegmentPartial) {
            bytes.append(buffer, got);
            continue;
        }
        if (status[1] == isc_segstr_eof)
            break;
        ISC_STATUS closeStatus[20] = {};
        // The blob is closed with its own status array, so the get_segment error is the one
        // raised.
        api.close_blob(closeStatus, &blob);
        api.check(status);
    }
    api.check((api.close_blob(status, &blob), status));
    return bytes;
}

ISC_QUAD TvnxDASQL::WriteBlob(TvnxDADatabase& database, TvnxDATransaction& transaction, const QByteArray& bytes)
{
    const FbApi& api = database.Api();
    ISC_STATUS status[20] = {};
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    api.check((api.create_blob2(status, database.Handle(), transaction.Handle(), &blob, &id, 0, nullptr), status));
    // Written in segments of 32768 bytes: 70000 bytes go as 32768, 32768 and 4464.
    for (qsizetype offset = 0; offset < bytes.size(); offset += 32768) {
        const auto length = static_cast<unsigned short>(std::min<qsizetype>(32768, bytes.size() - offset));
        if (api.put_segment(status, &blob, length, bytes.constData() + offset)) {
            ISC_STATUS cancelStatus[20] = {};
            // The blob is cancelled with its own status array, so the put_segment error is the one
            // raised.
            api.cancel_blob(cancelStatus, &blob);
            api.check(status);
        }
    }
    // The id returned after closing is what wireOf sends as the parameter value.
    api.check((api.close_blob(status, &blob), status));
    return id;
}
