#pragma once
// The attachment to one Firebird database, with the suite's defaults: client
// library "fbclient.dll", no login prompt, SQL dialect 3, exact decimals.
#include "DAParam.h"
#include "DATransaction.h"
#include "TextCodec.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <ibase.h>
#include <memory>
#include <vector>

namespace qm::da { struct FbApi; }
class TvnxDATransaction;
class TvnxDASQL;

class TvnxDAConnectionOptions {
public:
    bool EnableBCD = true;             // NUMERIC and DECIMAL are exact (TvnxDecimal), never floating point
    bool KeepDesignConnected = false;
    QString Charset;                   // the connection character set (lc_ctype); empty: none
};

// Anything that holds server handles on a database: the database releases
// them before it detaches, and closes the data sets among them on request.
class TvnxDADatabaseClient {
public:
    virtual ~TvnxDADatabaseClient() = default;
    virtual void ReleaseHandles() = 0;
    virtual bool IsDataSet() const { return false; }
    virtual void CloseDataSet() {}
};

class TvnxDADatabase : public QObject {
    Q_OBJECT
public:
    explicit TvnxDADatabase(QObject* parent = nullptr);
    ~TvnxDADatabase() override;  // detaches when attached

    // Connection string: a path, server:path, or an "xnet://" or "inet://" URL.
    QString DBName() const { return FDBName; }
    void SetDBName(const QString& name) { FDBName = name; }
    QString DatabaseName() const { return FDBName; }
    void SetDatabaseName(const QString& name) { FDBName = name; }
    QString Database() const { return FDBName; }
    void SetDatabase(const QString& name) { FDBName = name; }

    TvnxDAConnectionOptions& Options() { return FOptions; }
    const TvnxDAConnectionOptions& Options() const { return FOptions; }

    // Changing the client library detaches an attached database.
    QString LibraryName() const { return FLibraryName; }
    void SetLibraryName(const QString& name);
    QString ClientLibrary() const { return FLibraryName; }
    void SetClientLibrary(const QString& name) { SetLibraryName(name); }

    bool UseLoginPrompt() const { return FUseLoginPrompt; }
    void SetUseLoginPrompt(bool value) { FUseLoginPrompt = value; }
    bool LoginPrompt() const { return FUseLoginPrompt; }
    void SetLoginPrompt(bool value) { FUseLoginPrompt = value; }

    TvnxDATransaction* DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TvnxDATransaction* transaction);

    // Attach parameters, one "name=value" line per database parameter block
    // item, named without "isc_dpb_" (user_name, password, sql_role_name ...).
    QStringList& DBParams() { return FDBParams; }
    QStringList& Params() { return FDBParams; }

    qint32 Timeout() const { return FTimeout; }
    void SetTimeout(qint32 value) { FTimeout = value; }
    qint32 WaitForRestoreConnect() const { return FWaitForRestoreConnect; }
    void SetWaitForRestoreConnect(qint32 value) { FWaitForRestoreConnect = value; }

    QString Username() const { return FUsername; }
    void SetUsername(const QString& value) { FUsername = value; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString& value) { FPassword = value; }
    int SQLDialect() const { return FSQLDialect; }
    void SetSQLDialect(int value) { FSQLDialect = value; }

    bool Connected() const { return FHandle != 0; }
    void SetConnected(bool value);
    void Open();                 // attach; failures raise TvnxDAFirebirdError
    void Close();                // detach; open transactions end by their TimeoutAction
    void Connect() { Open(); }
    void Disconnect() { Close(); }
    bool TestConnected() const { return Connected(); }

    // Closes every data set attached to this connection, last first; the
    // connection stays attached.
    void CloseDataSets();

    // Information about the attachment (valid while attached).
    QString FBVersion() const;
    QString ClientVersion() const;
    QString ServerVersion() const;        // "3.0.11.33637"
    qint32 ServerMajorVersion() const;
    qint32 ServerMinorVersion() const;
    qint32 ServerRelease() const;
    qint32 ServerBuild() const;
    qint32 ODSMajorVersion() const;
    qint32 ODSMinorVersion() const;
    QStringList UserNames() const;

    // The connection's own statement, for SQL run directly on the connection.
    TvnxDASQL& SQL();
    TvnxDAParam* ParamByName(const QString& name);
    void ExecSQL(const QString& text);

    // ---- used by the other data-access classes ----
    const qm::da::FbApi& Api() const;     // throws TvnxDAError when not attached
    isc_db_handle* Handle() { return &FHandle; }
    const qm::da::TextCodec& Codec() const { return FCodec; }
    void RegisterClient(TvnxDADatabaseClient* client);
    void UnregisterClient(TvnxDADatabaseClient* client);
    void RegisterActiveTransaction(TvnxDATransaction* transaction);
    void UnregisterActiveTransaction(TvnxDATransaction* transaction);

private:
    QByteArray buildDpb() const;
    QByteArray info(char item) const;
    int serverVersionPart(int position) const;

    QString FDBName;
    TvnxDAConnectionOptions FOptions;
    QString FLibraryName = QStringLiteral("fbclient.dll");
    bool FUseLoginPrompt = false;
    QPointer<TvnxDATransaction> FDefaultTransaction;
    QStringList FDBParams;
    qint32 FTimeout = 0;
    qint32 FWaitForRestoreConnect = 0;
    QString FUsername;
    QString FPassword;
    int FSQLDialect = 3;

    std::shared_ptr<const qm::da::FbApi> FApi;
    isc_db_handle FHandle = 0;
    qm::da::TextCodec FCodec;
    std::vector<TvnxDADatabaseClient*> FClients;
    std::vector<QPointer<TvnxDATransaction>> FActiveTransactions;
    std::unique_ptr<TvnxDASQL> FSQL;
};
