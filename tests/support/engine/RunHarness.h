#pragma once
// A conversion run as a front end drives it: the engine, a host that records
// what the run shows, and the company table, over the given run data.
#include "ConversionRun.h"
#include "FirebirdProcMigracion.h"
#include "LineasLog.h"
#include "MemTable.h"
#include "RecordingCaller.h"

#include <QStringList>
#include <memory>

namespace testsupport {

struct RunHarness {
    explicit RunHarness(const TvnxDatosConversion& datos)
    {
        TvnxTablaEmpresas::Definir(table);
        run = std::make_unique<TvnxConversionRun>(proc, host, table, datos);
    }
    TvnxFirebirdProcMigracion proc;
    RecordingCaller host;
    TvnxMemTable table;
    std::unique_ptr<TvnxConversionRun> run;

    // Log lines as the window's memo shows them.
    QStringList lines() const
    {
        QStringList out;
        for (const QString& m : host.logs)
            out << DividirLineasLog(m);
        return out;
    }
};

} // namespace testsupport
