#pragma once
// How the session turns the Firebird errors the data-access layer raises into
// the suite's database errors. Pure functions of the error number, so every
// row can be checked without a server that produces it.
#include "Excepciones.h"
#include "ParametrosDeSesion.h"

#include <QString>
#include <QtGlobal>

// Published Firebird error numbers (the primary status code).
namespace IscError {
constexpr qint64 deadlock = 335544336;
constexpr qint64 io_error = 335544344;
constexpr qint64 lock_conflict = 335544345;
constexpr qint64 no_dup = 335544349;
constexpr qint64 unavailable = 335544375;
constexpr qint64 wrong_ods = 335544379;
constexpr qint64 update_conflict = 335544451;
constexpr qint64 foreign_key = 335544466;
constexpr qint64 login = 335544472;
constexpr qint64 lock_timeout = 335544510;
constexpr qint64 except = 335544517;
constexpr qint64 unique_key_violation = 335544665;
constexpr qint64 network_error = 335544721;
constexpr qint64 login_error = 335545106;
} // namespace IscError

namespace SesionErrores {

// Class name every session error carries.
inline const QString ClaseSesion = QStringLiteral("TvnxSesionBDFirebird");

bool EsConflictoConcurrencia(qint64 numero);
// A semaphore insert that fails so is retried: somebody else holds the key.
bool EsSemaforoOcupado(qint64 numero);

// Code 1: Conectar on a session that is already attached.
TvnxExceptionBaseDatos ErrorYaConectada(const TvnxParametrosDeSesion& parametros);

// Which attach operation failed: ValidarUsuario treats isc_login_error as unclassified.
enum class Adjunto { Conectar, ValidarUsuario };

// An attach failure (codes 2, 3, 4, 12, else 0 with the driver's message).
// `nombreConexion` names the connection in codes 3 and 4.
TvnxExceptionBaseDatos ErrorAlConectar(qint64 numero, const QString& mensajeDriver,
                                       const TvnxParametrosDeSesion& parametros,
                                       const QString& nombreConexion, Adjunto adjunto);

// Code of a failed statement or procedure (7, 6, 4, 5, 8, else 0); the
// driver's message stays the text.
int CodigoErrorSentencia(qint64 numero);

} // namespace SesionErrores
