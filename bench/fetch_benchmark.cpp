// Reads 100,000 rows of a few typed columns through TvnxDAQuery and through
// the client library's plain fetch loop in the same run, and prints how much
// longer the query takes (goal: at most 1.2 times the plain loop).
//
// Needs the test server's settings in the environment
// (source scripts/test-settings.sh).
#include "DADatabase.h"
#include "DAErrors.h"
#include "DAQuery.h"
#include "DASQL.h"
#include "DATransaction.h"
#include "FbClient.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Rows inserted once, then read by both readers in every round.
constexpr int kRows = 100000;
// Each timing reported is the minimum across this many rounds.
constexpr int kRounds = 12;
// The column order fixes the indexes that viaPlainLoop reads: 0 ID, 1 NOMBRE, 2 IMPORTE, 3
// MOMENTO.
const char* kSelect = "SELECT ID, NOMBRE, IMPORTE, MOMENTO FROM DATOS";

QString setting(const char* name)
{
    const char* value = std::getenv(name);
    // A missing or empty variable exits with code 2 before any connection is tried.
    if (value == nullptr || *value == '\0') {
        std::fprintf(stderr, "%s is not set: source scripts/test-settings.sh first\n", name);
        std::exit(2);
    }
    return QString::fromUtf8(value);
}

// What a reader keeps of each row; summed so the work cannot be skipped.
struct Checksum {
    qint64 ids = 0;
    qint64 textLength = 0;
    qint64 cents = 0;
    qint64 days = 0;
    bool operator==(const Checksum& o) const
    {
        return ids == o.ids && textLength == o.textLength && cents == o.cents && days == o.days;
    }
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// This process's own processor time: the part of a read the server's work and
// the machine's other load do not blur.
double cpuSeconds()
{
    // CLOCK_PROCESS_CPUTIME_ID counts the processor time of all the process's threads.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// noinline keeps each reader a separate call, so neither is optimised together with the timing
// code around it.
[[gnu::noinline]] Checksum viaQuery(TvnxDADatabase& db, TvnxDATransaction& tr)
{
    Checksum sum;
    TvnxDAQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.SQL() << QString::fromLatin1(kSelect);
    q.ExecQuery();
    // Fields are looked up once, so the loop times only per-row access.
    TvnxDAField* id = q.FieldByName(QStringLiteral("ID"));
    TvnxDAField* nombre = q.FieldByName(QStringLiteral("NOMBRE"));
    TvnxDAField* importe = q.FieldByName(QStringLiteral("IMPORTE"));
    TvnxDAField* momento = q.FieldByName(QStringLiteral("MOMENTO"));
    while (!q.Eof()) {
        sum.ids += id->AsInteger();
        sum.textLength += nombre->AsString().size();
        // NUMERIC(15,2) comes as an integer count of hundredths; row 3 holds 3.75, which adds 375.
        sum.cents += importe->AsBCD().Unscaled;
        sum.days += momento->AsDateTime().date().toJulianDay();
        q.Next();
    }
    q.Close();
    return sum;
}

[[gnu::noinline]] Checksum viaPlainLoop(TvnxDADatabase& db, TvnxDATransaction& tr)
{
    const qm::da::FbApi& api = db.Api();
    ISC_STATUS status[20] = {};
    isc_stmt_handle stmt = 0;
    // The comma expression makes the call and then hands its status vector to check, which turns
    // an error status into an exception.
    api.check((api.dsql_allocate_statement(status, db.Handle(), &stmt), status));
    std::vector<char> storage(XSQLDA_LENGTH(4));
    // The descriptor of XSQLDA_LENGTH(4) bytes lives in the vector, so it is freed on every way
    // out.
    auto* out = reinterpret_cast<XSQLDA*>(storage.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 4;
    // Dialect 3; the prepare describes the four output columns, filling each sqlvar's type and
    // length.
    api.check((api.dsql_prepare(status, tr.Handle(), &stmt, 0, kSelect, 3, out), status));
    std::vector<std::vector<char>> data(4);
    std::vector<ISC_SHORT> nulls(4);
    for (int i = 0; i < 4; ++i) {
        XSQLVAR& v = out->sqlvar[i];
        // Two extra bytes hold the VARCHAR length prefix that precedes the text.
        data[i].resize(static_cast<size_t>(v.sqllen) + 2);
        v.sqldata = data[i].data();
        v.sqlind = &nulls[i];
    }
    api.check((api.dsql_execute(status, tr.Handle(), &stmt, 3, nullptr), status));
    Checksum sum;
    // The fetch returns 0 for each row delivered; a nonzero code, such as the end of the cursor,
    // ends the loop.
    while (api.dsql_fetch(status, &stmt, 3, out) == 0) {
        ISC_LONG id;
        // memcpy reads from the unaligned char buffers; the widths 4, 2 and 8 are INTEGER, the
        // VARCHAR length and the 64-bit NUMERIC.
        std::memcpy(&id, data[0].data(), 4);
        ISC_USHORT length;
        std::memcpy(&length, data[1].data(), 2);
        // The QString is built as the query builds it, so both readers pay for decoding.
        const QString nombre = QString::fromUtf8(data[1].data() + 2, length);
        ISC_INT64 cents;
        std::memcpy(&cents, data[2].data(), 8);
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data[3].data(), sizeof ts);
        const QDateTime momento(QDate::fromJulianDay(ts.timestamp_date + 2400001),
                                QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.timestamp_time / 10)), Qt::UTC);
        sum.ids += id;
        sum.textLength += nombre.size();
        sum.cents += cents;
        sum.days += momento.date().toJulianDay();
    }
    // DSQL_drop releases the statement handle entirely.
    api.dsql_free_statement(status, &stmt, DSQL_drop);
    return sum;
}

} // namespace

