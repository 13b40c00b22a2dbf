/*
 * Counts the rows of every user table and the value of every user generator in the original
 * through the data-access layer, builds an isql script that prints the same figures for the new
 * file, reads that output back and finds the first figure that differs. The steps run in that
 * order: LeerConteosServidor, ScriptConteos, the isql replay, LeerSalidaConteos,
 * PrimeraDiferencia. Script lines carry list indices instead of names, so the same TvnxConteosBD
 * must reach all three later steps.
 */
#include "ComparacionDatos.h"

#include "ConexionBD.h"
#include "TextosCorrida.h"

#include <QRegularExpression>

QString IdentificadorSql(const QString& ANombre)
{
    // replace works in place, so it runs on a copy of the const argument.
    QString nombre = ANombre;
    return QLatin1Char('"') + nombre.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

namespace {

// Reuses the connection's single query, closing it first so a previous result set does not linger;
// names are trimmed because Firebird's system tables store them space-padded.
QStringList LeerNombres(TvnxConexionBD& c, const QString& ASql)
{
    c.query.Close();
    c.query.SQL().clear();
    c.query.SQL() << ASql;
    c.query.ExecQuery();
    QStringList nombres;
    while (!c.query.Eof()) {
        nombres << c.query.Fields(0)->AsString().trimmed();
        c.query.Next();
    }
    c.query.Close();
    return nombres;
}

// Reads only the first column of the first row, so it suits queries that return exactly one row,
// such as COUNT(*) or a select from RDB$DATABASE.
qint64 LeerNumero(TvnxConexionBD& c, const QString& ASql)
{
    c.query.Close();
    c.query.SQL().clear();
    c.query.SQL() << ASql;
    c.query.ExecQuery();
    const qint64 valor = c.query.Fields(0)->AsLargeInt();
    c.query.Close();
    return valor;
}

} // namespace

TvnxConteosBD LeerConteosServidor(const QString& ANombreConexion, const QString& AUser, const QString& APass)
{
    // If any query throws, TvnxConexionBD's destructor commits the read-only transaction and
    // detaches, and the error reaches the caller.
    TvnxConexionBD c(ANombreConexion, AUser, APass);
    c.database.Open();
    c.transaction.StartTransaction();
    TvnxConteosBD conteos;
    // Tables of the database's own (no system tables, views or external
    // tables; temporary tables hold nothing between attachments).
    conteos.Tablas = LeerNombres(c, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                                                   "AND RDB$EXTERNAL_FILE IS NULL "
                                                   "AND COALESCE(RDB$RELATION_TYPE, 0) IN (0, 2, 3) "
                                                   "ORDER BY RDB$RELATION_NAME"));
    // Filas is filled in Tablas' order, so index i pairs a count with its table; each table costs
    // one query.
    for (const QString& tabla : conteos.Tablas)
        conteos.Filas << LeerNumero(c, QStringLiteral("SELECT COUNT(*) FROM ") + IdentificadorSql(tabla));
    conteos.Generadores = LeerNombres(c, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                                        "ORDER BY RDB$GENERATOR_NAME"));
    // An increment of 0 reads the generator's current value without changing it.
    for (const QString& generador : conteos.Generadores)
        conteos.Valores << LeerNumero(c, QStringLiteral("SELECT GEN_ID(") + IdentificadorSql(generador) +
                                             QStringLiteral(", 0) FROM RDB$DATABASE"));
    // The restore creates no shadow: the files of the original's are named
    // in the log and the report so they can be created again.
    conteos.Sombras = LeerNombres(c, QStringLiteral("SELECT RDB$FILE_NAME FROM RDB$FILES "
                                                    "WHERE COALESCE(RDB$SHADOW_NUMBER, 0) > 0 "
                                                    "ORDER BY RDB$SHADOW_NUMBER, RDB$FILE_SEQUENCE"));
    // A database in several files: the restore writes one, and the original
    // needs the others where its header names them.
    conteos.Continuaciones = LeerNombres(c, QStringLiteral("SELECT RDB$FILE_NAME FROM RDB$FILES "
                                                           "WHERE COALESCE(RDB$SHADOW_NUMBER, 0) = 0 "
                                                           "ORDER BY RDB$FILE_SEQUENCE"));
    c.transaction.Commit();
    c.database.Close();
    return conteos;
}

