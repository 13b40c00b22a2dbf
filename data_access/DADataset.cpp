/*
 * Runs a select through a TvnxDASQL and fetches its rows lazily, packing each into shared raw
 * blocks. A row entry points either at its raw data, which is decoded on every read, or at a value
 * vector in FEdited once the row has been changed or is new. Edit, Insert or Append followed by
 * SetFieldValue and Post or Cancel change rows, and Post and Delete run the user's InsertSQL,
 * UpdateSQL or DeleteSQL through a second command whose parameters are bound from the field
 * values. The dataset registers as a client of the database it runs on, so closing the database
 * releases its handles, and closed datasets hand their blocks and row index to process-wide pools
 * for reuse.
 */
#include "DADataset.h"

#include "DADefaultValuesBuffer.h"
#include "DAErrors.h"
#include "DASQL.h"
#include "DATransaction.h"

#include <QRegularExpression>
#include <cstring>
#include <mutex>
#include <map>
#include <set>
#include <utility>

namespace {

// Size of each raw block; fetchRow packs rows into the newest block until the largest possible row
// might not fit.
constexpr size_t kBlockBytes = 256 * 1024;

// Row blocks released by closed datasets, kept for the next result: memory
// the process already touched is much cheaper to fill than fresh pages, and
// the session reopens its datasets all the time. Holds at most 16 MB.
class RowBlockPool {
public:
    // Reuses the block returned last, or else allocates one without initialising it; rows are
    // written before they are read, so old contents do no harm.
    static std::unique_ptr<char[]> take()
    {
        RowBlockPool& pool = instance();
        const std::lock_guard<std::mutex> lock(pool.FMutex);
        if (pool.FFree.empty())
            return std::make_unique_for_overwrite<char[]>(kBlockBytes);
        auto block = std::move(pool.FFree.back());
        pool.FFree.pop_back();
        return block;
    }
    static void give(std::unique_ptr<char[]> block)
    {
        RowBlockPool& pool = instance();
        const std::lock_guard<std::mutex> lock(pool.FMutex);
        // At most 64 blocks (64 × 256 KB = 16 MB) are kept; a surplus block is freed when the
        // argument goes out of scope.
        if (pool.FFree.size() < kMaxFree)
            pool.FFree.push_back(std::move(block));
    }

private:
    static constexpr size_t kMaxFree = 64;
    static RowBlockPool& instance()
    {
        // Never destroyed: datasets may give blocks back during static destruction.
        static RowBlockPool* pool = new RowBlockPool;
        return *pool;
    }
    // The pool is shared by every dataset in the process, hence the lock.
    std::mutex FMutex;
    std::vector<std::unique_ptr<char[]>> FFree;
};

// The row index of a closed dataset, kept with its room for the next result:
// growing a fresh one row by row means copies and page faults on every open.
// Keeps one index of at most 16 MB.
template <typename Row>
class SpareRowIndex {
public:
    static std::vector<Row> take()
    {
        SpareRowIndex& spare = instance();
        const std::lock_guard<std::mutex> lock(spare.FMutex);
        // Hands over the kept index and leaves an empty one, so only one dataset gets the reserved
        // room; the others start from empty.
        return std::exchange(spare.FRows, {});
    }
    static void give(std::vector<Row> rows)
    {
        // An index whose capacity exceeds 16 MB is freed instead of kept. The kept one is replaced
        // only by a larger one, so a 500-row index is dropped while a 1000-row spare is held.
        if (rows.capacity() * sizeof(Row) > kMaxBytes)
            return;
        rows.clear();
        SpareRowIndex& spare = instance();
        const std::lock_guard<std::mutex> lock(spare.FMutex);
        if (rows.capacity() > spare.FRows.capacity())
            spare.FRows = std::move(rows);
    }

private:
    static constexpr size_t kMaxBytes = 16 * 1024 * 1024;
    static SpareRowIndex& instance()
    {
        // Never destroyed, like the block pool.
        static SpareRowIndex* spare = new SpareRowIndex;
        return *spare;
    }
    std::mutex FMutex;
    std::vector<Row> FRows;
};

// The value a default expression gives a new row. Literals and the clock's
// context variables are evaluated here; anything else is left to the caller.
QVariant evaluateDefault(const QString& expression, TvnxDAFieldType type, int scale)
{
    // Keywords are compared in upper case. A quoted literal loses its quotes and doubled quotes
    // are undone, so 'it''s' becomes it's.
    const QString text = expression.trimmed();
    const QString upper = text.toUpper();
    QString literal;
    bool quoted = false;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        literal = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        quoted = true;
    }
    // NOW, TODAY, TOMORROW and YESTERDAY match quoted or not, but the SQL context variables, NULL,
    // TRUE and FALSE only match unquoted; a quoted 'NULL' is coerced as the text NULL.
    const QString word = quoted ? literal.toUpper() : upper;
    if (!quoted && upper == QLatin1String("NULL"))
        return {};
    if (word == QLatin1String("NOW") || upper == QLatin1String("CURRENT_TIMESTAMP")
        || upper == QLatin1String("LOCALTIMESTAMP"))
        return qm::da::coerce(qm::da::naiveDateTime(QDate::currentDate(), QTime::currentTime()), type, scale);
    if (word == QLatin1String("TODAY") || upper == QLatin1String("CURRENT_DATE"))
        return qm::da::coerce(QDate::currentDate(), type, scale);
    if (word == QLatin1String("TOMORROW"))
        return qm::da::coerce(QDate::currentDate().addDays(1), type, scale);
    if (word == QLatin1String("YESTERDAY"))
        return qm::da::coerce(QDate::currentDate().addDays(-1), type, scale);
    if (upper == QLatin1String("CURRENT_TIME") || upper == QLatin1String("LOCALTIME"))
        return qm::da::coerce(QTime::currentTime(), type, scale);
    if (!quoted && (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")))
        return qm::da::coerce(upper == QLatin1String("TRUE"), type, scale);
    // Unquoted numbers such as -12, 3.5 or 7. are coerced, while .5 is not a match and gives null.
    // A value the field type rejects gives null rather than an error, as does any other
    // expression, such as a function call.
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d+(\\.\\d*)?$"));
    if (quoted || number.match(text).hasMatch()) {
        try {
            return qm::da::coerce(quoted ? literal : text, type, scale);
        } catch (const TvnxDAError&) {
            return {};
        }
    }
    return {};
}

} // namespace

// The select command and the defaults buffer live as long as the dataset; the modify command is
// only created when first needed.
TvnxDADataset::TvnxDADataset(QObject* parent)
    : QObject(parent), FCommand(std::make_unique<TvnxDASQL>()),
      FDefaultValuesBuffer(std::make_unique<TvnxDADefaultValuesBuffer>(*this))
{
}

TvnxDADataset::~TvnxDADataset()
{
    // Unregistering first keeps the database from calling back into a dataset that is being
    // destroyed.
    if (FRegisteredWith)
        FRegisteredWith->UnregisterClient(this);
    // Fields and rows first: the defaults buffer and the commands go after.
    FFields.clear();
    clearRows();
    FDefaultValuesBuffer.reset();
}

void TvnxDADataset::SetDatabase(TvnxDADatabase* database)
{
    // Closes before switching, so no open cursor is left on the old database, then moves the
    // client registration. The modify command is updated only if it already exists, because
    // modifyCommand binds it when it is created.
    if (database == FDatabase)
        return;
    Close();
    if (FRegisteredWith)
        FRegisteredWith->UnregisterClient(this);
    FRegisteredWith = database;
    if (database)
        database->RegisterClient(this);
    FDatabase = database;
    FCommand->SetDatabase(database);
    if (FModifyCommand)
        FModifyCommand->SetDatabase(database);
}

void TvnxDADataset::SetTransaction(TvnxDATransaction* transaction)
{
    // Only the select command changes here; modifyCommand chooses its transaction each time it is
    // used.
    FTransaction = transaction;
    FCommand->SetTransaction(transaction);
}

QStringList& TvnxDADataset::SelectSQL() { return FCommand->SQL(); }
TvnxDAParams& TvnxDADataset::Params() { return FCommand->Params(); }
TvnxDAParam* TvnxDADataset::ParamByName(const QString& name) { return FCommand->ParamByName(name); }
TvnxDAParam* TvnxDADataset::FindParam(const QString& name) { return FCommand->FindParam(name); }
bool TvnxDADataset::ParamCheck() const { return FCommand->ParamCheck(); }
void TvnxDADataset::SetParamCheck(bool value) { FCommand->SetParamCheck(value); }

void TvnxDADataset::SetParamValue(int ParamIndex, const QVariant& aValue)
{
    Params().Items(ParamIndex)->SetValue(QVariant(aValue));
}

void TvnxDADataset::Prepare()
{
    // The option is copied on each call, so a change takes effect at the next Prepare or Open.
    FCommand->SetQueryRowsAffected(FOptions.QueryRowsAffected);
    FCommand->Prepare();
}

bool TvnxDADataset::Prepared() const { return FCommand->Prepared(); }
int TvnxDADataset::RowsAffected() const { return FCommand->RowsAffected(); }

void TvnxDADataset::Open()
{
    // An active dataset is left as it is. Order: BeforeOpen, CheckLoadDefaults, prepare, execute
    // with the first fetch, AfterOpen, LoadDefaults, then the scroll handlers for the first row.
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    if (FDefaultValuesVnx)
        FDefaultValuesBuffer->CheckLoadDefaults();
    Prepare();
    // Rows come from a SELECT or from an EXECUTE PROCEDURE with output columns; anything else
    // throws before executing.
    const bool returnsRows = FCommand->IsSelect()
                             || (FCommand->StatementType() == isc_info_sql_stmt_exec_procedure
                                 && !FCommand->Columns().empty());
    if (!returnsRows)
        throw TvnxDAError(QStringLiteral("La sentencia no devuelve registros; use ExecQuery."));
    openResult();
    if (AfterOpen)
        AfterOpen(*this);
    if (FDefaultValuesVnx)
        FDefaultValuesBuffer->LoadDefaults();
    doAfterScroll();
}

void TvnxDADataset::openResult()
{
    FCommand->SetAutoCommit(FAutoCommit);
    FCommand->Execute();
    // The command reports the database it actually used, which may differ from FDatabase, so
    // registration follows that database.
    TvnxDADatabase* database = FCommand->UsedDatabase();
    if (database != FRegisteredWith) {
        if (FRegisteredWith)
            FRegisteredWith->UnregisterClient(this);
        database->RegisterClient(this);
        FRegisteredWith = database;
    }
    // Fields are rebuilt from the prepared columns on every open, so a changed select gets fresh
    // fields.
    FFields.clear();
    const auto& columns = FCommand->Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        FFields.push_back(std::make_unique<TvnxDAField>(*this, static_cast<int>(i), columns[i]));
    clearRows();
    // Starts from a spare index's capacity.
    FRows = SpareRowIndex<Row>::take();
    FAllFetched = false;
    FState = dsBrowse;
    FModified = false;
    // Metadata defaults need the fields built above, so they are read only after them.
    if (FOptions.DefaultValues)
        readDefaultsFromMetadata();
    // The first row is fetched at once: FCurrent becomes 0, or -1 with Eof set for an empty
    // result.
    FBof = true;
    FCurrent = fetchRow() ? 0 : -1;
    FEof = FCurrent < 0;
}

void TvnxDADataset::clearRows()
{
    // The index is emptied by the exchange in the same step that its blocks go back to the pool,
    // so no Row is left pointing into a returned block. FEdited is cleared with them, so indices
    // held by rows end here.
    SpareRowIndex<Row>::give(std::exchange(FRows, {}));
    FEdited.clear();
    for (auto& block : FRawBlocks)
        RowBlockPool::give(std::move(block));
    FRawBlocks.clear();
    FRawUsed = 0;
}

void TvnxDADataset::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    // GuardaDefaults runs while the fields and rows still exist. After that the cursor is closed
    // and every position flag goes back to its inactive value: no current row, Bof and Eof both
    // true.
    if (FDefaultValuesVnx)
        FDefaultValuesBuffer->GuardaDefaults();
    FCommand->CloseCursor();
    FState = dsInactive;
    FFields.clear();
    clearRows();
    FAllFetched = true;
    FCurrent = -1;
    FEof = FBof = true;
    FModified = false;
    if (AfterClose)
        AfterClose(*this);
}

