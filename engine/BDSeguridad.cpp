/*
 * Builds the texts of the security database's pre-check and proposes where that file is. The
 * client's error is classified by plain, case-sensitive substrings; that choice only changes the
 * cause line, while the rest of the message and the two ways out stay the same.
 */
#include "BDSeguridad.h"

#include <QFileInfo>
#include <QStringList>

bool EsBDSeguridadEnUsoPorServidor(const QString& AErrorCliente)
{
    // Any one of the three texts is enough; they are compared as written, so a message worded or
    // cased differently is not recognised.
    return AErrorCliente.contains(QStringLiteral("Database already opened with engine instance")) ||
           AErrorCliente.contains(QStringLiteral("I/O error during \"lock\" operation")) ||
           AErrorCliente.contains(QStringLiteral("no permission for remote access to database"));
}

QString MensajeBDSeguridadNoAccesible(const QString& ARuta, const QString& AErrorCliente)
{
    // The client's error may span several lines; the log shows it as one.
    const QString error = AErrorCliente.simplified();
    QStringList lineas;
    lineas << QStringLiteral("No es posible abrir la base de datos de seguridad '%1' para respaldarla.").arg(ARuta);
    // Both cause lines carry the error flattened onto one line, while the classification reads the
    // text as the client gave it.
    if (EsBDSeguridadEnUsoPorServidor(AErrorCliente))
        lineas << QStringLiteral("Causa: el servidor de Firebird 3.0 está en ejecución y tiene abierto el archivo; "
                                 "mientras se ejecuta no permite respaldarlo (%1).")
                      .arg(error);
    else
        lineas << QStringLiteral("Causa: %1").arg(error);
    lineas << QStringLiteral("No se convirtió ninguna base de datos. La base de datos de seguridad se puede "
                             "convertir de dos formas:")
           << QStringLiteral("1. Convierta primero Config y las empresas sin la base de datos de seguridad; luego "
                             "detenga el servidor de Firebird 3.0 y convierta solo la base de datos de seguridad con "
                             "el programa de línea de comandos: quillmast-cli --datos CARPETA --seguridad RUTA "
                             "--solo-seguridad (la revisión de usuarios conectados no se hace porque no hay servidor "
                             "al cual conectarse).")
           << QStringLiteral("2. Elija una copia del archivo security3.fdb hecha mientras el servidor de "
                             "Firebird 3.0 estaba detenido.");
    return lineas.join(QStringLiteral("\n\r"));
}

QString RutaBdSeguridadPropuesta(const QString& AInstalacion, const QStringList& ADelSistema)
{
    // A system file that exists wins even when AInstalacion is given; entries that are folders or
    // missing are passed over.
    for (const QString& ruta : ADelSistema)
        if (QFileInfo(ruta).isFile())
            return ruta;
    if (AInstalacion.isEmpty())
        return QString();
    // Adds "/" only when no separator ends the folder: "C:/Firebird" and "C:/Firebird/" both give
    // "C:/Firebird/Security3.fdb".
    const bool conSeparador = AInstalacion.endsWith(QLatin1Char('/')) || AInstalacion.endsWith(QLatin1Char('\\'));
    return AInstalacion + (conSeparador ? QString() : QStringLiteral("/")) + QStringLiteral("Security3.fdb");
}

QStringList RutasBdSeguridadDelSistema()
{
#ifdef _WIN32
    // Chosen at compile time; on Windows only the installation folder can be proposed.
    return {};
#else
    return {QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb")};
#endif
}

QString MensajeBDSeguridadAccesible()
{
    return QStringLiteral("  La base de datos de seguridad se abrió directamente, como la abre el respaldo: "
                          "ningún servidor la tiene abierta.");
}

QString MensajeRevisionesOmitidasSoloBDSeguridad()
{
    return QStringLiteral("  Solo se convierte la base de datos de seguridad: Config y las empresas no se "
                          "convierten, por lo que no se revisan sus usuarios conectados ni se necesita el servidor "
                          "de Firebird 3.0.");
}
