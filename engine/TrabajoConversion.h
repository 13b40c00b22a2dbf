#pragma once
// The staging folder TrabajoConversion of a data folder, trusted only while
// no other account can have put anything in it.
//
// The data folder is usually shared (the server's group may write there, or
// everybody on a Windows share), and the conversion runs as root or as a
// service account: whatever it finds in the staging folder it may rename or
// delete. So the folder is created by the run itself with owner-only access,
// and before anything in it is read or acted on, it (and its System folder)
// must still be a real folder owned by the account the program runs as that
// nobody else may change (Platform.h, untrustedFolderReason). A folder that
// fails is refused with a line that names it and says what to do, and
// nothing in it is touched.
//
// The folder also holds the data folder's identifier, written when the
// folder is created: every journal records it, so a journal brought in
// from another data folder is never taken for one of this folder.
#include <QString>

class TvnxTrabajoConversion {
public:
    // Empty when the staging folder and its System folder are missing or can
    // be trusted; otherwise the refusal line for the first that cannot.
    static QString Problema(const QString& ARutaConexion);
    // True when the staging folder exists and can be trusted, with its
    // System folder when that exists: only then may its entries be listed.
    static bool Confiable(const QString& ARutaConexion);
    // Creates what is missing of the staging folder (its System folder too
    // when AConSystem) and its identifier, and checks what was there.
    // Raises TExcepcion with the refusal line when a folder cannot be
    // trusted or created.
    template <typename TExcepcion>
    static void Asegurar(const QString& ARutaConexion, bool AConSystem = false)
    {
        if (const QString problema = Preparar(ARutaConexion, AConSystem); !problema.isEmpty())
            throw TExcepcion(problema);
    }
    // The data folder's identifier; empty when the file is missing or not
    // this account's own regular file.
    static QString Identificador(const QString& ARutaConexion);

    // The refusal line for the folder ACarpeta that is not trusted for AMotivo.
    static QString MensajeNoConfiable(const QString& ACarpeta, const QString& AMotivo);

private:
    // Empty when done; the refusal line otherwise.
    static QString Preparar(const QString& ARutaConexion, bool AConSystem);
};
