#pragma once
// One attachment of the engine through the data-access layer: database,
// default transaction and query, released in order whatever happens (an
// active transaction is committed, the database detached).
#include "DADatabase.h"
#include "DAQuery.h"
#include "DATransaction.h"

#include <QString>

// The database as the server sees it: "AServer:ARutaBD", or the path alone.
inline QString NombreConexion(const QString& AServer, const QString& ARutaBD)
{
    return AServer.isEmpty() ? ARutaBD : AServer + QStringLiteral(":") + ARutaBD;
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
