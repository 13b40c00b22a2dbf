/*
 * Builds the Spanish lines a conversion run writes to its log, each as a plain string: every
 * function fills its arguments into a fixed text with QString::arg or concatenation and returns
 * it, and no state is shared between calls. Two file-local helpers keep repeated fragments in one
 * place. ConsulteLog adds the same pointer to a tool's log file to four failure texts. TextoCuenta
 * puts a count that could not be read into words for the table and generator comparisons. In
 * HerramientaAnormal, the build platform decides, when compiling, whether a tool's abnormal end is
 * named as an exception or as a signal.
 */
#include "TextosCorrida.h"

// Returns three separate lines rather than one string, so the caller writes each as its own log
// line: with the title "Resultados" the list is 64 asterisks, "Resultados", then 64 asterisks
// again.
QStringList TvnxTextosCorrida::Titulo(const QString& ATitulo)
{
    return {Delimitador(), ATitulo, Delimitador()};
}

// ANombreBD is used only for a company; for Config it is ignored. For example ("ACME", false)
// gives "Convirtiendo empresa ACME", and ("ACME", true) gives "Convirtiendo base de datos Config".
QString TvnxTextosCorrida::TituloConversion(const QString& ANombreBD, bool AEsConfig)
{
    return AEsConfig ? QStringLiteral("Convirtiendo base de datos Config")
                     : QStringLiteral("Convirtiendo empresa ") + ANombreBD;
}

QString TvnxTextosCorrida::YaConvertidas()
{
    return QStringLiteral("Las siguientes bases de datos ya están convertidas a Firebird 5.0 por lo que no es "
                          "necesario convertirlas:");
}

// ADetalle is appended after the fixed sentence and its line-break characters, so the detail
// starts on a line of its own.
QString TvnxTextosCorrida::NoFuePosibleTerminar(const QString& ADetalle)
{
    return QStringLiteral("No fue posible terminar el proceso de conversión. Ocurrió el siguiente error: \n\r") + ADetalle;
}

QString TvnxTextosCorrida::SesionesActivasNoContinuar()
{
    return QStringLiteral("Algunas bases de datos tienen sesiones activas. \n\rNo es posible continuar con el "
                          "proceso de migración.\n\rCierre estas sesiones antes de reintentar.");
}

QString TvnxTextosCorrida::ConfigConUsuarios()
{
    return QStringLiteral("La base de datos de Config tiene usuarios conectados, no es posible convertirla: ");
}

QString TvnxTextosCorrida::EmpresaConUsuarios(const QString& ANombre)
{
    // The text ends with a line break after the colon, so whatever the caller appends next starts
    // on a new line.
    return QStringLiteral("Existen otros usuarios conectados a la empresa de ") + ANombre +
           QStringLiteral(", no es posible convertir con otras sesiones activas:") + QStringLiteral("\n\r");
}

QString TvnxTextosCorrida::ArchivoAnteriorExiste(const QString& ARuta, const QString& ANombre)
{
    // The two-argument arg replaces %1 and %2 in a single pass, so a path that itself contains
    // "%2" is left as written instead of receiving the name.
    return QStringLiteral("Ya existe el archivo '%1' de una conversión anterior de %2; revíselo y retírelo antes de "
                          "convertir esta base de datos.")
        .arg(ARuta, ANombre);
}

QString TvnxTextosCorrida::ArchivoAnteriorConservado(const QString& ANombre, const QString& ANombreCopia)
{
    return QStringLiteral("El archivo anterior '%1' se conservó como '%2'.").arg(ANombre, ANombreCopia);
}

QString TvnxTextosCorrida::ConversionInterrumpidaDeshecha(const QString& ANombreBD, const QString& AOriginal,
                                                          const QString& ARespaldo)
{
    // This and ConversionInterrumpidaTerminada are the two outcomes for an interrupted conversion.
    // When it is undone, the original stays in place and the backup is named; when it is finished,
    // the converted file and the archived original are named.
    return QStringLiteral("Se encontró una conversión interrumpida de la base de datos %1 y se deshizo: la base de "
                          "datos original sigue en '%2'; su respaldo está en '%3'.")
        .arg(ANombreBD, AOriginal, ARespaldo);
}

