#pragma once
// Proof that a restore kept the data: the row count of every user table and
// the value of every user generator, read from the original through the
// Firebird 3.0 server and from the new file through the Firebird 5.0 isql,
// compared name by name.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct TvnxConteosBD {
    QStringList Tablas;       // user tables (no views), in name order
    QList<qint64> Filas;      // row count of each
    QStringList Generadores;  // user generators, in name order
    QList<qint64> Valores;    // current value of each
    QStringList Sombras;      // the files of the database's shadows, as the database names them
    QStringList Continuaciones; // the files it continues in (ALTER DATABASE ADD FILE), in order
};

// Reads the counts of ANombreConexion (as the server sees it) through the
// data-access layer. Raises the data-access layer's error.
TvnxConteosBD LeerConteosServidor(const QString& ANombreConexion, const QString& AUser, const QString& APass);

// The isql script that prints the same counts for a new file, one line per
// table ("QMT <index> <count>") and per generator ("QMG <index> <value>"),
// with the names of AOriginal. It reads in dialect 3 whatever the database's
// dialect, in a read-only transaction.
QString ScriptConteos(const TvnxConteosBD& AOriginal);

// Reads the output of that script back: a count isql did not print stays
// empty (a missing table, for one).
struct TvnxConteosLeidos {
    QList<std::optional<qint64>> Filas;
    QList<std::optional<qint64>> Valores;
};
TvnxConteosLeidos LeerSalidaConteos(const TvnxConteosBD& AOriginal, const QString& ASalida);

// The first table (then generator) whose figure differs, as a log text; empty
// when everything is equal.
std::optional<QString> PrimeraDiferencia(const TvnxConteosBD& AOriginal, const TvnxConteosLeidos& ANueva);

// The SQL identifier as a quoted name ("A""B" for A"B).
QString IdentificadorSql(const QString& ANombre);
