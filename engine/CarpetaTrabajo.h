#pragma once
// The working folder a front end works in: the one that holds the tools of
// both versions (its folders Firebird3 and Firebird5) and receives the log
// folder and the header reports. Found, not assumed: started from another
// folder, the program still finds the suite's tools where they are installed.
#include <QString>

class TvnxCarpetaTrabajo {
public:
    // True when ACarpeta holds the folders Firebird3 and Firebird5.
    static bool TieneHerramientas(const QString& ACarpeta);
    // AIndicada when given (quillmast-cli --trabajo); else AActual when it
    // holds both tool folders; else ADelPrograma, the program's own folder,
    // where the suite installs its tools, when it holds them; else AActual,
    // so that what is missing is named where the program was started.
    // Absolute, without a final separator.
    static QString Elegir(const QString& AIndicada, const QString& AActual, const QString& ADelPrograma);
    // Makes ACarpeta the current folder, which every engine created afterwards
    // takes as its working folder. False when it is not a folder or cannot be entered.
    static bool Establecer(const QString& ACarpeta);

    // What lies in the working folder ACarpeta (native separators): the
    // tools of each version and the log folder, one text file per tool run.
    static QString Firebird3(const QString& ACarpeta);
    static QString Firebird5(const QString& ACarpeta);
    static QString Log(const QString& ACarpeta);
    // The names of the gstat header reports in the working folder, each
    // overwritten by the next check that uses it: the run's own, that of the
    // company converted Nth side by side (1, 2, ...), and that of slot N of a
    // listing read side by side (those removed once the listing is read).
    static QString ReporteGstat() { return QStringLiteral("tempVer.txt"); }
    static QString ReporteGstatEmpresa(qsizetype ANumero);
    static QString ReporteGstatRanura(qsizetype ANumero);
};
