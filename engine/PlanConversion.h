#pragma once
// What a run is to convert, in its order: Config unless it is converted
// already, the security database when chosen, then the selected companies in
// the table's order, each identified by its file. Both front ends build it
// the same way, run the same checks on it before a run and report the run
// against it, so the window and the command line never disagree about what a
// run was to do.
#include "VerificacionPrevia.h"

#include <QList>
#include <QString>
#include <QStringList>

class TvnxMemTable;
struct TvnxDatosConversion;

struct TvnxBDPlaneada {
    QString Nombre;          // "Config", the security database's file name, or the company
    QString Ruta;            // its file
    bool EsSeguridad = false;
};

class TvnxPlanConversion {
public:
    // AConvertidas: what the company list reported converted already
    // (ANombreConfig among them once Config is: the name the company list
    // gave the system's Config, "Config (System)" when a company is named
    // Config too, see NombreConfigSistema).
    static TvnxPlanConversion Armar(const TvnxDatosConversion& ADatos, const TvnxMemTable& ATabla,
                                    const QStringList& AConvertidas,
                                    const QString& ANombreConfig = QStringLiteral("Config"));

    const QList<TvnxBDPlaneada>& Bases() const { return FBases; }
    QStringList Nombres() const;
    bool Vacio() const { return FBases.isEmpty(); }

    // The checks before a run of this plan, in their order (see
    // TvnxVerificacionPrevia::Revisar): the free space counts Config and the
    // companies; the security database is checked on its own; the server,
    // with the run's access, writes a trial backup of one of them.
    QList<TvnxRevision> Revisar() const;
    // Whether every check passed.
    static bool Correctas(const QList<TvnxRevision>& ARevisiones);

private:
    QString FRutaDirDatos;
    TvnxAccesoServidor FAcceso;
    QList<TvnxBDPlaneada> FBases;
};
