#pragma once
// One conversion at a time: a run holds an exclusive lock in the data folder
// (its staging folder) and one in the working folder (whose tempVer.txt and
// temporary validation folder every run of that folder shares) from its
// start to its end. A second run is refused at once, with the process and
// the computer of the one that holds the lock.
#include "Platform.h"

#include <QString>
#include <memory>

class TvnxBloqueoConversion {
public:
    TvnxBloqueoConversion();
    ~TvnxBloqueoConversion(); // releases both locks
    TvnxBloqueoConversion(const TvnxBloqueoConversion&) = delete;
    TvnxBloqueoConversion& operator=(const TvnxBloqueoConversion&) = delete;

    // Takes both locks or none; raises TvnxExceptionConversionEnCurso with
    // the text for the user when another run holds one of them, when the
    // staging folder cannot be trusted (TrabajoConversion.h), or when the lock
    // file cannot be created.
    void Tomar(const QString& ARutaConexion, const QString& ACarpetaTrabajo);

    // The refusal text Tomar would give now, or empty when no other run holds
    // either lock; the staging folder's refusal line when it cannot be trusted. Creates nothing: a check before a run uses it, and a check
    // writes nothing in the data folder.
    static QString EnCurso(const QString& ARutaConexion, const QString& ACarpetaTrabajo);

    // What a holder writes into its lock files: process id, computer and user, one per line.
    static std::string TextoTitular();
    // The refusal text for a lock at ARuta held by the holder described by ATitular.
    static QString MensajeEnCurso(const QString& ACarpeta, const std::string& ATitular);

private:
    std::unique_ptr<qm::platform::FileLock> FDatos;
    std::unique_ptr<qm::platform::FileLock> FTrabajo;
};
