#pragma once
// A stored procedure call. Its parameters (names, types, input or output)
// are read from the server when it is prepared, which happens on first need.
#include "DADatabase.h"
#include "DAParam.h"

#include <QObject>
#include <QPointer>
#include <memory>

class TvnxDASQL;
class TvnxDATransaction;

class TvnxDAStoredProcOptions {
public:
    bool DescribeParams = true;
};

class TvnxDAStoredProc : public QObject, public TvnxDADatabaseClient {
    Q_OBJECT
public:
    explicit TvnxDAStoredProc(QObject* parent = nullptr);
    ~TvnxDAStoredProc() override;

    TvnxDADatabase* Database() const;
    void SetDatabase(TvnxDADatabase* database);
    TvnxDADatabase* Connection() const { return Database(); }
    void SetConnection(TvnxDADatabase* database) { SetDatabase(database); }
    TvnxDATransaction* Transaction() const;
    void SetTransaction(TvnxDATransaction* transaction);
    // A name in double quotes is taken as written; any other in upper case.
    QString StoredProcName() const { return FStoredProcName; }
    void SetStoredProcName(const QString& name);
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool value) { FAutoCommit = value; }
    TvnxDAStoredProcOptions& Options() { return FOptions; }

    void Prepare();
    void Unprepare();
    bool Prepared() const { return FPrepared; }
    void Execute();                // outputs land in the output parameters
    void ExecQuery() { Execute(); }
    void ExecProc() { Execute(); }
    void Close();                  // frees the server's cursor, keeps the parameters

    TvnxDAParams& Params();                              // prepares first if needed
    TvnxDAParam* ParamByName(const QString& name);       // prepares first; throws when missing
    TvnxDAParam* FieldByName(const QString& name) { return ParamByName(name); }
    // The Index-th output parameter (from 0); nullptr when there are fewer.
    TvnxDAParam* GetField(int Index);
    TvnxDAParam* Fields(int Index) { return GetField(Index); }
    // Position among the output parameters (exact name); -1 when missing.
    int GetFieldIndex(const QString& FieldName);
    int FieldIndex(const QString& FieldName) { return GetFieldIndex(FieldName); }

    bool IsDataSet() const override { return true; }
    void CloseDataSet() override { Close(); }
    void ReleaseHandles() override;

private:
    void prepareIfNeeded();
    QString serverName() const;

    QString FStoredProcName;
    bool FAutoCommit = false;
    TvnxDAStoredProcOptions FOptions;
    std::unique_ptr<TvnxDASQL> FCommand;
    TvnxDAParams FParams;
    bool FPrepared = false;
    QPointer<TvnxDADatabase> FRegisteredWith;
};