void TvnxDADataset::ReleaseHandles()
{
    // The database calls this before detaching: the dataset closes, then both commands release
    // their server handles.
    Close();
    FCommand->ReleaseHandles();
    if (FModifyCommand)
        FModifyCommand->ReleaseHandles();
}

bool TvnxDADataset::fetchRow()
{
    // Once the data is exhausted, later calls return false without touching the command.
    if (FAllFetched)
        return false;
    if (!FCommand->CursorOpen()) {
        FAllFetched = true;
        // Rows left unread when the transaction ended must not pass for the end of the data.
        if (FCommand->CursorWasLost())
            throw TvnxDAError(QStringLiteral("La transacción terminó antes de leer todos los registros."));
        return false;
    }
    if (!FCommand->Fetch()) {
        FAllFetched = true;
        return false;
    }
    // Room for the largest possible row is reserved, not the actual size, because the block is
    // chosen before the row is packed. Example: with 256 KB blocks and a 40 KB maximum, a block
    // already holding 220 KB makes a new block start.
    const size_t maxRowSize = FCommand->MaxPackedRowSize();
    // The server sends no row above 64 KB, so every row fits in a block.
    if (maxRowSize > kBlockBytes)
        throw TvnxDAError(QStringLiteral("Un registro de %1 bytes excede el límite de lectura.").arg(maxRowSize));
    if (FRawBlocks.empty() || FRawUsed + maxRowSize > kBlockBytes) {
        FRawBlocks.push_back(RowBlockPool::take());
        FRawUsed = 0;
    }
    char* row = FRawBlocks.back().get() + FRawUsed;
    // PackRowInto returns the bytes it wrote, which must stay within MaxPackedRowSize for the
    // check above to hold for the next row.
    FRawUsed += FCommand->PackRowInto(row);
    FRows.push_back(Row{row, -1});
    return true;
}