QString TvnxTextosCorrida::ConversionInterrumpidaTerminada(const QString& ANombreBD, const QString& AConvertida,
                                                           const QString& AArchivada)
{
    return QStringLiteral("Se encontró una conversión interrumpida de la base de datos %1 y se terminó: la base de "
                          "datos convertida está en '%2' y la original quedó archivada en '%3'.")
        .arg(ANombreBD, AConvertida, AArchivada);
}

QString TvnxTextosCorrida::Respaldando(const QString& ANombreBD)
{
    return QStringLiteral("Respaldando la base de datos %1 con la versión actual de Firebird...").arg(ANombreBD);
}

QString TvnxTextosCorrida::Respaldada(const QString& ANombreBD)
{
    return QStringLiteral("Se respaldó la base de datos %1 correctamente.").arg(ANombreBD);
}

QString TvnxTextosCorrida::Restaurando(const QString& ANombreBD)
{
    return QStringLiteral("Restaurando respaldo de base de datos %1 a una base de datos con formato de Firebird 5.0...")
        .arg(ANombreBD);
}

QString TvnxTextosCorrida::ConversionExitosa(const QString& ANombreBD)
{
    return QStringLiteral("Conversión de base de datos %1 exitosa.").arg(ANombreBD);
}

namespace {

// Only the log's file name is filled in. The 'log' folder is described in words, relative to where
// the conversion tool lies. Sharing this helper keeps the pointer word for word the same in the
// backup, restore, metadata and validation failures.
QString ConsulteLog(const QString& ANombreLog)
{
    return QStringLiteral("Consulte el archivo '") + ANombreLog +
           QStringLiteral("' en la carpeta 'log' en la ruta en donde ") +
           QStringLiteral("está la herramienta de conversión para ver más detalles.");
}

} // namespace

QString TvnxTextosCorrida::FalloRespaldo(const QString& ANombreLog)
{
    return QStringLiteral("Ocurrió un error al respaldar la base de datos. ") + ConsulteLog(ANombreLog);
}

QString TvnxTextosCorrida::FalloRestauracion(const QString& ANombreLog)
{
    return QStringLiteral("Ocurrió un error al restaurar el respaldo. ") + ConsulteLog(ANombreLog);
}

QString TvnxTextosCorrida::ValidandoEstructura(const QString& ANombreBD)
{
    // One string carries two log lines: the restore-failure sentence, then "\r\n", then the line
    // announcing the structure check for the database.
    return QStringLiteral("Ocurrió un error al restaurar el respaldo.\r\nValidando estructura de la empresa %1...")
        .arg(ANombreBD);
}

QString TvnxTextosCorrida::FalloExtraccionMetadatos(const QString& ANombreLog)
{
    return QStringLiteral("Ocurrió un error al extraer la metadata de la base de datos. ") + ConsulteLog(ANombreLog);
}

QString TvnxTextosCorrida::FalloValidacionEstructura(const QString& ANombreLog)
{
    return QStringLiteral("Se han detectado problemas al validar la estructura de la base de datos. ") +
           ConsulteLog(ANombreLog);
}

QString TvnxTextosCorrida::SinEspacio(const QString& ANombreBD, const QString& ANecesarioMB, const QString& ATamanoMB,
                                      const QString& ALibreMB)
{
    // The sizes arrive already formatted as text, so rounding and units belong to the caller. For
    // example ("Empresa1", "1200", "600", "800") reads "se necesitan unos 1200 MB ... tamaño de
    // 600 MB ... hay 800 MB libres".
    return QStringLiteral("No hay espacio libre suficiente para convertir la base de datos %1: se necesitan unos %2 MB "
                          "en la unidad de la carpeta de datos (el respaldo y la base de datos nueva, estimados a "
                          "partir de su tamaño de %3 MB) y hay %4 MB libres. No se modificó nada.")
        .arg(ANombreBD, ANecesarioMB, ATamanoMB, ALibreMB);
}

QString TvnxTextosCorrida::OtraUnidad(const QString& ACarpetaArchivo, const QString& ACarpetaTrabajo,
                                      const QString& ANombreBD)
{
    // The archive folder fills %1, the working folder %2 and the database name %3, all in one
    // pass.
    return QStringLiteral("Las carpetas '%1' y '%2' no están en la misma unidad que la base de datos %3; no se puede "
                          "cambiar la base de datos sin copiarla, por lo que no se modificó.")
        .arg(ACarpetaArchivo, ACarpetaTrabajo, ANombreBD);
}