QString ScriptConteos(const TvnxConteosBD& AOriginal)
{
    // Names are quoted, which only dialect 3 reads as names (dialect 1 reads
    // them as strings): isql would otherwise take the database's dialect.
    // Reading only: the transaction is read-only, so nothing the check does
    // can change the new file.
    QString script = QStringLiteral("SET HEADING OFF;\nSET SQL DIALECT 3;\nSET TRANSACTION READ ONLY;\n");
    // Each line is tagged by list index, so names with spaces or quotes never have to be parsed
    // back: table 2 holding 15 rows prints "QMT 2 15".
    for (qsizetype i = 0; i < AOriginal.Tablas.size(); ++i)
        script += QStringLiteral("SELECT 'QMT %1 ' || COUNT(*) FROM %2;\n").arg(i).arg(IdentificadorSql(AOriginal.Tablas[i]));
    for (qsizetype i = 0; i < AOriginal.Generadores.size(); ++i)
        script += QStringLiteral("SELECT 'QMG %1 ' || GEN_ID(%2, 0) FROM RDB$DATABASE;\n")
                      .arg(i)
                      .arg(IdentificadorSql(AOriginal.Generadores[i]));
    return script;
}

TvnxConteosLeidos LeerSalidaConteos(const TvnxConteosBD& AOriginal, const QString& ASalida)
{
    TvnxConteosLeidos leidos;
    // Every slot starts empty, so both lists match the original's lengths and a figure isql never
    // printed stays empty.
    for (qsizetype i = 0; i < AOriginal.Tablas.size(); ++i)
        leidos.Filas << std::nullopt;
    for (qsizetype i = 0; i < AOriginal.Generadores.size(); ++i)
        leidos.Valores << std::nullopt;
    // MultilineOption makes ^ and $ match at each line; surrounding whitespace is allowed because
    // isql pads its column, and a leading minus is allowed for generator values.
    static const QRegularExpression linea(QStringLiteral("^\\s*QM([TG]) (\\d+) (-?\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    for (auto it = linea.globalMatch(ASalida); it.hasNext();) {
        const auto m = it.next();
        const qsizetype indice = m.captured(2).toLongLong();
        auto& destino = m.captured(1) == QLatin1String("T") ? leidos.Filas : leidos.Valores;
        // An index outside the original's lists is ignored instead of growing or overrunning them.
        if (indice >= 0 && indice < destino.size())
            destino[indice] = m.captured(3).toLongLong();
    }
    return leidos;
}

std::optional<QString> PrimeraDiferencia(const TvnxConteosBD& AOriginal, const TvnxConteosLeidos& ANueva)
{
    // value(i) yields an empty optional past the end, and an empty optional never equals a count,
    // so a table isql could not count is reported as differing; tables are checked before
    // generators.
    for (qsizetype i = 0; i < AOriginal.Tablas.size(); ++i)
        if (ANueva.Filas.value(i) != std::optional<qint64>(AOriginal.Filas[i]))
            return TvnxTextosCorrida::TablaDistinta(AOriginal.Tablas[i], AOriginal.Filas[i], ANueva.Filas.value(i));
    for (qsizetype i = 0; i < AOriginal.Generadores.size(); ++i)
        if (ANueva.Valores.value(i) != std::optional<qint64>(AOriginal.Valores[i]))
            return TvnxTextosCorrida::GeneradorDistinto(AOriginal.Generadores[i], AOriginal.Valores[i],
                                                        ANueva.Valores.value(i));
    return std::nullopt;
}
