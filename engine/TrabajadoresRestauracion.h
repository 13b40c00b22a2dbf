#pragma once
// How many workers each Firebird 5.0 restore may use (gbak -par). The Firebird
// 5.0 tools refuse more than MaxParallelWorkers of their own firebird.conf
// (default 1), so the number is read from the firebird.conf of the working
// folder's Firebird5 folder, and shared out so that the databases restored at
// once times the workers of each never exceed the processor cores.
#include <QString>

class TvnxTrabajadoresRestauracion {
public:
    // The largest value MaxParallelWorkers may take.
    static constexpr int MaximoFirebird = 64;

    // MaxParallelWorkers as the Firebird 5.0 tools read it from the text of a
    // firebird.conf: "name = value" lines, the name in any letter case, '#'
    // starts a comment (outside double quotes), blanks around name and value
    // do not count, a value may be quoted and may carry a k, m or g suffix,
    // the last line of the name wins. 1 (the tools' default) when the file
    // does not set it or sets something that is not a number of at least 1;
    // at most MaximoFirebird.
    static int MaximoDeConfiguracion(const QByteArray& ATextoConf);
    // The same for the file ARutaConf; 1 when it cannot be read.
    static int MaximoDeArchivo(const QString& ARutaConf);
    // The firebird.conf of a tools folder.
    static QString RutaConfiguracion(const QString& ACarpetaFirebird5);

    // Workers per restore: as many as the cores allow for ABDsALaVez restores
    // running at once, never more than half the cores (two on two cores) nor
    // AMaximoConf, at least 1.
    static int PorRestauracion(int AMaximoConf, int ANucleos, int ABDsALaVez);

    // The processor cores this process may use (at least 1).
    static int NucleosDelEquipo();

    // What the pre-check says about the tools folder: empty when its
    // firebird.conf allows more than one worker; otherwise that each restore
    // uses one core and which setting raises it.
    static QString AvisoUnSoloTrabajador(const QString& ACarpetaFirebird5);
};