void TvnxDADataset::fetchAll()
{
    // Last, RecordCount and Append use this to read every remaining row.
    while (fetchRow()) {
    }
}

void TvnxDADataset::doAfterScroll()
{
    if (FLegacyFilterRecord && OnFilterRecord && !IsEmpty()) {
        bool accept = true;
        OnFilterRecord(*this, accept); // the answer is ignored: nothing is filtered
    }
    if (AfterScroll)
        AfterScroll(*this);
}

void TvnxDADataset::checkBrowse(const char* operation) const
{
    // Navigation and row changes need an open dataset in browse state, so an edit or insert must
    // be posted or cancelled first.
    if (!Active())
        throw TvnxDAError(QStringLiteral("%1: el conjunto de datos está cerrado.").arg(QLatin1String(operation)));
    if (FState != dsBrowse)
        throw TvnxDAError(QStringLiteral("%1: el conjunto de datos está en edición.").arg(QLatin1String(operation)));
}

void TvnxDADataset::First()
{
    // Fetched rows are kept; only the position moves back to row 0.
    checkBrowse("First");
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    doAfterScroll();
}

void TvnxDADataset::Next()
{
    // Moves through rows already fetched, and fetches one more past the end of them. At the last
    // row Eof is set and the position stays, so AfterScroll does not run.
    checkBrowse("Next");
    if (FEof)
        return;
    if (FCurrent + 1 < static_cast<int>(FRows.size()) || fetchRow()) {
        ++FCurrent;
        FBof = false;
        doAfterScroll();
    } else {
        FEof = true;
    }
}

