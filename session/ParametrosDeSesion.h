#pragma once
// What a database session needs to attach. The file attached is
// DatabasePath + NombreBD + ".fdb".
#include <QString>

class TvnxParametrosDeSesion {
public:
    QString Usuario;       // also recorded as the holder of the semaphores the session takes
    QString Password;
    QString DatabasePath;  // optional "server:" then the folder, ending in a separator
    QString NombreBD;      // file name without extension
    QString RoleName;      // carried and copied; the session attaches with its own fixed role
};
