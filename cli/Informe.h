#pragma once
// What quillmast-cli tells at the end: the listing, the checks before the run
// and the outcome of every database, as text lines for the console and as
// one JSON document for scripts. Collected while the program runs and
// rendered once.
#include "ConversionRun.h"
#include "VerificacionPrevia.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace qm::cli {

class Informe {
public:
    enum class EstadoBD { Convertida, Fallida, NoIntentada };
    struct BaseDatos {
        QString Nombre;
        EstadoBD Estado = EstadoBD::NoIntentada;
        QString Motivo; // first line of the reason a database failed
    };

    // The listing: databases already converted, companies pending, and the
    // security database's state in words.
    QStringList Convertidas;
    QStringList Pendientes;
    QString EstadoSeguridad;
    // The checks before the run (the attachment check is the last one when run).
    QList<TvnxRevision> Revisiones;
    // The outcome of the run, in the order the run takes the databases.
    QList<BaseDatos> Bases;
    QString CarpetaArchivo, CarpetaRespaldos, RutaSeguridad5; // RutaSeguridad5 empty: not converted
    QString Bitacora;   // the transcript file, empty when none was written
    QString Error;      // why the program ended early, empty otherwise
    bool NadaPendiente = false;

    // Fills Bases: the databases the run was to convert (APlaneadas, in its
    // order) with what the run reports of each; the rest were not attempted.
    void AnotarResultados(const QStringList& APlaneadas, const QList<TvnxResultadoBD>& AResultados);

    // The listing of --listar as labelled sections.
    QStringList LineasListado() const;
    // One line per check: "<what> ... ok" or "<what> ... <reason>".
    static QString LineaRevision(const TvnxRevision& ARevision);
    // The report after a run, without the transcript line.
    QStringList LineasInforme() const;
    static QString LineaBitacora(const QString& ARuta);

    // The whole document of --formato json.
    QJsonObject Json(const QString& AModo, int ACodigoSalida) const;
};

} // namespace qm::cli
