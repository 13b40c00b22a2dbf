/*
 * Each TestDb creates prueba.fdb in a fresh temporary folder through the server, addressed as
 * host/port:path, for example "localhost/3050:/tmp/qm_da_ab12/prueba.fdb". Attach opens it with
 * the test credentials, Exec applies setup statements in one committed transaction, and Session
 * keeps an attachment and its default transaction until it goes out of scope.
 */
#pragma once
// A fresh database on the test server for each test, in its own folder.
#include "DADatabase.h"
#include "DAErrors.h"
#include "DAQuery.h"
#include "DATransaction.h"
#include "FbClient.h"
#include "ClosedPort.h"
#include "TestEnv.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace datest {

inline QString serverPrefix()
{
    return QString::fromStdString(testenv::fbHost()) + QLatin1Char('/') + QString::fromStdString(testenv::fbPort())
           + QLatin1Char(':');
}

class TestDb {
public:
    explicit TestDb(const QString& charset = QStringLiteral("UTF8"))
    {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        // FDir is a member, initialized before this body runs, so its folder already exists here.
        FPath = FDir.filePath(QStringLiteral("prueba.fdb"));
        auto api = qm::da::loadFbClient(QStringLiteral("fbclient.dll"));
        const QByteArray sql = QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' DEFAULT CHARACTER SET %4")
                                   .arg(Connection(), QString::fromStdString(testenv::fbUser()),
                                        QString::fromStdString(testenv::fbPassword()), charset)
                                   .toUtf8();
        ISC_STATUS status[20] = {};
        isc_db_handle db = 0;
        isc_tr_handle tr = 0;
        // With both handles at zero, the statement itself creates and attaches the database in SQL
        // dialect 3. The comma expression makes the call first, then hands the filled status
        // vector to check.
        api->check((api->dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr), status));
        // Detaching leaves the new file free for the attachments that Attach makes later.
        api->check((api->detach_database(status, &db), status));
    }

    QString Path() const { return FPath; }
    QString Folder() const { return FDir.path(); }
    QString Connection() const { return serverPrefix() + FPath; }

    // A database object set up like the engine does: credentials, its own
    // default transaction, attached.
    std::unique_ptr<TvnxDADatabase> Attach(const QString& charset = QStringLiteral("UTF8")) const
    {
        auto db = std::make_unique<TvnxDADatabase>();
        db->SetDatabase(Connection());
        db->SetUsername(QString::fromStdString(testenv::fbUser()));
        db->SetPassword(QString::fromStdString(testenv::fbPassword()));
        db->Options().Charset = charset;
        db->Open();
        return db;
    }

    // Runs statements in a transaction of their own and commits.
    void Exec(std::initializer_list<QString> statements) const
    {
        // This attachment always uses UTF8, whatever character set the database was created with.
        auto db = Attach();
        TvnxDATransaction tr;
        tr.SetDefaultDatabase(db.get());
        tr.StartTransaction();
        for (const QString& sql : statements) {
            TvnxDAQuery q;
            q.SetDatabase(db.get());
            q.SetTransaction(&tr);
            q.SQL() << sql;
            q.ExecQuery();
            // Only statements beginning with CREATE or ALTER, after leading blanks, get the
            // retaining commit; the final Commit covers the rest.
            if (sql.trimmed().startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)
                || sql.trimmed().startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive)) {
                tr.CommitRetaining(); // metadata must be committed before it is used
            }
        }
        tr.Commit();
        db->Close();
    }

private:
    QTemporaryDir FDir{QDir::tempPath() + QStringLiteral("/qm_da_XXXXXX")};
    QString FPath;
};

// A database, a transaction and a query bound together, attached.
struct Session {
    explicit Session(const TestDb& testDb, const QString& charset = QStringLiteral("UTF8"))
        : Db(testDb.Attach(charset))
    {
        // Db is declared before Tr, so Db is built first and Tr is destroyed before it.
        Tr.SetDefaultDatabase(Db.get());
        Db->SetDefaultTransaction(&Tr);
    }
    ~Session()
    {
        // A transaction still open when the session ends is committed, not rolled back.
        if (Tr.InTransaction())
            Tr.Commit();
    }
    std::unique_ptr<TvnxDADatabase> Db;
    TvnxDATransaction Tr;
};

} // namespace datest
