#pragma once
// One attachment of the engine through the data-access layer: database,
// default transaction and query, released in order whatever happens (an
// active transaction is committed, the database detached). The engine only
// reads through it, and reading must leave the database as it was: the
// database's own triggers do not run (an ON CONNECT or ON TRANSACTION COMMIT
// trigger that logs would add rows to what is being counted) and the
// transaction is read-only (one consistent view, nothing written).
#include "DADatabase.h"
#include "DAQuery.h"
#include "DATransaction.h"
#include "ToolCommand.h"

#include <QString>

// The database as the server sees it (ConexionArchivo): never a bare path.
inline QString NombreConexion(const QString& AServer, const QString& ARutaBD)
{
    return qm::engine::ConexionArchivo(AServer, ARutaBD);
}

struct TvnxConexionBD {
    TvnxDADatabase database;
    TvnxDATransaction transaction;
    TvnxDAQuery query;

    TvnxConexionBD(const QString& ANombre, const QString& AUser, const QString& APass)
    {
        database.SetLibraryName(QStringLiteral("fbclient.dll"));
        database.SetDefaultTransaction(&transaction);
        database.SetDBName(ANombre);
        database.SetUsername(AUser);
        database.SetPassword(APass);
        // The server hands every name over in UTF-8 whatever character set
        // stores it (ISO8859_1, WIN1252, UTF8); names without one (NONE)
        // arrive as stored.
        database.Options().Charset = QStringLiteral("UTF8");
        database.DBParams() << QStringLiteral("isc_dpb_no_db_triggers");
        transaction.SetIsolationLevel(iblCustom);
        transaction.TRParams() << QStringLiteral("read") << QStringLiteral("concurrency") << QStringLiteral("wait");
        query.SetDatabase(&database);
        query.SetTransaction(&transaction);
    }
    ~TvnxConexionBD()
    {
        try {
            if (query.Active())
                query.Close();
            if (transaction.InTransaction())
                transaction.Commit();
            if (database.Connected())
                database.Close();
        } catch (...) {
            // Releasing must not hide the error that got us here.
        }
    }
    TvnxConexionBD(const TvnxConexionBD&) = delete;
    TvnxConexionBD& operator=(const TvnxConexionBD&) = delete;
};
