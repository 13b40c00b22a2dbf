/*
 * Guards a run with two file locks, one in the data folder and one in the working folder, held by
 * the two members until the object is destroyed. Tomar takes the data folder's lock first and
 * releases it when the working folder's fails, so a failure leaves neither held; EnCurso only
 * inspects both. Each holder writes TextoTitular into its lock, and MensajeEnCurso reads it back.
 */
#include "BloqueoConversion.h"

#include "TrabajoConversion.h"
#include "ExcepcionesConverBD.h"
#include "RutasDatos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

TvnxBloqueoConversion::TvnxBloqueoConversion() = default;
TvnxBloqueoConversion::~TvnxBloqueoConversion() = default;

std::string TvnxBloqueoConversion::TextoTitular()
{
    // Three lines: process id, computer, user; the refusal text uses only the first two.
    return std::to_string(qm::platform::currentProcessId()) + "\n" + qm::platform::computerName() + "\n" +
           qm::platform::userName() + "\n";
}

QString TvnxBloqueoConversion::MensajeEnCurso(const QString& ACarpeta, const std::string& ATitular)
{
    const QStringList partes = QString::fromStdString(ATitular).split(QLatin1Char('\n'));
    // A missing or empty field reads "desconocido", so an empty holder text names both the process
    // and the computer that way.
    const QString proceso = partes.value(0).isEmpty() ? QStringLiteral("desconocido") : partes.value(0);
    const QString equipo = partes.value(1).isEmpty() ? QStringLiteral("desconocido") : partes.value(1);
    return QStringLiteral("Ya hay una conversión en curso que usa la carpeta '%1' (proceso %2 en el equipo %3). "
                          "Espere a que termine antes de iniciar otra.")
        .arg(ACarpeta, proceso, equipo);
}

QString TvnxBloqueoConversion::EnCurso(const QString& ARutaConexion, const QString& ACarpetaTrabajo)
{
    // Not even the lock is read in a staging folder another account could change.
    if (const QString problema = TvnxTrabajoConversion::Problema(ARutaConexion); !problema.isEmpty())
        return problema;
    const TvnxRutasDatos rutas(ARutaConexion);
    // The data folder is checked before the working folder, and the first lock found held is the
    // one reported.
    for (const auto& [bloqueo, carpeta] : {std::pair{rutas.BloqueoConversion(), ARutaConexion},
                                           std::pair{TvnxRutasDatos::BloqueoCarpetaTrabajo(ACarpetaTrabajo), ACarpetaTrabajo}}) {
        if (qm::platform::FileLock::heldByAnother(bloqueo.toStdString()))
            return MensajeEnCurso(carpeta, qm::platform::FileLock(bloqueo.toStdString()).holderText());
    }
    return {};
}

void TvnxBloqueoConversion::Tomar(const QString& ARutaConexion, const QString& ACarpetaTrabajo)
{
    const TvnxRutasDatos rutas(ARutaConexion);
    // The lock lives in the staging folder: it is made (or checked) first.
    TvnxTrabajoConversion::Asegurar<TvnxExceptionConversionEnCurso>(ARutaConexion);
    const auto tomar = [](std::unique_ptr<qm::platform::FileLock>& ABloqueo, const QString& ARuta,
                          const QString& ACarpeta) {
        ABloqueo = std::make_unique<qm::platform::FileLock>(ARuta.toStdString());
        // The holder is read before the lock object is released, so on failure the member is left
        // empty.
        if (!ABloqueo->tryLock(TextoTitular())) {
            const std::string titular = ABloqueo->holderText();
            ABloqueo.reset();
            // No holder text and no lock file means the file could not be made, not that another
            // run has it.
            if (titular.empty() && !QFileInfo::exists(ARuta))
                throw TvnxExceptionConversionEnCurso(
                    QStringLiteral("No se pudo crear el archivo de bloqueo de la conversión '%1'.").arg(ARuta));
            throw TvnxExceptionConversionEnCurso(MensajeEnCurso(ACarpeta, titular));
        }
    };
    tomar(FDatos, rutas.BloqueoConversion(), ARutaConexion);
    // If the working folder's lock fails, the data folder's is released before the exception goes
    // on.
    try {
        tomar(FTrabajo, TvnxRutasDatos::BloqueoCarpetaTrabajo(ACarpetaTrabajo), ACarpetaTrabajo);
    } catch (...) {
        FDatos.reset();
        throw;
    }
}