void TvnxDADataset::Prior()
{
    // At the first row only Bof is set; AfterScroll does not run.
    checkBrowse("Prior");
    if (FCurrent > 0) {
        --FCurrent;
        FEof = false;
        doAfterScroll();
    } else {
        FBof = true;
    }
}

void TvnxDADataset::Last()
{
    // Reads every remaining row first, so on a large result this waits for the whole fetch.
    checkBrowse("Last");
    fetchAll();
    FCurrent = static_cast<int>(FRows.size()) - 1;
    FEof = true;
    FBof = FRows.empty();
    doAfterScroll();
}

// Counts only fetched rows; Open fetches the first row, so an open result with rows is not
// reported empty.
bool TvnxDADataset::IsEmpty() const { return FRows.empty(); }

int TvnxDADataset::RecordCount()
{
    // Forces a full fetch so the count is exact.
    fetchAll();
    return static_cast<int>(FRows.size());
}

TvnxDAField* TvnxDADataset::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw TvnxDAError(QStringLiteral("Índice de campo fuera de rango (%1).").arg(index));
    return FFields[static_cast<size_t>(index)].get();
}

TvnxDAField* TvnxDADataset::FindField(const QString& name) const
{
    const int index = GetFieldIndex(name);
    return index < 0 ? nullptr : FFields[static_cast<size_t>(index)].get();
}

TvnxDAField* TvnxDADataset::FieldByName(const QString& name) const
{
    TvnxDAField* field = FindField(name);
    if (field == nullptr)
        throw TvnxDAError(QStringLiteral("No se encontró el campo '%1'.").arg(name));
    return field;
}

