#pragma once
// One SQL statement on a database and a transaction: parameters written as
// a colon and a name, prepare, execute, and the cursor of a select.
#include "DAParam.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <ibase.h>
#include <vector>

#include "DADatabase.h"

class TvnxDATransaction;

// A result column (or output parameter) as the server described it.
struct TvnxDAColumn {
    QString Name;          // the alias: the name fields are addressed by
    QString FieldName;     // the column's own name in its table
    QString RelationName;
    short SqlType = 0;     // without the null flag
    short SubType = 0;
    short Scale = 0;
    short Length = 0;
    TvnxDAFieldType Type = ftUnknown;
    size_t DataOffset = 0;
    size_t NullOffset = 0;
};

class TvnxDASQL : public QObject, public TvnxDADatabaseClient {
    Q_OBJECT
public:
    explicit TvnxDASQL(QObject* parent = nullptr);
    ~TvnxDASQL() override;

    TvnxDADatabase* Database() const { return FDatabase; }
    void SetDatabase(TvnxDADatabase* database);
    TvnxDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TvnxDATransaction* transaction) { FTransaction = transaction; }
    // The database, else the transaction's main database.
    TvnxDADatabase* UsedDatabase() const;
    // The transaction, else the database's default transaction.
    TvnxDATransaction* UsedTransaction() const;

    QStringList& SQL() { return FSQL; }
    QString SQLText() const { return FSQL.join(QLatin1Char('\n')); }
    void SetSQLText(const QString& text);

    // Parameters written as ":NAME" become entries of Params (default on).
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool value) { FParamCheck = value; }
    TvnxDAParams& Params();
    TvnxDAParam* ParamByName(const QString& name) { return Params().ParamByName(name); }
    TvnxDAParam* FindParam(const QString& name) { return Params().FindParam(name); }

    bool QueryRowsAffected() const { return FQueryRowsAffected; }
    void SetQueryRowsAffected(bool value) { FQueryRowsAffected = value; }
    // Commits (retaining) after every statement that is not a select.
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool value) { FAutoCommit = value; }

    void Prepare();
    void Unprepare();
    bool Prepared() const { return FStatement != 0; }

    // Runs the statement (preparing first when needed). A select is left
    // with its cursor open; an EXECUTE PROCEDURE keeps its one output row.
    void Execute();
    // Rows changed by the last execution; -1 unless QueryRowsAffected.
    int RowsAffected() const { return FRowsAffected; }
    int StatementType() const { return FStatementType; }
    bool IsSelect() const;

    const std::vector<TvnxDAColumn>& Columns() const { return FColumns; }
    bool CursorOpen() const { return FCursorOpen || FSingletonPending; }
    // The next row into RowBuffer(); false at the end (the cursor then closes).
    bool Fetch();
    void CloseCursor();
    // The current row, packed: one offset per column (or none for NULL), then
    // each value with text only as long as it is. Rows kept by a dataset
    // take a third of the room the server's row layout reserves.
    const std::vector<char>& RowBuffer() const;
    // The same packed row written straight into caller's memory of at least
    // MaxPackedRowSize() bytes; returns the bytes it took. Packing once,
    // into room reserved for the longest row, spares a sizing pass per row.
    size_t MaxPackedRowSize() const { return FMaxPackedRowSize; }
    size_t PackRowInto(char* target) const;
    // The value of column `index` in a row packed like RowBuffer(); BLOBs
    // are read from the server now.
    QVariant ColumnValue(int index, const char* row) const;
    QVariant ColumnValue(int index) const { return ColumnValue(index, RowBuffer().data()); }
    bool ColumnIsNull(int index, const char* row) const;
    // Direct reads of a packed row for values already of the wanted type
    // (no variant in between): false when the value is NULL or of another
    // type, for which ColumnValue and its conversions apply.
    bool ColumnInteger(int index, const char* row, qint64& out) const;     // scale 0
    bool ColumnDecimal(int index, const char* row, TvnxDecimal& out) const; // NUMERIC, DECIMAL as BCD
    bool ColumnText(int index, const char* row, QString& out) const;       // CHAR, VARCHAR
    bool ColumnTimestamp(int index, const char* row, QDateTime& out) const;

    // The transaction ended: its cursors are gone.
    void CursorLost();
    // The last cursor ended with its transaction before its last row.
    bool CursorWasLost() const { return FCursorLost; }
    void ReleaseHandles() override;

    // Reads and writes BLOBs in the statement's transaction.
    static QByteArray ReadBlob(TvnxDADatabase& database, TvnxDATransaction& transaction, const ISC_QUAD& id);
    static ISC_QUAD WriteBlob(TvnxDADatabase& database, TvnxDATransaction& transaction, const QByteArray& bytes);

private:
    void sync();
    void ensureReady(TvnxDADatabase*& database, TvnxDATransaction*& transaction);
    std::vector<TvnxDAParam*> inputValues(int AInputs) const;
    void fillInput(TvnxDADatabase& database, TvnxDATransaction& transaction);
    void readRowsAffected();
    void describeOutput(const qm::da::FbApi& api, ISC_STATUS* status);
    const char* columnData(int index, const char* row) const;   // nullptr for NULL
    QString decodeText(const TvnxDAColumn& c, const char* data) const;


    QPointer<TvnxDADatabase> FDatabase;
    QPointer<TvnxDATransaction> FTransaction;
    QStringList FSQL;
    QString FParsedText;          // the SQL text the parameters were taken from
    QString FServerText;          // the same text with "?" in place of each parameter
    std::vector<int> FPositions;  // parameter index for each "?", in order
    bool FParamCheck = true;
    bool FParsedWithCheck = true;
    bool FQueryRowsAffected = false;
    bool FAutoCommit = false;
    TvnxDAParams FParams;
    QPointer<TvnxDADatabase> FRegisteredWith;  // the database that knows about this statement

    isc_stmt_handle FStatement = 0;
    int FStatementType = 0;
    int FRowsAffected = -1;
    std::vector<char> FInSqlda;   // XSQLDA of the input parameters
    std::vector<XSQLVAR> FInDescribed;
    std::vector<char> FInData;
    std::vector<char> FOutSqlda;  // XSQLDA of the result columns
    std::vector<char> FOutData;
    mutable std::vector<char> FPackedRow;   // packed on first use after each fetch
    mutable bool FPackedStale = true;
    size_t FMaxPackedRowSize = 0;
    std::vector<TvnxDAColumn> FColumns;
    bool FCursorOpen = false;
    bool FSingletonPending = false;
    bool FCursorLost = false;
};
