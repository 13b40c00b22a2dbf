#pragma once
// An editable dataset over a SELECT, with the suite's defaults: empty strings
// stored as NULL, column defaults read from the metadata (and cached across
// reopening the same statement), changes written through InsertSQL,
// UpdateSQL and DeleteSQL, and the row re-read with RefreshSQL after a post.
#include "DADatabase.h"
#include "DAField.h"
#include "DAParam.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class TvnxDASQL;
class TvnxDATransaction;
class TvnxDADefaultValuesBuffer;

enum TvnxDADataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TvnxDADatasetOptions {
public:
    bool SetEmptyStrToNull = true;   // an empty string written to a field is stored as NULL
    bool SetFieldsReadOnly = false;
    bool RequiredFields = false;
    bool DefaultValues = true;       // read column defaults from the metadata when opening
    bool StrictUpdate = false;       // a change that touches no row or several is no error
    bool AutoPrepare = true;
    bool QueryRowsAffected = false;  // count the rows each execution changes
    bool CacheBlobs = false;         // BLOB contents are read again at every access
    bool CacheArrays = false;
    bool DeferredBlobRead = true;    // a BLOB is read only when its field is
};

class TvnxDADataset : public QObject, public TvnxDADatabaseClient {
    Q_OBJECT
public:
    using Hook = std::function<void(TvnxDADataset&)>;
    using FilterRecordHook = std::function<void(TvnxDADataset&, bool& accept)>;

    explicit TvnxDADataset(QObject* parent = nullptr);
    ~TvnxDADataset() override;

    TvnxDADatabase* Database() const { return FDatabase; }
    void SetDatabase(TvnxDADatabase* database);
    TvnxDADatabase* Connection() const { return FDatabase; }
    void SetConnection(TvnxDADatabase* database) { SetDatabase(database); }
    TvnxDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TvnxDATransaction* transaction);
    // Transaction of the generated changes; none: Transaction.
    TvnxDATransaction* UpdateTransaction() const { return FUpdateTransaction; }
    void SetUpdateTransaction(TvnxDATransaction* transaction) { FUpdateTransaction = transaction; }

    QStringList& SelectSQL();
    QStringList& SQL() { return SelectSQL(); }
    QStringList& InsertSQL() { return FInsertSQL; }
    QStringList& SQLInsert() { return FInsertSQL; }
    QStringList& UpdateSQL() { return FUpdateSQL; }
    QStringList& SQLUpdate() { return FUpdateSQL; }
    QStringList& DeleteSQL() { return FDeleteSQL; }
    QStringList& SQLDelete() { return FDeleteSQL; }
    QStringList& RefreshSQL() { return FRefreshSQL; }
    QStringList& SQLRefresh() { return FRefreshSQL; }

    TvnxDAParams& Params();
    TvnxDAParam* ParamByName(const QString& name);        // throws when missing
    TvnxDAParam* FindParam(const QString& name);          // nullptr when missing
    void SetParamValue(int ParamIndex, const QVariant& aValue);
    bool ParamCheck() const;
    void SetParamCheck(bool value);

    // Master dataset of a master/detail pair (kept, not acted on).
    TvnxDADataset* DataSource() const { return FDataSource; }
    void SetDataSource(TvnxDADataset* master) { FDataSource = master; }
    TvnxDADataset* MasterSource() const { return FDataSource; }
    void SetMasterSource(TvnxDADataset* master) { FDataSource = master; }

    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool value) { FAutoCommit = value; }
    bool LocalConstraints() const { return FLocalConstraints; }
    void SetLocalConstraints(bool value) { FLocalConstraints = value; }
    bool RefreshAfterPost() const { return FRefreshAfterPost; }
    void SetRefreshAfterPost(bool value) { FRefreshAfterPost = value; }
    bool LegacyFilterRecord() const { return FLegacyFilterRecord; }
    void SetLegacyFilterRecord(bool value) { FLegacyFilterRecord = value; }
    bool DefaultValuesVnx() const { return FDefaultValuesVnx; }
    void SetDefaultValuesVnx(bool value) { FDefaultValuesVnx = value; }
    TvnxDADatasetOptions& Options() { return FOptions; }
    TvnxDADefaultValuesBuffer& DefaultValuesBuffer() { return *FDefaultValuesBuffer; }

    // Hooks: each runs at its moment like the component events it stands for.
    Hook BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforePost, AfterPost, AfterScroll, OnNewRecord;
    FilterRecordHook OnFilterRecord;

    void Prepare();
    bool Prepared() const;
    void Open();               // runs the select; positioned on the first row
    void Close();
    bool Active() const { return FState != dsInactive; }
    TvnxDADataSetState State() const { return FState; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const;
    int RecordCount();         // reads every remaining row
    int RecNo() const { return FCurrent + 1; }  // 1-based; 0 when empty

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TvnxDAField* Fields(int index) const;
    // Fields belong to the open result: valid until the dataset closes or reopens.
    TvnxDAField* FieldByName(const QString& name) const;   // throws when missing
    TvnxDAField* FindField(const QString& name) const;     // nullptr when missing
    bool FieldExist(const QString& FieldName, int& FieldIndex) const;
    int GetFieldIndex(const QString& FieldName) const;     // -1 when missing
    int FieldIndex(const QString& FieldName) const { return GetFieldIndex(FieldName); }

    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return FModified; }
    void RecordModified(bool value) { FModified = value; }
    // Rows the last execution changed (with Options.QueryRowsAffected).
    int RowsAffected() const;

    // ---- used by TvnxDAField ----
    QVariant FieldValue(int index) const;
    void SetFieldValue(int index, const QVariant& value);

    bool IsDataSet() const override { return true; }
    void CloseDataSet() override { Close(); }
    void ReleaseHandles() override;

