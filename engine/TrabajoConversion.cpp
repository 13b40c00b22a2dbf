/*
 * Decides whether the conversion's staging folder and its System folder may be used, and creates
 * them when they are missing. Problema only judges what already exists, stopping at the first
 * folder that is missing. Preparar creates what is missing, then judges both folders through the
 * same platform check, and finally makes sure the identifier file exists and reads back as this
 * account's own file. Confiable and Identificador are read-only and can be called without
 * Preparar.
 */
#include "TrabajoConversion.h"

#include "Platform.h"
#include "RutasDatos.h"

#include <QUuid>

namespace {

QString CarpetaSystem(const QString& ARutaConexion)
{
    return TvnxRutasDatos(ARutaConexion).CarpetaTrabajoConversionConfig();
}

QString Motivo(const QString& ACarpeta)
{
    // An empty reason means the platform found nothing wrong with the folder.
    return QString::fromStdString(qm::platform::untrustedFolderReason(ACarpeta.toStdString()));
}

bool Existe(const QString& ARuta)
{
    // Anything in the place (a file, a link or a folder) counts as existing. It is then judged by
    // Motivo, never replaced.
    return qm::platform::inspectEntry(ARuta.toStdString()).kind != qm::platform::EntryKind::Missing;
}

// Creates ACarpeta when nothing is there; empty when it is there afterwards
// and can be trusted, the refusal line otherwise.
QString CrearOComprobar(const QString& ACarpeta)
{
    // Existence is checked again after a failed create, so a folder made by someone else in
    // between is not an error. It is then judged like any other folder.
    if (!Existe(ACarpeta) && !qm::platform::createTrustedFolder(ACarpeta.toStdString()) && !Existe(ACarpeta))
        return QStringLiteral("No se pudo crear la carpeta de trabajo de la conversión '%1'.").arg(ACarpeta);
    const QString motivo = Motivo(ACarpeta);
    return motivo.isEmpty() ? QString() : TvnxTrabajoConversion::MensajeNoConfiable(ACarpeta, motivo);
}

} // namespace

QString TvnxTrabajoConversion::MensajeNoConfiable(const QString& ACarpeta, const QString& AMotivo)
{
    return QStringLiteral("La carpeta de trabajo de la conversión '%1' no es de confianza (%2), por lo que no se usó "
                          "nada de lo que contiene ni se modificó. Revise su contenido, retírela de la carpeta de "
                          "datos y vuelva a ejecutar la conversión: la conversión la crea de nuevo con acceso solo "
                          "para la cuenta que la ejecuta.")
        .arg(ACarpeta, AMotivo);
}

QString TvnxTrabajoConversion::Problema(const QString& ARutaConexion)
{
    // The staging folder is checked before its System folder. If the staging folder is missing,
    // the loop returns at once and System is never looked at.
    for (const QString& carpeta : {TvnxRutasDatos(ARutaConexion).CarpetaTrabajoConversion(), CarpetaSystem(ARutaConexion)}) {
        if (!Existe(carpeta))
            return {};
        if (const QString motivo = Motivo(carpeta); !motivo.isEmpty())
            return MensajeNoConfiable(carpeta, motivo);
    }
    return {};
}

bool TvnxTrabajoConversion::Confiable(const QString& ARutaConexion)
{
    // Existence is needed on top of Problema, because Problema is also empty when the folder is
    // missing.
    return Existe(TvnxRutasDatos(ARutaConexion).CarpetaTrabajoConversion()) && Problema(ARutaConexion).isEmpty();
}

QString TvnxTrabajoConversion::Preparar(const QString& ARutaConexion, bool AConSystem)
{
    const TvnxRutasDatos rutas(ARutaConexion);
    if (QString problema = CrearOComprobar(rutas.CarpetaTrabajoConversion()); !problema.isEmpty())
        return problema;
    const QString system = CarpetaSystem(ARutaConexion);
    // System is created only when asked for, but it is judged whenever it is present.
    if (AConSystem || Existe(system))
        if (QString problema = CrearOComprobar(system); !problema.isEmpty())
            return problema;
    // A staging folder made before folders had an identifier gets one now.
    const QString id = rutas.IdentificadorCarpeta();
    // As with the folders, a file that appears after a failed write is accepted here and judged on
    // the next step.
    if (!Existe(id) &&
        !qm::platform::writeNewFile(id.toStdString(), QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + "\n",
                                    true) &&
        !Existe(id))
        return QStringLiteral("No se pudo crear el archivo '%1' de la carpeta de trabajo de la conversión.").arg(id);
    // The identifier is read back through Identificador. A file that is not this account's own
    // regular file, or that is empty, is refused even though it exists.
    if (Identificador(ARutaConexion).isEmpty())
        return MensajeNoConfiable(id, QStringLiteral("no es un archivo propio de la conversión"));
    return {};
}

QString TvnxTrabajoConversion::Identificador(const QString& ARutaConexion)
{
    const auto texto = qm::platform::readOwnFile(TvnxRutasDatos(ARutaConexion).IdentificadorCarpeta().toStdString(), 200);
    // trimmed drops the newline written after the identifier.
    return texto ? QString::fromStdString(*texto).trimmed() : QString();
}
