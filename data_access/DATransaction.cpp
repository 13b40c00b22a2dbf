/*
 * Drives one server transaction on one database through the client library that database loaded.
 * StartTransaction picks the database from MainDatabase, builds the parameter block from the
 * isolation level or, for iblCustom, from the TRParams lines, and registers itself as that
 * database's active transaction. Commit, Rollback and their retaining forms go through finish,
 * which on a full end tells every registered cursor it is lost and unregisters from the database.
 * FHandle and FActiveDatabase hold the running transaction and are read by the savepoint
 * statements too, so StartTransaction must come first.
 */
#include "DATransaction.h"

#include "DADatabase.h"
#include "DAErrors.h"
#include "DASQL.h"
#include "FbClient.h"

#include <QRegularExpression>
#include <map>

namespace {

// Transaction parameter block items the TRParams lines may name, without "isc_tpb_".
const std::map<QString, char>& tpbItems()
{
    // Keys are lower case. BuildTpb lowers each line's key and strips an isc_tpb_ prefix before
    // looking it up, so ISC_TPB_NOWAIT and nowait both match.
    static const std::map<QString, char> items = {
        {QStringLiteral("consistency"), isc_tpb_consistency},
        {QStringLiteral("concurrency"), isc_tpb_concurrency},
        {QStringLiteral("shared"), isc_tpb_shared},
        {QStringLiteral("protected"), isc_tpb_protected},
        {QStringLiteral("exclusive"), isc_tpb_exclusive},
        {QStringLiteral("wait"), isc_tpb_wait},
        {QStringLiteral("nowait"), isc_tpb_nowait},
        {QStringLiteral("read"), isc_tpb_read},
        {QStringLiteral("write"), isc_tpb_write},
        {QStringLiteral("lock_read"), isc_tpb_lock_read},
        {QStringLiteral("lock_write"), isc_tpb_lock_write},
        {QStringLiteral("verb_time"), isc_tpb_verb_time},
        {QStringLiteral("commit_time"), isc_tpb_commit_time},
        {QStringLiteral("ignore_limbo"), isc_tpb_ignore_limbo},
        {QStringLiteral("read_committed"), isc_tpb_read_committed},
        {QStringLiteral("autocommit"), isc_tpb_autocommit},
        {QStringLiteral("rec_version"), isc_tpb_rec_version},
        {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
        {QStringLiteral("restart_requests"), isc_tpb_restart_requests},
        {QStringLiteral("no_auto_undo"), isc_tpb_no_auto_undo},
        {QStringLiteral("lock_timeout"), isc_tpb_lock_timeout},
    };
    return items;
}

// Savepoint names go into the statement text, so only plain identifiers pass.
void checkSavePointName(const QString& name)
{
    // A letter followed by up to 30 letters, digits, _ or $, so at most 31 characters: SP_1
    // passes, while 1SP or a name with a space raises.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!identifier.match(name).hasMatch())
        throw TvnxDAError(QStringLiteral("Nombre de punto de guardado no válido: '%1'.").arg(name));
}

} // namespace

TvnxDATransaction::TvnxDATransaction(QObject* parent) : QObject(parent) {}

TvnxDATransaction::~TvnxDATransaction()
{
    // Ends through FTimeoutAction, so an object destroyed mid-transaction commits or rolls back as
    // that setting says.
    if (InTransaction()) {
        try {
            EndImplicitly();
        } catch (const std::exception&) {
            // A destructor cannot report; the server ends the transaction with the attachment.
        }
    }
}

TvnxDADatabase* TvnxDATransaction::DefaultDatabase() const { return FDefaultDatabase; }
void TvnxDATransaction::SetDefaultDatabase(TvnxDADatabase* database) { FDefaultDatabase = database; }
TvnxDADatabase* TvnxDATransaction::ActiveDatabase() const { return FActiveDatabase; }

TTPBMode TvnxDATransaction::TPBMode() const
{
    // Only two isolation levels have a mode of their own, and every other level reads back as
    // tpbDefault. Setting tpbDefault selects iblCustom, where the TRParams lines define the block.
    switch (FIsolationLevel) {
    case iblReadCommitted: return tpbReadCommitted;
    case iblSnapshot: return tpbRepeatableRead;
    default: return tpbDefault;
    }
}

void TvnxDATransaction::SetTPBMode(TTPBMode mode)
{
    switch (mode) {
    case tpbReadCommitted: FIsolationLevel = iblReadCommitted; break;
    case tpbRepeatableRead: FIsolationLevel = iblSnapshot; break;
    case tpbDefault: FIsolationLevel = iblCustom; break;
    }
}

// Remembers a database that named this transaction as its default, once each; MainDatabase checks
// later whether that is still so.
void TvnxDATransaction::NoteDefaultOf(TvnxDADatabase* database)
{
    for (const auto& known : FDefaultOf)
        if (known == database)
            return;
    FDefaultOf.emplace_back(database);
}

// An explicit default database wins. Otherwise it takes the first remembered database that still
// has this transaction as its default, or nullptr when none does.
TvnxDADatabase* TvnxDATransaction::MainDatabase() const
{
    if (FDefaultDatabase)
        return FDefaultDatabase;
    for (const auto& database : FDefaultOf)
        if (database && database->DefaultTransaction() == this)
            return database;
    return nullptr;
}

QByteArray TvnxDATransaction::BuildTpb() const
{
    QByteArray tpb(1, static_cast<char>(isc_tpb_version3));
    auto add = [&](std::initializer_list<char> items) { for (char c : items) tpb.append(c); };
    // The preset levels all use nowait, so a lock conflict raises at once instead of waiting.
    switch (FIsolationLevel) {
    case iblSnapshot: add({isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait}); break;
    case iblReadCommitted: add({isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait}); break;
    case iblReadOnlyReadCommitted: add({isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait}); break;
    case iblTableStability: add({isc_tpb_write, isc_tpb_consistency, isc_tpb_nowait}); break;
    case iblReadOnlyTableStability: add({isc_tpb_read, isc_tpb_consistency, isc_tpb_nowait}); break;
    // Each non-empty line is key or key=value. An unknown key raises and no block is returned.
    // With no lines the block holds only the version byte.
    case iblCustom:
        for (const QString& line : FTRParams) {
            if (line.trimmed().isEmpty())
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
            const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
            if (key.startsWith(QLatin1String("isc_tpb_")))
                key = key.mid(8);
            const auto it = tpbItems().find(key);
            if (it == tpbItems().end())
                throw TvnxDAError(QStringLiteral("Parámetro de transacción desconocido: '%1'.").arg(key));
            tpb.append(it->second);
            // lock_timeout=10 appends the item, a length of 4, then 10, 0, 0, 0, lowest byte
            // first. A value that is not an unsigned number raises.
            if (it->second == isc_tpb_lock_timeout) {
                bool ok = false;
                const quint32 seconds = value.toUInt(&ok);
                if (!ok)
                    throw TvnxDAError(QStringLiteral("lock_timeout necesita un número de segundos."));
                tpb.append(static_cast<char>(4));
                for (int i = 0; i < 4; ++i)
                    tpb.append(static_cast<char>((seconds >> (8 * i)) & 0xFF));
            } else if (it->second == isc_tpb_lock_read || it->second == isc_tpb_lock_write) {
                // Table locks carry the table name from the value as a length byte followed by its
                // UTF-8 bytes, as in lock_write=CUSTOMERS.
                const QByteArray table = value.toUtf8();
                tpb.append(static_cast<char>(table.size()));
                tpb.append(table);
            }
        }
        break;
    }
    return tpb;
}

void TvnxDATransaction::StartTransaction()
{
    if (InTransaction())
        throw TvnxDAError(QStringLiteral("La transacción ya está activa."));
    TvnxDADatabase* database = MainDatabase();
    if (database == nullptr || !database->Connected())
        throw TvnxDAError(QStringLiteral("La transacción no tiene una base de datos conectada."));
    const qm::da::FbApi& api = database->Api();
    const QByteArray tpb = BuildTpb();
    ISC_STATUS status[20] = {};
    isc_tr_handle handle = 0;
    // The check runs after the call through the comma operator. FHandle, FActiveDatabase and the
    // registration with the database are set only once it returns, so a refused start leaves them
    // unchanged.
    api.check((api.start_transaction(status, &handle, 1, database->Handle(), static_cast<int>(tpb.size()),
                                     tpb.constData()),
               status));
    FHandle = handle;
    FActiveDatabase = database;
    database->RegisterActiveTransaction(this);
}

void TvnxDATransaction::finish(bool commit, bool retaining)
{
    if (!InTransaction())
        throw TvnxDAError(QStringLiteral("La transacción no está activa."));
    const qm::da::FbApi& api = FActiveDatabase->Api();
    ISC_STATUS status[20] = {};
    // A retaining end keeps the same handle, cursors and registration, so the object stays in its
    // transaction.
    if (retaining) {
        api.check(((commit ? api.commit_retaining : api.rollback_retaining)(status, &FHandle), status));
        return;
    }
    const ISC_STATUS rc = (commit ? api.commit_transaction : api.rollback_transaction)(status, &FHandle);
    // Raising here keeps FHandle, so the caller can still roll back or retry. A failed rollback is
    // not raised yet: the local state is cleared first and the final check reports it.
    if (rc && commit)
        api.check(status); // a failed commit leaves the transaction active
    FHandle = 0;
    // Each cursor registered through RegisterCursor is told its transaction is gone before the
    // list is emptied.
    for (const auto& cursor : FCursors)
        if (cursor)
            cursor->CursorLost();
    FCursors.clear();
    if (FActiveDatabase)
        FActiveDatabase->UnregisterActiveTransaction(this);
    FActiveDatabase = nullptr;
    api.check(status);
}

void TvnxDATransaction::Commit() { finish(true, false); }
void TvnxDATransaction::Rollback() { finish(false, false); }
void TvnxDATransaction::CommitRetaining() { finish(true, true); }
void TvnxDATransaction::RollbackRetaining() { finish(false, true); }

void TvnxDATransaction::EndImplicitly()
{
    if (!InTransaction())
        return;
    // Retaining actions are mapped to a full Commit or Rollback, so an implicit end always closes
    // the transaction.
    switch (FTimeoutAction) {
    case taCommit:
    case taCommitRetaining: Commit(); break;
    case taRollback:
    case taRollbackRetaining: Rollback(); break;
    }
}

void TvnxDATransaction::Reset() { EndImplicitly(); }

// A command is kept once however often it registers, so finish notifies it once.
void TvnxDATransaction::RegisterCursor(TvnxDASQL* command)
{
    for (const auto& known : FCursors)
        if (known == command)
            return;
    FCursors.emplace_back(command);
}

void TvnxDATransaction::executeImmediate(const QString& sql)
{
    if (!InTransaction())
        throw TvnxDAError(QStringLiteral("La transacción no está activa."));
    const qm::da::FbApi& api = FActiveDatabase->Api();
    ISC_STATUS status[20] = {};
    const QByteArray text = sql.toUtf8();
    // Length 0 makes the client read the text up to its terminating zero, which QByteArray
    // supplies; 3 is the SQL dialect.
    api.check((api.dsql_execute_immediate(status, FActiveDatabase->Handle(), &FHandle, 0, text.constData(), 3,
                                          nullptr),
               status));
}

void TvnxDATransaction::SetSavePoint(const QString& savePointName)
{
    checkSavePointName(savePointName);
    // Requires a started transaction; executeImmediate raises otherwise.
    executeImmediate(QStringLiteral("SAVEPOINT ") + savePointName);
}

void TvnxDATransaction::RollBackToSavePoint(const QString& savePointName)
{
    checkSavePointName(savePointName);
    executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savePointName);
}

void TvnxDATransaction::ReleaseSavePoint(const QString& savePointName)
{
    checkSavePointName(savePointName);
    executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + savePointName);
}
