#pragma once
// The checks before a conversion, besides the one for other attachments:
// everything a run needs that can be known without touching a database, so
// a run never starts to fail halfway for a missing tool, a full disk or an
// unwritable folder. Nothing is written anywhere the run would write: the
// tools answer their version into a private temporary folder.
#include "FirebirdProcMigracion.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The outcome of one check: Motivo is empty when it passed.
struct TvnxRevision {
    QString Descripcion; // what was checked, as a line starts: "Herramientas de Firebird 3.0 (...)"
    QString Motivo;      // why it failed, one line
    QString Aviso;       // passed, but worth knowing (what would make the run faster), one line
    bool Correcta() const { return Motivo.isEmpty(); }
};

class TvnxVerificacionPrevia {
public:
    // The tools every run needs, in each tools folder.
    static QStringList Herramientas() { return {QStringLiteral("gbak"), QStringLiteral("gstat"), QStringLiteral("isql")}; }

    // The version a Firebird tool prints when asked with -z ("3.0.11.33637"),
    // empty when it prints none (not a Firebird tool, or it does not start).
    static QString VersionHerramienta(const QString& ARutaHerramienta);

    // ACarpeta holds gbak, gstat and isql, each of major version AVersionMayor.
    static TvnxRevision RevisarHerramientas(const QString& ACarpeta, int AVersionMayor);
    // The security database to convert exists as a file.
    static TvnxRevision RevisarBdSeguridad(const QString& ARuta);
    // Files can be created in ACarpeta, or, when it does not exist yet, in the
    // nearest folder above it that exists (where it would be created).
    static TvnxRevision RevisarEscritura(const QString& ADescripcion, const QString& ACarpeta);
    // No other run holds the data folder or the working folder; creates
    // nothing (the lock of a run that ended stays free).
    static TvnxRevision RevisarConversionEnCurso(const QString& ARutaDirDatos);
    // Whether the Firebird 5.0 restores of ACarpetaFirebird5 may use more
    // than one worker; passes either way, with an Aviso naming the setting
    // that allows more when its firebird.conf allows only one.
    static TvnxRevision RevisarTrabajadoresRestauracion(const QString& ACarpetaFirebird5);
    // The data folder's file system has room for converting the largest of
    // ARutasBD (files that do not exist count as empty).
    static TvnxRevision RevisarEspacio(const QString& ARutaDirDatos, const QStringList& ARutasBD);

    // The database server itself can write in the data folder's backup
    // folder: it writes the backups through its service manager as its own
    // account, not as this program's. The folder is made as a run makes it
    // (AsegurarCarpetaRespaldos) and the server, through AAcceso, writes a
    // backup of the definitions of the smallest of ARutasBD into it. Nothing
    // stays: the trial file is removed, and the folder too when the check
    // made it (only a folder already there keeps the owner it was given).
    static TvnxRevision RevisarEscrituraServidor(const QString& ARutaDirDatos, const QStringList& ARutasBD,
                                                 const TvnxAccesoServidor& AAcceso);

    // Every check above for a run over ARutaDirDatos converting ARutasBD (and
    // the security database ARutaBdSeguridad when not empty), in this order:
    // another run, Firebird3, Firebird5, its restore workers, security
    // database, data folder, log, free space, and, given the server's access
    // and a database to back up, the server's writing in the backup folder,
    // tried only when every other check passed (a failed check changes
    // nothing).
    static QList<TvnxRevision> Revisar(const QString& ARutaDirDatos, const QStringList& ARutasBD,
                                       const QString& ARutaBdSeguridad,
                                       const std::optional<TvnxAccesoServidor>& AServidor = std::nullopt);

    // "1,5 MB": sizes in reasons, in decimal megabytes with one decimal.
    static QString TextoTamano(std::int64_t ABytes);
};