protected:
    TvnxDASQL& Command() { return *FCommand; }
    // Runs the prepared statement and opens its result.
    void openResult();

private:
    friend class TvnxDAField;   // reads fetched rows directly
    struct Row {
        const char* Raw = nullptr;      // the row as fetched, in FRawBlocks
        int Edited = -1;                // its values in FEdited once changed or new; -1: read Raw
    };
    bool fetchRow();
    void fetchAll();
    void doAfterScroll();
    void readDefaultsFromMetadata();
    // The current row as fetched; nullptr when there is none or it was changed.
    const char* fetchedCurrentRow() const;
    std::vector<QVariant> rowValues(int row) const;
    // The row's values, decoded and kept apart so they can change.
    std::vector<QVariant>& ownValues(int row);
    int addEdited(std::vector<QVariant> values);
    void clearRows();
    void applyDefaults(std::vector<QVariant>& values) const;
    void checkBrowse(const char* operation) const;
    TvnxDASQL& bindModify(const QStringList& sql, const std::vector<QVariant>& current,
                          const std::vector<QVariant>& old, const char* what);
    void runModify(const QStringList& sql, const std::vector<QVariant>& current, const std::vector<QVariant>& old,
                   const char* what);
    void refreshCurrentRow();
    TvnxDASQL& modifyCommand();

    QPointer<TvnxDADatabase> FDatabase;
    QPointer<TvnxDATransaction> FTransaction;
    QPointer<TvnxDATransaction> FUpdateTransaction;
    QPointer<TvnxDADataset> FDataSource;
    QPointer<TvnxDADatabase> FRegisteredWith;
    std::unique_ptr<TvnxDASQL> FCommand;
    std::unique_ptr<TvnxDASQL> FModifyCommand;
    QStringList FInsertSQL, FUpdateSQL, FDeleteSQL, FRefreshSQL;
    bool FAutoCommit = false;
    bool FLocalConstraints = false;
    bool FRefreshAfterPost = true;
    bool FLegacyFilterRecord = true;
    bool FDefaultValuesVnx = true;
    TvnxDADatasetOptions FOptions;
    std::unique_ptr<TvnxDADefaultValuesBuffer> FDefaultValuesBuffer;

    TvnxDADataSetState FState = dsInactive;
    std::vector<std::unique_ptr<TvnxDAField>> FFields;
    std::vector<Row> FRows;
    // Fetched rows back to back in blocks that never move: no allocation or
    // copying per row.
    std::vector<std::unique_ptr<char[]>> FRawBlocks;
    size_t FRawUsed = 0;                // bytes used in the last block
    std::vector<std::vector<QVariant>> FEdited;
    bool FAllFetched = true;
    int FCurrent = -1;
    bool FEof = true;
    bool FBof = true;
    bool FModified = false;
    std::vector<QVariant> FOldValues;   // the row before Edit, for Cancel and OLD_ parameters
};