int TvnxDADataset::GetFieldIndex(const QString& FieldName) const
{
    // Case-insensitive linear search; when names repeat, the first match wins.
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i]->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool TvnxDADataset::FieldExist(const QString& FieldName, int& FieldIndex) const
{
    // FieldIndex is left untouched when the field is missing.
    const int index = GetFieldIndex(FieldName);
    if (index < 0)
        return false;
    FieldIndex = index;
    return true;
}

std::vector<QVariant> TvnxDADataset::rowValues(int row) const
{
    // Returns a copy: the row's edited vector if it has one, otherwise every column decoded from
    // the raw data.
    const Row& r = FRows[static_cast<size_t>(row)];
    if (r.Edited >= 0)
        return FEdited[static_cast<size_t>(r.Edited)];
    std::vector<QVariant> values;
    for (int i = 0; i < FieldCount(); ++i)
        values.push_back(FCommand->ColumnValue(i, r.Raw));
    return values;
}

int TvnxDADataset::addEdited(std::vector<QVariant> values)
{
    FEdited.push_back(std::move(values));
    return static_cast<int>(FEdited.size()) - 1;
}

std::vector<QVariant>& TvnxDADataset::ownValues(int row)
{
    // Gives the row its own vector on the first change by copying the decoded values, then reuses
    // it. FEdited entries are only removed by clearRows, so indices held by rows stay valid even
    // after a row is erased.
    Row& r = FRows[static_cast<size_t>(row)];
    if (r.Edited < 0)
        r.Edited = addEdited(rowValues(row));
    return FEdited[static_cast<size_t>(r.Edited)];
}

QVariant TvnxDADataset::FieldValue(int index) const
{
    // No current row gives null.
    if (FCurrent < 0 || FCurrent >= static_cast<int>(FRows.size()))
        return {};
    const Row& r = FRows[static_cast<size_t>(FCurrent)];
    if (r.Edited >= 0)
        return FEdited[static_cast<size_t>(r.Edited)][static_cast<size_t>(index)];
    return FCommand->ColumnValue(index, r.Raw);
}

const char* TvnxDADataset::fetchedCurrentRow() const
{
    // Null both when there is no current row and when the row has its own vector, whose values may
    // differ from the raw data.
    if (FCurrent < 0 || FCurrent >= static_cast<int>(FRows.size()))
        return nullptr;
    const Row& r = FRows[static_cast<size_t>(FCurrent)];
    return r.Edited >= 0 ? nullptr : r.Raw;
}

void TvnxDADataset::SetFieldValue(int index, const QVariant& value)
{
    if (FState != dsEdit && FState != dsInsert)
        throw TvnxDAError(QStringLiteral("El conjunto de datos no está en modo de edición o inserción."));
    QVariant stored = value;
    // With SetEmptyStrToNull an empty string is stored as null.
    if (FOptions.SetEmptyStrToNull && stored.typeId() == QMetaType::QString && stored.toString().isEmpty())
        stored = QVariant();
    const TvnxDAField* field = Fields(index);
    // The value is converted to the field's type and scale first, so a conversion that throws
    // leaves the stored value as it was.
    ownValues(FCurrent)[static_cast<size_t>(index)] =
        qm::da::coerce(stored, field->DataType(), field->Scale());
    FModified = true;
}

void TvnxDADataset::applyDefaults(std::vector<QVariant>& values) const
{
    // Fields without a default expression keep the null they start with.
    for (size_t i = 0; i < FFields.size(); ++i)
        if (!FFields[i]->DefaultExpression().isEmpty())
            values[i] = evaluateDefault(FFields[i]->DefaultExpression(), FFields[i]->DataType(), FFields[i]->Scale());
}

