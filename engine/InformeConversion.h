#pragma once
// What a run tells at the end, the same in the window and on the command
// line: the listing, the checks before the run and the outcome of every
// database the run was to convert (its plan), with where the originals, the
// backups and security5.fdb went. Collected while the front end works and
// rendered once: as lines for the window's log and the console, and by the
// command line as one JSON document.
#include "ConversionRun.h"
#include "PlanConversion.h"
#include "VerificacionPrevia.h"

#include <QList>
#include <QString>
#include <QStringList>

class TvnxInformeConversion {
public:
    struct BaseDatos {
        QString Nombre;
        TvnxEstadoBD Estado = TvnxEstadoBD::NoIntentada;
        QString Motivo; // first line of the reason a database failed
        QString Aviso;  // converted, with something left to do
        TvnxCausaFallo::TCodigo Causa = TvnxCausaFallo::TCodigo::Ninguna; // a failed one's cause
    };

    // The listing: databases already converted, companies pending, and the
    // security database's state in words.
    QStringList Convertidas;
    QStringList Pendientes;
    QStringList FilasUnidas; // rows of EMPRESAS merged into another that names the same file, one line each
    QString EstadoSeguridad;
    // The checks before the run (the attachment check is the last one when run).
    QList<TvnxRevision> Revisiones;
    // The outcome of the run, in the plan's order.
    QList<BaseDatos> Bases;
    QString CarpetaArchivo, CarpetaRespaldos, RutaSeguridad5; // RutaSeguridad5 empty: not converted
    QString Bitacora;   // the transcript file, empty when none was written
    QString Error;      // why the program ended early, empty otherwise
    bool NadaPendiente = false;

    // Fills Bases: every database of APlan with what the run reports of it
    // (matched by file), the rest not attempted; and where things went.
    void AnotarResultados(const TvnxPlanConversion& APlan, const QList<TvnxResultadoBD>& AResultados,
                          const QString& ARutaDirDatos);

    // The listing as labelled sections.
    QStringList LineasListado() const;
    // One line per check: "<what> ... ok" or "<what> ... <reason>".
    static QString LineaRevision(const TvnxRevision& ARevision);
    // The line that refuses a run whose checks did not all pass.
    static QString MensajeRevisionesFallidas();
    // The report after a run, without the transcript line.
    QStringList LineasInforme() const;
    static QString LineaBitacora(const QString& ARuta);
    // A database's outcome in words ("convertida", "no se pudo convertir", ...).
    static QString TextoEstado(TvnxEstadoBD AEstado);
    // Its key in the JSON document ("convertida", "fallida", ...).
    static QString ClaveEstado(TvnxEstadoBD AEstado);
    // The key of a database's cause in the JSON document: a failed one's
    // (TvnxCausaFallo::Clave), empty for the others.
    static QString ClaveCausa(const BaseDatos& ABase);
};
