#pragma once
// A transaction on one database, with the suite's isolation choices.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <ibase.h>
#include <vector>

class TvnxDADatabase;
class TvnxDASQL;

enum TTPBMode { tpbDefault, tpbReadCommitted, tpbRepeatableRead };

enum TIBCIsolationLevel {
    iblSnapshot,
    iblReadCommitted,
    iblReadOnlyReadCommitted,
    iblTableStability,
    iblReadOnlyTableStability,
    iblCustom            // the TRParams lines make up the transaction parameter block
};

// What happens to a transaction still open when it is closed implicitly
// (its database detaches or the object is destroyed).
enum TIBCTransactionAction { taCommit, taRollback, taCommitRetaining, taRollbackRetaining };

class TvnxDATransaction : public QObject {
    Q_OBJECT
public:
    explicit TvnxDATransaction(QObject* parent = nullptr);
    ~TvnxDATransaction() override;   // an active transaction ends by TimeoutAction

    // tpbReadCommitted <-> iblReadCommitted, tpbRepeatableRead <-> iblSnapshot,
    // tpbDefault <-> iblCustom (and any other level reads as tpbDefault).
    TTPBMode TPBMode() const;
    void SetTPBMode(TTPBMode mode);
    TIBCIsolationLevel IsolationLevel() const { return FIsolationLevel; }
    void SetIsolationLevel(TIBCIsolationLevel level) { FIsolationLevel = level; }

    // Transaction parameter block items, one name per line without
    // "isc_tpb_" ("concurrency", "read_committed", "rec_version", "wait",
    // "nowait", "read", "write" ...; "lock_timeout=N"). Used when custom.
    QStringList& TRParams() { return FTRParams; }
    QStringList& Params() { return FTRParams; }

    TvnxDADatabase* DefaultDatabase() const;
    void SetDefaultDatabase(TvnxDADatabase* database);
    TvnxDADatabase* DefaultConnection() const { return DefaultDatabase(); }
    void SetDefaultConnection(TvnxDADatabase* database) { SetDefaultDatabase(database); }

    TIBCTransactionAction TimeoutAction() const { return FTimeoutAction; }
    void SetTimeoutAction(TIBCTransactionAction action) { FTimeoutAction = action; }
    TIBCTransactionAction DefaultCloseAction() const { return FTimeoutAction; }
    void SetDefaultCloseAction(TIBCTransactionAction action) { FTimeoutAction = action; }

    bool InTransaction() const { return FHandle != 0; }
    bool Active() const { return InTransaction(); }

    // DefaultDatabase if set; otherwise the first database whose
    // DefaultTransaction is this one; else none.
    TvnxDADatabase* MainDatabase() const;

    void StartTransaction();
    void Commit();
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();
    void SetSavePoint(const QString& savePointName);
    void RollBackToSavePoint(const QString& savePointName);
    void ReleaseSavePoint(const QString& savePointName);
    // Ends an active transaction by its TimeoutAction.
    void Reset();

    // ---- used by the other data-access classes ----
    isc_tr_handle* Handle() { return &FHandle; }
    TvnxDADatabase* ActiveDatabase() const;
    // Statements with an open cursor in this transaction: they lose it when it ends.
    void RegisterCursor(TvnxDASQL* command);
    // Ends the transaction because its database detaches.
    void EndImplicitly();
    QByteArray BuildTpb() const;
    // Called by a database that makes this its default transaction.
    void NoteDefaultOf(TvnxDADatabase* database);

private:
    void finish(bool commit, bool retaining);
    void executeImmediate(const QString& sql);

    TIBCIsolationLevel FIsolationLevel = iblReadCommitted;
    QStringList FTRParams;
    QPointer<TvnxDADatabase> FDefaultDatabase;
    TIBCTransactionAction FTimeoutAction = taRollback;
    isc_tr_handle FHandle = 0;
    QPointer<TvnxDADatabase> FActiveDatabase;
    std::vector<QPointer<TvnxDASQL>> FCursors;
    std::vector<QPointer<TvnxDADatabase>> FDefaultOf;
};
