#pragma once
// The journal of one database's conversion: a small text file in the staging
// folder that says what the conversion is about to do with which files, so
// that a run that ends in the middle (a crash, a power cut, a killed process)
// can be finished or undone by the next start. It is written before the
// database is shut down for the conversion (phase "preparacion") and again,
// once the new file is proven, before the first rename (phase
// "intercambio"); each write is flushed to disk with its folder. It is
// removed last, after the swap or the undo.
#include <QString>
#include <cstdint>
#include <optional>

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

    // Writes the journal to ARuta through a temporary file beside it, with
    // the file and its folder flushed to disk. Raises the base error type
    // when it cannot.
    void Escribir(const QString& ARuta) const;
    // Empty when the file is missing or not a journal.
    static std::optional<TvnxDiarioMigracion> Leer(const QString& ARuta);
    // Removes the journal and flushes its folder; false when it is still there.
    static bool Eliminar(const QString& ARuta);
};
