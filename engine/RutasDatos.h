#pragma once
// Where everything lies inside a data folder: Config, the companies, and the
// folders the migration creates (Respaldos, ArchivarBDAnterior, BdSeguridad5).
// The run, the company list and the migration all take their paths from here,
// so they can never disagree about a file.
#include <QString>

class TvnxRutasDatos {
public:
    // The paths of one database's migration.
    struct Migracion {
        QString RutaBD;             // the database as it is
        QString RutaNueva;          // the restored copy: <name>_ODSNuevo.fdb beside it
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

private:
    QString FCarpeta;
};