void TvnxDADataset::Append()
{
    // All rows are fetched first so the new row really goes after the last one; it starts with its
    // defaults, in insert state and unmodified.
    checkBrowse("Append");
    fetchAll();
    std::vector<QVariant> values(FFields.size());
    applyDefaults(values);
    FRows.push_back(Row{nullptr, addEdited(std::move(values))});
    FCurrent = static_cast<int>(FRows.size()) - 1;
    FState = dsInsert;
    FModified = false;
    FEof = FBof = false;
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TvnxDADataset::Insert()
{
    // Places the new row before the current one without fetching; on an empty dataset, where
    // FCurrent is -1, it goes to position 0.
    checkBrowse("Insert");
    std::vector<QVariant> values(FFields.size());
    applyDefaults(values);
    const int at = FCurrent < 0 ? 0 : FCurrent;
    FRows.insert(FRows.begin() + at, Row{nullptr, addEdited(std::move(values))});
    FCurrent = at;
    FState = dsInsert;
    FModified = false;
    FEof = FBof = false;
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TvnxDADataset::Edit()
{
    checkBrowse("Edit");
    if (FCurrent < 0)
        throw TvnxDAError(QStringLiteral("No hay un registro para editar."));
    // FOldValues is the source of :OLD_ parameters and what Cancel restores.
    FOldValues = ownValues(FCurrent);
    FState = dsEdit;
    FModified = false;
}

TvnxDASQL& TvnxDADataset::modifyCommand()
{
    // Shared by post, delete and refresh. UpdateTransaction is used when set, otherwise the
    // dataset's transaction; auto-commit and row counting are applied again on each use.
    if (!FModifyCommand) {
        FModifyCommand = std::make_unique<TvnxDASQL>();
        FModifyCommand->SetDatabase(FDatabase);
    }
    FModifyCommand->SetTransaction(FUpdateTransaction ? FUpdateTransaction.data() : FTransaction.data());
    FModifyCommand->SetAutoCommit(FAutoCommit);
    FModifyCommand->SetQueryRowsAffected(FOptions.QueryRowsAffected);
    return *FModifyCommand;
}

// Prepares one of the change statements with its parameters: ":NAME" takes
// the field's value, ":OLD_NAME" its value before the change, ":NEW_NAME"
// the new one.
TvnxDASQL& TvnxDADataset::bindModify(const QStringList& sql, const std::vector<QVariant>& current,
                                     const std::vector<QVariant>& old, const char* what)
{
    // A missing or blank statement throws, naming which one is needed.
    if (sql.join(QString()).trimmed().isEmpty())
        throw TvnxDAError(QStringLiteral("No hay sentencia %1 para guardar el cambio.").arg(QLatin1String(what)));
    TvnxDASQL& command = modifyCommand();
    // The text is replaced only when it changed, so repeated posts keep the same statement.
    if (command.SQLText() != sql.join(QLatin1Char('\n')))
        command.SQL() = sql;
    TvnxDAParams& params = command.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TvnxDAParam* param = params.Items(i);
        QString name = param->Name();
        const std::vector<QVariant>* source = &current;
        // A prefix is stripped only when no field has the whole name, so a real field called OLD_X
        // binds its own value. Example: :OLD_PRICE with no field OLD_PRICE binds PRICE from the
        // old values; :NEW_PRICE binds PRICE from the current ones.
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) && GetFieldIndex(name) < 0) {
            name = name.mid(4);
            source = &old;
        } else if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive) && GetFieldIndex(name) < 0) {
            name = name.mid(4);
        }
        const int index = GetFieldIndex(name);
        // Every parameter must resolve to a field; otherwise the error names the parameter as
        // written.
        if (index < 0)
            throw TvnxDAError(QStringLiteral("El parámetro '%1' no corresponde a ningún campo.").arg(param->Name()));
        param->SetValue((*source)[static_cast<size_t>(index)]);
    }
    return command;
}

void TvnxDADataset::runModify(const QStringList& sql, const std::vector<QVariant>& current,
                              const std::vector<QVariant>& old, const char* what)
{
    TvnxDASQL& command = bindModify(sql, current, old, what);
    command.Execute();
    command.CloseCursor();
}

void TvnxDADataset::Post()
{
    if (FState != dsEdit && FState != dsInsert)
        throw TvnxDAError(QStringLiteral("El conjunto de datos no está en modo de edición o inserción."));
    if (BeforePost)
        BeforePost(*this);
    // An insert runs InsertSQL with the new values as both current and old; an edit runs UpdateSQL
    // with FOldValues as old. If the statement throws, the state and values stay as they were, so
    // the caller can post again or cancel.
    const std::vector<QVariant> values = ownValues(FCurrent);
    if (FState == dsInsert)
        runModify(FInsertSQL, values, values, "InsertSQL");
    else
        runModify(FUpdateSQL, values, FOldValues, "UpdateSQL");
    FState = dsBrowse;
    FModified = false;
    FOldValues.clear();
    // Refreshes only when asked, with a non-blank RefreshSQL, while the dataset is still active.
    if (FRefreshAfterPost && !FRefreshSQL.join(QString()).trimmed().isEmpty() && Active())
        refreshCurrentRow();
    if (AfterPost)
        AfterPost(*this);
}

