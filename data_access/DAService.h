#pragma once
// The server's services API for what an administrator does with gfix: shut a
// database down for one administrator attachment and bring it back online;
// and a backup of a database's definitions, which the server writes itself.
// The client library is loaded by name like the database's.
#include <QString>
#include <memory>

namespace qm::da {
struct FbApi;
}

class TvnxDAService {
public:
    TvnxDAService();
    ~TvnxDAService(); // detaches
    TvnxDAService(const TvnxDAService&) = delete;
    TvnxDAService& operator=(const TvnxDAService&) = delete;

    void SetLibraryName(const QString& ALibraryName) { FLibraryName = ALibraryName; }

    // Attaches to the service manager AServiceManager ("host/port:service_mgr",
    // "service_mgr" for the local server on Windows). Raises
    // TvnxDAFirebirdError when the server refuses.
    void Attach(const QString& AServiceManager, const QString& AUser, const QString& APassword);
    void Detach();
    bool Attached() const { return FHandle != 0; }

    // Single-user shutdown of ADatabase (the path as the server sees it) that
    // refuses new attachments and fails at once, changing nothing, when any
    // other attachment exists. Afterwards only one attachment of the
    // administrator or the owner is possible. Raises TvnxDAFirebirdError.
    void ShutdownSingleUser(const QString& ADatabase);
    // Back to normal operation from any shutdown state; an online database
    // stays online. Raises TvnxDAFirebirdError.
    void BringOnline(const QString& ADatabase);
    // Firebird's full validation of ADatabase in its read-only form (what
    // "gfix -v -full -n" does): every page is checked, nothing is repaired or
    // written. Needs the only attachment (a single-user shutdown allows it).
    // Empty when it found nothing; otherwise its summary, one item per kind
    // of damage joined by "; " ("Number of data page errors : 1"). Raises
    // TvnxDAFirebirdError when the validation could not run.
    QString ValidarSoloLectura(const QString& ADatabase);

    // The server backs up the definitions of ADatabase (no rows) into AFile,
    // both paths as the server sees them: the server writes the file, as its
    // own account. Returns once the service has ended. Raises
    // TvnxDAFirebirdError when the server refuses or the backup fails.
    void BackupMetadata(const QString& ADatabase, const QString& AFile);

private:
    void RunProperties(const QString& ADatabase, const QByteArray& AOptions);
    // Starts one service request and reads its output until the service ends.
    // AErrorCompleto: a failed start is not the end (see RunAction).
    void RunAction(const QByteArray& ARequest, bool AErrorCompleto = false);

    QString FLibraryName = QStringLiteral("fbclient.dll");
    std::shared_ptr<const qm::da::FbApi> FApi;
    unsigned int FHandle = 0;
};
