#pragma once
// The journal of one database's conversion: a small text file in the staging
// folder that says what the conversion is about to do with which files, so
// that a run that ends in the middle (a crash, a power cut, a killed process)
// can be finished or undone by the next start. It is written before the
// database is shut down for the conversion (phase "preparacion") and again,
// once the new file is proven, before the first rename (phase
// "intercambio"); each write goes to a new file beside it that is flushed
// to disk and then renamed over the journal, so the journal is always one
// whole version or the other. It is removed last, after the swap or the undo.
//
// It names its files relative to the data folder and records the data
// folder's identifier (TrabajoConversion.h): a copy of the data folder
// recovers its own files, and a journal that could reach outside the data
// folder, or that belongs to another one, is never acted on.
#include <QString>
#include <cstdint>
#include <optional>

class TvnxRutasDatos;
struct TvnxLecturaDiario;

struct TvnxDiarioMigracion {
    enum class TFase { Preparacion, Intercambio };

    QString Nombre;          // "Config" or the company's short name
    bool EsConfig = false;
    QString Original;        // the database's path
    std::int64_t Tamano = 0; // the original's size when the conversion began
    QString Archivada;       // where the original goes
    QString Nueva;           // the new file in the staging folder
    QString Respaldo;        // the backup
    TFase Fase = TFase::Preparacion;

    // Writes the journal to ARuta with its paths relative to the data folder
    // of ARutas and the data folder's identifier AIdCarpeta. Raises the base
    // error type when it cannot.
    void Escribir(const QString& ARuta, const TvnxRutasDatos& ARutas, const QString& AIdCarpeta) const;

    // Reads the journal at ARuta, a file of this account's own, for the data
    // folder of ARutas whose identifier is AIdCarpeta. Refused (with the
    // reason) when it is not a whole journal, belongs to another data
    // folder, or names any file that is not the one the data folder's layout
    // gives its database (an absolute name, one that climbs out with "..").
    // A journal of the earlier format, which named absolute paths and no
    // identifier, is used only when its paths are exactly this data
    // folder's files of its database.
    static TvnxLecturaDiario Leer(const QString& ARuta, const TvnxRutasDatos& ARutas, const QString& AIdCarpeta);
    // Removes the journal (and a newer version of it that was never put in
    // its place) and flushes its folder; false when it is still there.
    static bool Eliminar(const QString& ARuta);
    // Renames the journal to a name no journal has, beside it, so that it is
    // kept for the administrator and never used; the new path, or empty.
    static QString Apartar(const QString& ARuta);
    // The start of the names Apartar gives a journal at ARuta.
    static QString PrefijoApartado(const QString& ARuta) { return ARuta + QStringLiteral(".apartado_"); }
    // The new version of the journal at ARuta while it is being written.
    static QString Temporal(const QString& ARuta) { return ARuta + QStringLiteral(".tmp"); }
};

// What TvnxDiarioMigracion::Leer found.
struct TvnxLecturaDiario {
    std::optional<TvnxDiarioMigracion> Diario; // the journal, its paths in this data folder
    QString Problema;                          // why it must not be used, when Diario is empty
};