void TvnxDADataset::refreshCurrentRow()
{
    // Binds RefreshSQL to the row's current values and copies back each result column whose name
    // matches a field; unmatched columns are ignored, and an empty result leaves the values
    // unchanged.
    std::vector<QVariant>& values = ownValues(FCurrent);
    TvnxDASQL& command = bindModify(FRefreshSQL, values, values, "RefreshSQL");
    command.Execute();
    if (command.Fetch()) {
        for (size_t c = 0; c < command.Columns().size(); ++c) {
            const int index = GetFieldIndex(command.Columns()[c].Name);
            if (index >= 0)
                values[static_cast<size_t>(index)] = command.ColumnValue(static_cast<int>(c));
        }
    }
    command.CloseCursor();
}

void TvnxDADataset::Cancel()
{
    // Cancelling an insert removes the new row and keeps the position in range: with three rows
    // and the new one last, index 2 is erased and FCurrent becomes 1. Cancelling an edit copies
    // FOldValues back into the row's vector, which the row keeps. Outside edit or insert nothing
    // happens.
    if (FState == dsInsert) {
        FRows.erase(FRows.begin() + FCurrent);
        if (FCurrent >= static_cast<int>(FRows.size()))
            FCurrent = static_cast<int>(FRows.size()) - 1;
        FEof = FRows.empty();
    } else if (FState == dsEdit) {
        ownValues(FCurrent) = FOldValues;
    } else {
        return;
    }
    FState = dsBrowse;
    FModified = false;
    FOldValues.clear();
}

void TvnxDADataset::Delete()
{
    checkBrowse("Delete");
    if (FCurrent < 0)
        throw TvnxDAError(QStringLiteral("No hay un registro para borrar."));
    // DeleteSQL runs before the local removal, so if it throws the row stays. If the removed row
    // was the last one fetched, another is fetched to fill its place; the position only steps back
    // when none comes, and becomes -1 once the dataset is empty.
    const std::vector<QVariant> values = rowValues(FCurrent);
    runModify(FDeleteSQL, values, values, "DeleteSQL");
    FRows.erase(FRows.begin() + FCurrent);
    if (FCurrent >= static_cast<int>(FRows.size()) && !fetchRow())
        FCurrent = static_cast<int>(FRows.size()) - 1;
    FEof = FRows.empty();
    doAfterScroll();
}

// Reads the default of every column that comes from a table, one query per table.
void TvnxDADataset::readDefaultsFromMetadata()
{
    // Each table name is collected once, so a select joining two tables runs two queries.
    std::set<QString> relations;
    for (const auto& field : FFields)
        if (!field->RelationName().isEmpty())
            relations.insert(field->RelationName());
    if (relations.empty())
        return;
    TvnxDASQL metadata;
    // Queries through the database and transaction the select actually used.
    metadata.SetDatabase(FCommand->UsedDatabase());
    metadata.SetTransaction(FCommand->UsedTransaction());
    metadata.SetSQLText(QStringLiteral(
        "SELECT RF.RDB$FIELD_NAME, COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = :RELACION"));
    // Stored default sources begin with the DEFAULT keyword, which is removed to leave the
    // expression, so DEFAULT 'N' becomes 'N'.
    static const QRegularExpression keyword(QStringLiteral("^\\s*DEFAULT\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString& relation : relations) {
        metadata.ParamByName(QStringLiteral("RELACION"))->SetAsString(relation);
        metadata.Execute();
        std::map<QString, QString> defaults;
        while (metadata.Fetch()) {
            // COALESCE prefers the column's own default over its domain's; names are trimmed
            // because the system tables pad them with spaces.
            const QString source = qm::da::toString(metadata.ColumnValue(1));
            if (!source.isEmpty())
                defaults[qm::da::toString(metadata.ColumnValue(0)).trimmed()] =
                    QString(source).remove(keyword).trimmed();
        }
        for (auto& field : FFields)
            if (field->RelationName() == relation) {
                // Matched on OriginName rather than on the field's name.
                const auto it = defaults.find(field->OriginName());
                if (it != defaults.end())
                    field->SetDefaultExpression(it->second);
            }
    }
}