QString TvnxTextosCorrida::RutaEnlace(const QString& AParte, const QString& ANombreBD)
{
    return QStringLiteral("La ruta '%1' es un enlace o pasa por uno; la base de datos %2 no se cambió para no "
                          "actuar fuera de la carpeta de datos.")
        .arg(AParte, ANombreBD);
}

QString TvnxTextosCorrida::MotivoRutaEnlace(const QString& AParte)
{
    // This is the same reason as RutaEnlace but as a lower-case clause without a final period, so
    // it can be set inside another sentence.
    return QStringLiteral("la ruta '%1' es un enlace o pasa por uno").arg(AParte);
}

QString TvnxTextosCorrida::DuenoNoAsignado(const QString& ANombreBD, const QString& AConvertida,
                                           const QString& AArchivada)
{
    return QStringLiteral("No se pudieron dar a la base de datos convertida %1 ('%2') el dueño y los permisos "
                          "de la original ('%3'); asígnelos antes de abrirla con el servidor de Firebird.")
        .arg(ANombreBD, AConvertida, AArchivada);
}

QString TvnxTextosCorrida::SombrasNoCreadas(const QString& ANombreBD, const QStringList& ASombras)
{
    // Each shadow path is wrapped in single quotes and the paths are joined with ", ": {"a.shd",
    // "b.shd"} becomes "'a.shd', 'b.shd'". An empty list leaves the parentheses empty.
    QStringList archivos;
    for (const QString& sombra : ASombras)
        archivos << QStringLiteral("'") + sombra + QStringLiteral("'");
    return QStringLiteral("Aviso: la base de datos %1 tenía archivos sombra (%2) que la base de datos nueva no tiene: "
                          "los archivos sombra anteriores se dejaron como estaban, con la base de datos original "
                          "archivada. Cree de nuevo las sombras de la base de datos nueva (CREATE SHADOW) en otras "
                          "rutas, o en las mismas después de retirar los archivos anteriores.")
        .arg(ANombreBD, archivos.join(QStringLiteral(", ")));
}

QString TvnxTextosCorrida::ArchivosContinuacion(const QString& ANombreBD, const QStringList& AArchivos,
                                               const QString& AArchivada)
{
    // The paths are quoted and joined exactly as in SombrasNoCreadas, then placed between the
    // database name and the archived original's path.
    QStringList archivos;
    for (const QString& archivo : AArchivos)
        archivos << QStringLiteral("'") + archivo + QStringLiteral("'");
    return QStringLiteral("Aviso: la base de datos %1 estaba repartida en varios archivos y la base de datos nueva es "
                          "uno solo. Los archivos %2 pertenecen a la base de datos original archivada en '%3', que "
                          "los busca en esas rutas para abrirse: se dejaron donde estaban; no los mueva ni los borre "
                          "mientras conserve la base de datos archivada.")
        .arg(ANombreBD, archivos.join(QStringLiteral(", ")), AArchivada);
}

namespace {

// An empty optional becomes the words "no se pudo leer"; a present value becomes its decimal
// digits, so 42 gives "42".
QString TextoCuenta(std::optional<qint64> AValor)
{
    return AValor ? QString::number(*AValor) : QStringLiteral("no se pudo leer");
}

} // namespace

QString TvnxTextosCorrida::TablaDistinta(const QString& ATabla, qint64 AOriginal, std::optional<qint64> ANueva)
{
    // Only the new side can be missing, since AOriginal is always a number. For example
    // ("CLIENTES", 10, empty) gives "la tabla CLIENTES tiene 10 registros en la base de datos
    // original y no se pudo leer en la nueva". The result is a lower-case clause that fits
    // DatosDistintos' %2.
    return QStringLiteral("la tabla %1 tiene %2 registros en la base de datos original y %3 en la nueva")
        .arg(ATabla, QString::number(AOriginal), TextoCuenta(ANueva));
}

QString TvnxTextosCorrida::GeneradorDistinto(const QString& AGenerador, qint64 AOriginal, std::optional<qint64> ANueva)
{
    return QStringLiteral("el generador %1 vale %2 en la base de datos original y %3 en la nueva")
        .arg(AGenerador, QString::number(AOriginal), TextoCuenta(ANueva));
}

