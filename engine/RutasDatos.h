#pragma once
// Where everything lies inside a data folder: Config, the companies, and the
// folders the migration creates (Respaldos, ArchivarBDAnterior, BdSeguridad5,
// TrabajoConversion). The run, the company list, the migration and the
// recovery of an interrupted conversion all take their paths from here, so
// they can never disagree about a file.
//
// The restore never writes next to the live databases: it writes into the
// staging folder "TrabajoConversion" of the data folder (same file system, so
// the swap is a rename). No company can name a file there: a company's
// database is D + name + ".fdb", never a folder. The staging folder also
// holds the journal of each conversion in progress and the run's lock.
#include <QString>

class TvnxRutasDatos {
public:
    // The paths of one database's migration.
    struct Migracion {
        QString CarpetaBD;          // the data folder, or System for Config
        QString RutaBD;             // the database as it is
        QString CarpetaTrabajo;     // TrabajoConversion, or TrabajoConversion/System for Config
        QString RutaNueva;          // the restored copy: <name>.fdb in CarpetaTrabajo
        QString RutaDiario;         // the journal of its conversion: <name>.diario in CarpetaTrabajo
        QString CarpetaRespaldos;   // Respaldos
        QString CarpetaRespaldosBD; // Respaldos, or Respaldos/System for Config
        QString RutaRespaldo;       // <name>_MIGRACION.fbk in CarpetaRespaldosBD
        QString CarpetaArchivo;     // ArchivarBDAnterior
        QString CarpetaArchivoBD;   // ArchivarBDAnterior, or ArchivarBDAnterior/System for Config
        QString RutaArchivada;      // <name>.fdb in CarpetaArchivoBD
        QString RutaLeame;          // leame.txt in CarpetaArchivo
    };
    // The paths of the security database's migration.
    struct Seguridad {
        QString CarpetaRespaldos;   // Respaldos
        QString RutaRespaldo;       // Respaldos/security3_MIGRACION.fbk
        QString CarpetaSalida;      // BdSeguridad5
        QString RutaNueva;          // BdSeguridad5/security5.fdb
        QString RutaRestaurada;     // TrabajoConversion/security5.fdb.nueva, moved to RutaNueva
    };

    // ARutaDirDatos is the data folder ending with the path separator.
    explicit TvnxRutasDatos(QString ARutaDirDatos);

    // A data folder as the engine takes it: native separators, ending with one.
    static QString CarpetaDatos(const QString& ARuta);

    // System/Config.fdb.
    QString Config() const;
    // ArchivarBDAnterior/System/Config.fdb: where Config lies once converted,
    // in the format the Firebird 3.0 server still reads.
    QString ConfigArchivada() const;
    // <name>.fdb in the data folder.
    QString Empresa(const QString& ANombre) const;

    // Config (AEsConfig, in System) or the company ANombreBD.
    Migracion RutasMigracion(const QString& ANombreBD, bool AEsConfig) const;
    Seguridad RutasBdSeguridad() const;

    // TrabajoConversion: the staging folder.
    QString CarpetaTrabajoConversion() const;
    // TrabajoConversion/System: Config's part of the staging folder.
    QString CarpetaTrabajoConversionConfig() const;
    // The run's lock in the staging folder.
    QString BloqueoConversion() const;
    // Journals end with this inside the staging folder and its System folder.
    static QString ExtensionDiario() { return QStringLiteral(".diario"); }
    // The run's lock in the working folder, which guards tempVer.txt and the
    // temporary folder of the structure validation that every run of a
    // working folder shares.
    static QString BloqueoCarpetaTrabajo(const QString& ACarpetaTrabajo);

    // The staging folder's file that identifies this data folder: created
    // with the staging folder, recorded in every journal.
    QString IdentificadorCarpeta() const;

    // ARuta (a path this class gave) as a journal names it: relative to the
    // data folder, with '/' between its parts.
    QString NombreRelativo(const QString& ARuta) const;
    // The path a journal's relative name stands for in this data folder;
    // empty, with the reason in AMotivo, when the name is empty, absolute
    // (on either system), has an empty part, "." or "..", or a backslash.
    QString ResolverNombreRelativo(const QString& ANombre, QString* AMotivo = nullptr) const;
    // The first part of ARuta below the data folder that is a link (a
    // symbolic link, a Windows junction), or a part before the last that is
    // not a folder; empty when there is none. Looked at on the disk, without
    // following any link.
    QString ParteNoSegura(const QString& ARuta) const;

    // A name for keeping an earlier file of ARuta beside it instead of
    // replacing it: the name + "_anterior_" + the log timestamp + its
    // extension. Two files can be kept within one second (a run killed and
    // started again at once): AIntento > 1 adds "_" + AIntento after the
    // timestamp, so the caller can take the first name that is free.
    static QString CopiaAnterior(const QString& ARuta, int AIntento = 1);

private:
    QString FCarpeta;
};

// True when a company of this short name would use a file that the data
// folder's layout gives to something else: "security3" (in any letter case,
// as on Windows) would back up into the security database's backup file.
bool NombreChocaConArchivosDeConversion(const QString& ANombreBD);
QString MensajeNombreChocaConArchivosDeConversion(const QString& ANombreBD);