int main()
{
    // Builds a connection string of the form host/port:path.
    const QString prefix = setting("QUILLMAST_TEST_FB_HOST") + QLatin1Char('/') + setting("QUILLMAST_TEST_FB_PORT")
                           + QLatin1Char(':');
    const QString user = setting("QUILLMAST_TEST_FB_USER");
    const QString password = setting("QUILLMAST_TEST_FB_PASSWORD");
    // The database file lives in a folder that QTemporaryDir removes when main returns.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qm_bench_XXXXXX"));
    const QString connection = prefix + dir.filePath(QStringLiteral("bench.fdb"));

    try {
        auto api = qm::da::loadFbClient(QStringLiteral("fbclient.dll"));
        const QByteArray create = QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' DEFAULT CHARACTER SET UTF8")
                                      .arg(connection, user, password)
                                      .toUtf8();
        ISC_STATUS status[20] = {};
        isc_db_handle handle = 0;
        isc_tr_handle none = 0;
        // CREATE DATABASE through execute_immediate both creates the database and attaches to it;
        // detaching right away lets TvnxDADatabase open it on its own.
        api->check((api->dsql_execute_immediate(status, &handle, &none, 0, create.constData(), 3, nullptr), status));
        api->check((api->detach_database(status, &handle), status));

        TvnxDADatabase db;
        TvnxDATransaction tr;
        tr.SetDefaultDatabase(&db);
        db.SetDefaultTransaction(&tr);
        db.SetDatabase(connection);
        db.SetUsername(user);
        db.SetPassword(password);
        db.Options().Charset = QStringLiteral("UTF8");
        db.Open();
        db.ExecSQL(QStringLiteral(
            "CREATE TABLE DATOS (ID INTEGER NOT NULL, NOMBRE VARCHAR(40), IMPORTE NUMERIC(15,2), MOMENTO TIMESTAMP)"));
        // The table is committed before the block inserts into it.
        tr.Commit();
        db.SQL().SetParamCheck(false); // the block's own variables are written with a colon
        db.ExecSQL(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO DATOS VALUES (:I, 'Empresa número ' || :I, :I * 1.25, "
            "DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00')); I = I + 1; END END").arg(kRows));
        tr.Commit();

        double bestQuery = 1e9;
        double bestPlain = 1e9;
        double cpuQuery = 1e9;
        double cpuPlain = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            // Each round reads inside its own transaction, committed after both readers finish.
            tr.StartTransaction();
            Checksum plain, query;
            // Alternate which reader goes first, so neither always meets a warmer cache.
            for (int turn = 0; turn < 2; ++turn) {
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = cpuSeconds();
                // Round 0 runs the plain loop first, round 1 runs the query first, and so on
                // alternately.
                if ((turn == 0) == (round % 2 == 0)) {
                    plain = viaPlainLoop(db, tr);
                    bestPlain = std::min(bestPlain, seconds(start));
                    cpuPlain = std::min(cpuPlain, cpuSeconds() - cpuStart);
                } else {
                    query = viaQuery(db, tr);
                    bestQuery = std::min(bestQuery, seconds(start));
                    cpuQuery = std::min(cpuQuery, cpuSeconds() - cpuStart);
                }
            }
            tr.Commit();
            // Both readers must produce the same sums in every round, or the timings would compare
            // different work.
            if (!(plain == query)) {
                std::fprintf(stderr, "the two readers disagree\n");
                return 1;
            }
        }
        db.Close();
        std::printf("rows: %d, best of %d rounds\n", kRows, kRounds);
        std::printf("plain fetch loop: %.1f ms\n", bestPlain * 1000);
        std::printf("TvnxDAQuery:      %.1f ms\n", bestQuery * 1000);
        std::printf("client processor time: plain %.1f ms, TvnxDAQuery %.1f ms\n", cpuPlain * 1000, cpuQuery * 1000);
        // Query time over plain time: 120 ms against 100 ms prints 1.20, right at the goal.
        std::printf("ratio: %.2f (goal <= 1.20)\n", bestQuery / bestPlain);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}
