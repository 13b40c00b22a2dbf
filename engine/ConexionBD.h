#pragma once
// One attachment of the engine through the data-access layer: database,
// default transaction and query, released in order whatever happens (an
// active transaction is committed, the database detached).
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