QString TvnxTextosCorrida::DatosDistintos(const QString& ANombreBD, const QString& ADiferencia,
                                          const QString& ANombreLog)
{
    // ADiferencia is placed between a colon and a period, which is why the comparison texts above
    // are lower-case clauses without a final period.
    return QStringLiteral("Los datos de la base de datos nueva de %1 no coinciden con los de la original: %2. La "
                          "base de datos original no se modificó; consulte el archivo '%3' en la carpeta 'log'.")
        .arg(ANombreBD, ADiferencia, ANombreLog);
}

QString TvnxTextosCorrida::FinConversion(bool AConErrores)
{
    return AConErrores ? QStringLiteral("El proceso de conversión terminó con algunos errores.")
                       : QStringLiteral("El proceso de conversión terminó correctamente.");
}

QString TvnxTextosCorrida::Convertidas(int ACantidad)
{
    // Zero or a negative count returns an empty string, so the caller can skip the line. Otherwise
    // one database reads "Se convirtió correctamente 1 base de datos." and 3 reads "Se
    // convirtieron correctamente 3 bases de datos.".
    if (ACantidad <= 0)
        return {};
    return ACantidad == 1 ? QStringLiteral("Se convirtió correctamente 1 base de datos.")
                          : QStringLiteral("Se convirtieron correctamente %1 bases de datos.").arg(ACantidad);
}

QString TvnxTextosCorrida::NoConvertidas(int ACantidad)
{
    // The same rule as Convertidas: an empty string for zero or below, and the singular text only
    // for exactly 1.
    if (ACantidad <= 0)
        return {};
    return ACantidad == 1 ? QStringLiteral("No fue posible convertir 1 base de datos.")
                          : QStringLiteral("No fue posible convertir %1 bases de datos.").arg(ACantidad);
}

QString TvnxTextosCorrida::DetenidaPorOtraBD()
{
    return QStringLiteral("La conversión se detuvo antes de terminar porque un error en otra base de datos terminó la "
                          "ejecución; la base de datos original no se modificó. Corrija ese error y vuelva a "
                          "convertirla.");
}

QString TvnxTextosCorrida::OriginalSinCambiosTrasRestauracion()
{
    return QStringLiteral("La base de datos original no se modificó; el resultado incompleto de la restauración se "
                          "eliminó (el respaldo y el archivo de log se conservan).");
}

QString TvnxTextosCorrida::ConteosOriginalFallidos(const QString& ANombreBD, const QString& ADetalle)
{
    return QStringLiteral("No se pudieron leer los datos de la base de datos original %1 para comprobar su "
                          "conversión (%2); la base de datos original no se modificó y sigue en línea. Revise que "
                          "Firebird 3.0 pueda leerla antes de volver a convertirla.")
        .arg(ANombreBD, ADetalle);
}

// The platform's cause and the retry choice are built separately, then the fixed sentence naming
// the tool, the cause, the database and the log is followed by one of two endings.
QString TvnxTextosCorrida::HerramientaAnormal(const QString& AHerramienta, std::uint32_t ACodigo,
                                              const QString& ANombreBD, const QString& ANombreLog, bool AOtraVez)
{
#ifdef _WIN32
    // On Windows the code is written as upper-case hexadecimal without padding, so 255 gives
    // "excepción 0xFF".
    const QString causa = QStringLiteral("excepción 0x%1").arg(QString::number(ACodigo, 16).toUpper());
#else
    // On other platforms the code is written in decimal, so 11 gives "señal 11".
    const QString causa = QStringLiteral("señal %1").arg(ACodigo);
#endif
    const QString linea = QStringLiteral("La herramienta %1 terminó de forma anormal (%2) con la base de datos %3 "
                                         "(archivo de log '%4').")
                              .arg(AHerramienta, causa, ANombreBD, ANombreLog);
    // With AOtraVez the line says the tool's output is discarded and the step is tried again.
    // Without it, the line says the database was not converted and the original is unchanged.
    return linea + (AOtraVez ? QStringLiteral(" Lo que escribió no se usa: se intenta una vez más.")
                             : QStringLiteral(" La base de datos no se convirtió; la base de datos original no se "
                                              "modificó. Si vuelve a ocurrir, revise la instalación de Firebird y "
                                              "la memoria del equipo."));
}
