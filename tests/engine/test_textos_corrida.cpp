// The run's texts as the log shows them, spelled out once here: every other
// test takes them from their helpers, so a slip in a helper shows here.
#include "TextosArchivo.h"
#include "TextosCausa.h"
#include "TextosCorrida.h"
#include "TextosRevision.h"

#include <QDir>
#include <gtest/gtest.h>

// Each helper of TvnxTextosCorrida is compared with its full literal text. Titulo is checked on
// its own because it returns several lines, not one text.
TEST(TextosCorrida, EachTextAsTheLogShowsIt)
{
    // Common end of every failure text that points to a log file. The helper supplies the file
    // name and this string starts with the quote that closes it.
    const QString consulte = QStringLiteral("' en la carpeta 'log' en la ruta en donde está la herramienta de "
                                            "conversión para ver más detalles.");
    // In TituloConversion, true ignores the name given and always says Config. ValidandoEstructura
    // repeats the restore failure sentence and then "\r\n" before its own line. Delimitador is 64
    // asterisks.
    const struct {
        // Streamed on failure to tell which row of the table broke.
        const char* caso;
        // Both sides go through toStdString so that gtest prints readable text on a mismatch.
        // EmpresaConUsuarios ends in "\n\r" (line feed then carriage return), and
        // NoFuePosibleTerminar puts the same pair before the error it was given.
        QString texto, esperado;
    } casos[] = {
        {"delimiter", TvnxTextosCorrida::Delimitador(), QString(64, QLatin1Char('*'))},
        {"Config's title", TvnxTextosCorrida::TituloConversion("Sur", true), "Convirtiendo base de datos Config"},
        {"a company's title", TvnxTextosCorrida::TituloConversion("Sur", false), "Convirtiendo empresa Sur"},
        {"backup", TvnxTextosCorrida::Respaldando("Sur"), "Respaldando la base de datos Sur con la versión actual de Firebird..."},
        {"backed up", TvnxTextosCorrida::Respaldada("Sur"), "Se respaldó la base de datos Sur correctamente."},
        {"restore", TvnxTextosCorrida::Restaurando("Sur"),
         "Restaurando respaldo de base de datos Sur a una base de datos con formato de Firebird 5.0..."},
        {"converted", TvnxTextosCorrida::ConversionExitosa("Sur"), "Conversión de base de datos Sur exitosa."},
        {"backup failed", TvnxTextosCorrida::FalloRespaldo("x.txt"),
         "Ocurrió un error al respaldar la base de datos. Consulte el archivo 'x.txt" + consulte},
        {"restore failed", TvnxTextosCorrida::FalloRestauracion("x.txt"),
         "Ocurrió un error al restaurar el respaldo. Consulte el archivo 'x.txt" + consulte},
        {"structure check", TvnxTextosCorrida::ValidandoEstructura("Sur"),
         "Ocurrió un error al restaurar el respaldo.\r\nValidando estructura de la empresa Sur..."},
        {"metadata failed", TvnxTextosCorrida::FalloExtraccionMetadatos("x.txt"),
         "Ocurrió un error al extraer la metadata de la base de datos. Consulte el archivo 'x.txt" + consulte},
        {"structure failed", TvnxTextosCorrida::FalloValidacionEstructura("x.txt"),
         "Se han detectado problemas al validar la estructura de la base de datos. Consulte el archivo 'x.txt" +
             consulte},
        {"a company with users", TvnxTextosCorrida::EmpresaConUsuarios("Sur"),
         "Existen otros usuarios conectados a la empresa de Sur, no es posible convertir con otras sesiones "
         "activas:\n\r"},
        {"an unexpected error", TvnxTextosCorrida::NoFuePosibleTerminar("E."),
         "No fue posible terminar el proceso de conversión. Ocurrió el siguiente error: \n\rE."},
        {"a file in the way", TvnxTextosCorrida::ArchivoAnteriorExiste("/t/Sur.fdb", "Sur"),
         "Ya existe el archivo '/t/Sur.fdb' de una conversión anterior de Sur; revíselo y retírelo antes de "
         "convertir esta base de datos."},
        {"an earlier file kept", TvnxTextosCorrida::ArchivoAnteriorConservado("Sur.fbk", "Sur_anterior_1.fbk"),
         "El archivo anterior 'Sur.fbk' se conservó como 'Sur_anterior_1.fbk'."},
        {"an interrupted conversion undone", TvnxTextosCorrida::ConversionInterrumpidaDeshecha("Sur", "/d/Sur.fdb", "/d/R/Sur.fbk"),
         "Se encontró una conversión interrumpida de la base de datos Sur y se deshizo: la base de datos original sigue "
         "en '/d/Sur.fdb'; su respaldo está en '/d/R/Sur.fbk'."},
        {"an interrupted conversion finished",
         TvnxTextosCorrida::ConversionInterrumpidaTerminada("Sur", "/d/Sur.fdb", "/d/A/Sur.fdb"),
         "Se encontró una conversión interrumpida de la base de datos Sur y se terminó: la base de datos convertida "
         "está en '/d/Sur.fdb' y la original quedó archivada en '/d/A/Sur.fdb'."},
        {"no room", TvnxTextosCorrida::SinEspacio("Sur", "226", "100", "?"),
         "No hay espacio libre suficiente para convertir la base de datos Sur: se necesitan unos 226 MB en la unidad "
         "de la carpeta de datos (el respaldo y la base de datos nueva, estimados a partir de su tamaño de 100 MB) y "
         "hay ? MB libres. No se modificó nada."},
        {"another drive", TvnxTextosCorrida::OtraUnidad("/d/A", "/d/T", "Sur"),
         "Las carpetas '/d/A' y '/d/T' no están en la misma unidad que la base de datos Sur; no se puede cambiar la "
         "base de datos sin copiarla, por lo que no se modificó."},
        {"a link in the swap", TvnxTextosCorrida::RutaEnlace("/d/System", "Sur"),
         "La ruta '/d/System' es un enlace o pasa por uno; la base de datos Sur no se cambió para no actuar fuera de "
         "la carpeta de datos."},
        {"a link in a journal", TvnxTextosCorrida::MotivoRutaEnlace("/d/System"),
         "la ruta '/d/System' es un enlace o pasa por uno"},
        {"owner not given", TvnxTextosCorrida::DuenoNoAsignado("Sur", "/d/Sur.fdb", "/d/A/Sur.fdb"),
         "No se pudieron dar a la base de datos convertida Sur ('/d/Sur.fdb') el dueño y los permisos de la original "
         "('/d/A/Sur.fdb'); asígnelos antes de abrirla con el servidor de Firebird."},
        {"shadows", TvnxTextosCorrida::SombrasNoCreadas("Sur", {"/s/a.shd", "/s/b.shd"}),
         "Aviso: la base de datos Sur tenía archivos sombra ('/s/a.shd', '/s/b.shd') que la base de datos nueva no "
         "tiene: los archivos sombra anteriores se dejaron como estaban, con la base de datos original archivada. "
         "Cree de nuevo las sombras de la base de datos nueva (CREATE SHADOW) en otras rutas, o en las mismas "
         "después de retirar los archivos anteriores."},
        {"continuation files", TvnxTextosCorrida::ArchivosContinuacion("Sur", {"/d/Sur.fd2", "/d/Sur.fd3"}, "/d/A/Sur.fdb"),
         "Aviso: la base de datos Sur estaba repartida en varios archivos y la base de datos nueva es uno solo. Los "
         "archivos '/d/Sur.fd2', '/d/Sur.fd3' pertenecen a la base de datos original archivada en '/d/A/Sur.fdb', que "
         "los busca en esas rutas para abrirse: se dejaron donde estaban; no los mueva ni los borre mientras conserve "
         "la base de datos archivada."},
        {"a table differs", TvnxTextosCorrida::TablaDistinta("T", 2, -1),
         "la tabla T tiene 2 registros en la base de datos original y -1 en la nueva"},
        {"a table unread", TvnxTextosCorrida::TablaDistinta("T", 0, std::nullopt),
         "la tabla T tiene 0 registros en la base de datos original y no se pudo leer en la nueva"},
        {"a generator differs", TvnxTextosCorrida::GeneradorDistinto("G", -7, 5),
         "el generador G vale -7 en la base de datos original y 5 en la nueva"},
        {"a generator unread", TvnxTextosCorrida::GeneradorDistinto("G", 3, std::nullopt),
         "el generador G vale 3 en la base de datos original y no se pudo leer en la nueva"},
        {"the data differ", TvnxTextosCorrida::DatosDistintos("Sur", "D", "x.txt"),
         "Los datos de la base de datos nueva de Sur no coinciden con los de la original: D. La base de datos original "
         "no se modificó; consulte el archivo 'x.txt' en la carpeta 'log'."},
        {"no errors", TvnxTextosCorrida::FinConversion(false), "El proceso de conversión terminó correctamente."},
        {"with errors", TvnxTextosCorrida::FinConversion(true), "El proceso de conversión terminó con algunos errores."},
        {"none converted", TvnxTextosCorrida::Convertidas(0), ""},
        {"one converted", TvnxTextosCorrida::Convertidas(1), "Se convirtió correctamente 1 base de datos."},
        {"two converted", TvnxTextosCorrida::Convertidas(2), "Se convirtieron correctamente 2 bases de datos."},
        {"none failed", TvnxTextosCorrida::NoConvertidas(0), ""},
        {"one failed", TvnxTextosCorrida::NoConvertidas(1), "No fue posible convertir 1 base de datos."},
        {"two failed", TvnxTextosCorrida::NoConvertidas(2), "No fue posible convertir 2 bases de datos."},
    };
    // The paths in these texts stay exactly as passed, with '/'. SinEspacio shows its amounts as
    // the strings given, "?" included. The lists of shadow and continuation files are quoted one
    // by one and joined with ", ". When the new value is std::nullopt, TablaDistinta and
    // GeneradorDistinto say it could not be read, and negative values print with their sign.
    // Convertidas and NoConvertidas give an empty text for 0, the singular for 1 and the plural
    // for 2.
    for (const auto& c : casos)
        EXPECT_EQ(c.texto.toStdString(), c.esperado.toStdString()) << c.caso;
    // Titulo frames the text between two delimiter lines: three lines in all.
    EXPECT_EQ(TvnxTextosCorrida::Titulo("T"), (QStringList{QString(64, '*'), "T", QString(64, '*')}));
}

// What each check says it checked, with the system's separators.
TEST(TextosRevision, EachCheckAsItsLineStarts)
{
    // Expected paths are converted as the helpers convert them, so the same table holds on every
    // platform.
    const auto nativa = [](const char* ARuta) { return QDir::toNativeSeparators(QString::fromUtf8(ARuta)); };
    // Herramientas turns the version 5 into "Firebird 5.0" and names gbak, gstat and isql.
    // UsuariosConectados(true) adds the security database to the same line.
    const struct {
        const char* caso;
        QString texto, esperado;
    } casos[] = {
        {"run in progress", TvnxTextosRevision::ConversionEnCurso("/d/"), "Ninguna otra conversión en curso en " + nativa("/d/")},
        {"tools", TvnxTextosRevision::Herramientas(5, "/w/Firebird5"),
         "Herramientas de Firebird 5.0 (gbak, gstat, isql) en " + nativa("/w/Firebird5")},
        {"restore workers", TvnxTextosRevision::TrabajadoresRestauracion("/w/Firebird5/firebird.conf"),
         "Procesos por restauración de Firebird 5.0 (MaxParallelWorkers en " + nativa("/w/Firebird5/firebird.conf") + ")"},
        {"security database", TvnxTextosRevision::BdSeguridad("/s/security3.fdb"),
         "Base de datos de seguridad " + nativa("/s/security3.fdb")},
        {"data folder", TvnxTextosRevision::EscrituraDatos("/d/"), "Escritura en la carpeta de datos " + nativa("/d/")},
        {"log folder", TvnxTextosRevision::EscrituraBitacoras("/w/log"), "Escritura en la carpeta de bitácoras " + nativa("/w/log")},
        {"free space", TvnxTextosRevision::Espacio("/d/"), "Espacio libre en la carpeta de datos " + nativa("/d/")},
        {"server", TvnxTextosRevision::EscrituraServidor("/d/Respaldos"),
         "Escritura del servidor de Firebird en la carpeta de respaldos " + nativa("/d/Respaldos")},
        {"attachments", TvnxTextosRevision::UsuariosConectados(false), "Usuarios conectados"},
        {"attachments and security", TvnxTextosRevision::UsuariosConectados(true),
         "Usuarios conectados y base de datos de seguridad"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.texto.toStdString(), c.esperado.toStdString()) << c.caso;
}

// Why a check failed, as its line ends, with the system's separators.
TEST(TextosRevision, EachReasonAsItsLineEnds)
{
    // Same conversion as in the previous test, for the paths inside the reasons.
    const auto nativa = [](const char* ARuta) { return QDir::toNativeSeparators(QString::fromUtf8(ARuta)); };
    // HerramientaDeOtraVersion shows the version found as given but the one expected as a bare
    // number ("Firebird 5"). EspacioInsuficiente takes already formatted amounts ("1,6 MB") and
    // converts only the path. NoEsCarpeta starts with the path itself.
    const struct {
        const char* caso;
        QString texto, esperado;
    } casos[] = {
        {"no folder", TvnxTextosRevision::CarpetaNoExiste("/w/Firebird5"), "no existe la carpeta " + nativa("/w/Firebird5") + "."},
        {"no tool", TvnxTextosRevision::FaltaHerramienta("/w/F/gbak"), "falta la herramienta " + nativa("/w/F/gbak") + "."},
        {"no version", TvnxTextosRevision::HerramientaSinVersion("/w/F/gbak"),
         "la herramienta " + nativa("/w/F/gbak") + " no indicó su versión de Firebird."},
        {"another version", TvnxTextosRevision::HerramientaDeOtraVersion("/w/F/gbak", "3.0.12.33787", 5),
         "la herramienta " + nativa("/w/F/gbak") + " es de Firebird 3.0.12.33787; se esperaba Firebird 5."},
        {"not a folder", TvnxTextosRevision::NoEsCarpeta("/d/a"), nativa("/d/a") + " no es una carpeta."},
        {"not writable", TvnxTextosRevision::SinPermisoEscritura("/d/"), "no se pueden crear archivos en " + nativa("/d/") + "."},
        {"free space unknown", TvnxTextosRevision::EspacioNoConsultado("/d/"),
         "no se pudo consultar el espacio libre de " + nativa("/d/") + "."},
        {"too little space", TvnxTextosRevision::EspacioInsuficiente("1,6 MB", "226,0 MB", "/d/Sur.fdb"),
         "hay 1,6 MB libres y se necesitan 226,0 MB (para " + nativa("/d/Sur.fdb") + ", la base de datos más grande)."},
        {"nothing to back up", TvnxTextosRevision::SinBaseParaRespaldar(),
         "no hay una base de datos que el servidor pueda respaldar para comprobarlo."},
        {"backups folder unusable", TvnxTextosRevision::CarpetaRespaldosNoPreparable("/d/Respaldos"),
         nativa("/d/Respaldos") + " no se puede preparar para el servidor: debe ser una carpeta (no un enlace) de la "
                                  "cuenta del servidor o de este programa."},
        {"server cannot write", TvnxTextosRevision::ServidorNoEscribe("/d/Respaldos", "/d/System/Config.fdb"),
         "el servidor de Firebird no pudo escribir un respaldo en " + nativa("/d/Respaldos") +
             ". El servidor escribe los respaldos con su propia cuenta, que debe ser la dueña de " +
             nativa("/d/System/Config.fdb") + "."},
        {"not checked", TvnxTextosRevision::NoComprobado(), "no se comprobó: antes corrija lo indicado arriba."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.texto.toStdString(), c.esperado.toStdString()) << c.caso;
}

// Why a file is refused before anything opens it, and the line that says so.
TEST(TextosArchivo, EachRefusalAsTheLineShowsIt)
{
    // Several refusals end in "no es una base de datos de Firebird 3.0". FormatoDesconocido(14, 0)
    // prints "ODS 14.0", and FormatoDeOtraVersion adds the release name given and what to do.
    const struct {
        // NoAbre tidies the server's reply: " file is not\n a valid database " loses its outer
        // blanks and has its line break with the blanks around it made one space.
        const char* caso;
        // NoConvertible converts only the path, places the reason M right after the quoted path
        // and ends with "No se modificó."
        QString texto, esperado;
    } casos[] = {
        {"a folder", TvnxTextosArchivo::EsCarpeta(), "es una carpeta, no una base de datos de Firebird 3.0"},
        {"empty", TvnxTextosArchivo::Vacio(), "está vacío (0 bytes), no es una base de datos de Firebird 3.0"},
        {"unreadable", TvnxTextosArchivo::NoSePuedeLeer("Permission denied"), "no se puede leer (Permission denied)"},
        {"no database", TvnxTextosArchivo::NoEsBaseDatos(), "no es una base de datos de Firebird 3.0"},
        {"unknown structure", TvnxTextosArchivo::FormatoDesconocido(14, 0),
         "tiene un formato desconocido (ODS 14.0), no es una base de datos de Firebird 3.0"},
        {"another version", TvnxTextosArchivo::FormatoDeOtraVersion("Firebird 2.5", 11, 2),
         "tiene el formato de Firebird 2.5 (ODS 11.2); solo se convierten bases de datos de Firebird 3.0 (ODS 12): "
         "conviértala antes a Firebird 3.0"},
        {"the server cannot open it", TvnxTextosArchivo::NoAbre(" file is not\n a valid database "),
         "parece de Firebird 3.0, pero el servidor de Firebird no puede abrirlo: puede estar dañado o incompleto (el "
         "servidor respondió: file is not a valid database)"},
        {"the line", TvnxTextosArchivo::NoConvertible("Sur", "/d/Sur.fdb", "M"),
         "La base de datos Sur no se puede convertir: el archivo '" + QDir::toNativeSeparators("/d/Sur.fdb") +
             "' M. No se modificó."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.texto.toStdString(), c.esperado.toStdString()) << c.caso;
}

// Why a tool failed and what to do, as the cause line after a step's fixed text reads.
TEST(TextosCausa, EachCauseAsItsLineReads)
{
    using TTipo = TvnxTextosCausa::TTipoObjeto;
    // Common end of both Udf rows, after the function names and their uses. It gives both ways
    // out: enabling UdfAccess in the Firebird5 tool's installation, or replacing the functions in
    // the original.
    const QString hacerUdf =
        ", y Firebird 5.0 no las permite de forma predeterminada (UdfAccess = None). Para convertirla, habilite "
        "UdfAccess en el firebird.conf de la instalación de Firebird 5.0 que usa la carpeta Firebird5 de la "
        "herramienta de conversión e instale allí la biblioteca de esas funciones, o reemplácelas en la base de datos "
        "original por funciones internas de Firebird (por ejemplo CHAR_LENGTH en lugar de STRLEN, SUBSTRING en lugar "
        "de SUBSTR); luego conviértala de nuevo.";
    // Objeto puts the article and noun for each object type before the name. Lista gives a single
    // item alone and joins three as "a, b y c". The same "y" joins two, as the Udf row shows.
    const struct {
        // Udf lists the functions in parentheses and their uses after "que se usan en el". With
        // both lists empty, both parts drop out and the text goes straight to hacerUdf.
        const char* caso;
        // ObjetoInvalido with an empty first argument speaks of "un objeto" and asks to fix every
        // object that uses the dependency. TablaAncha("") says "una tabla muy ancha". NoExiste("")
        // names no file. PrimerError only puts its prefix before the tool's line.
        QString texto, esperado;
    } casos[] = {
        {"an index", TvnxTextosCausa::Objeto(TTipo::Indice, "IX"), "el índice IX"},
        {"a computed column", TvnxTextosCausa::Objeto(TTipo::ColumnaCalculada, "T.C"), "la columna calculada T.C"},
        {"a view", TvnxTextosCausa::Objeto(TTipo::Vista, "V"), "la vista V"},
        {"a procedure", TvnxTextosCausa::Objeto(TTipo::Procedimiento, "P"), "el procedimiento P"},
        {"a trigger", TvnxTextosCausa::Objeto(TTipo::Trigger, "T"), "el trigger T"},
        {"a function", TvnxTextosCausa::Objeto(TTipo::Funcion, "F"), "la función F"},
        {"a constraint", TvnxTextosCausa::Objeto(TTipo::Restriccion, "C"), "la restricción C"},
        {"a table", TvnxTextosCausa::Objeto(TTipo::Tabla, "T"), "la tabla T"},
        {"a column", TvnxTextosCausa::Objeto(TTipo::Columna, "T.C"), "la columna T.C"},
        {"a list of one", TvnxTextosCausa::Lista({"a"}), "a"},
        {"a list of three", TvnxTextosCausa::Lista({"a", "b", "c"}), "a, b y c"},
        {"UDFs and where they are used", TvnxTextosCausa::Udf({"STRLEN", "SUBSTR"}, {"el índice IX", "la vista V"}),
         "Causa: la base de datos usa funciones externas (UDF) de ib_udf o fbudf (STRLEN y SUBSTR), que se usan en el "
         "índice IX y la vista V" + hacerUdf},
        {"UDFs not named", TvnxTextosCausa::Udf({}, {}),
         "Causa: la base de datos usa funciones externas (UDF) de ib_udf o fbudf" + hacerUdf},
        {"an invalid object", TvnxTextosCausa::ObjetoInvalido("el procedimiento P_USER", "el procedimiento P_BASE", "E"),
         "Causa: el procedimiento P_USER no es válido: depende del procedimiento P_BASE, que se modificó o se eliminó "
         "después de crearlo (Firebird 5.0 lo rechaza: \"E\"). Corrija el procedimiento P_USER en la base de datos "
         "original para que coincida con el procedimiento P_BASE (o elimínelo si ya no se usa) y conviértala de "
         "nuevo."},
        {"an invalid object not named", TvnxTextosCausa::ObjetoInvalido("", "la columna T.C", "E"),
         "Causa: un objeto de la base de datos no es válido: depende de la columna T.C, que se modificó o se eliminó "
         "después de crearlo (Firebird 5.0 lo rechaza: \"E\"). Corrija en la base de datos original los objetos que "
         "usan la columna T.C (o elimínelos si ya no se usan) y conviértala de nuevo."},
        {"a wide table", TvnxTextosCausa::TablaAncha("ANCHA"),
         "Causa: el gbak de Firebird 3.0 no puede respaldar la tabla ANCHA porque sus registros miden casi el máximo "
         "de 64 KB (\"message length error\", error 7436 de Firebird). Reduzca el ancho de esa tabla en la base de "
         "datos original (columnas CHAR o VARCHAR más cortas, o de tipo BLOB) y conviértala de nuevo."},
        {"a wide table not named", TvnxTextosCausa::TablaAncha(""),
         "Causa: el gbak de Firebird 3.0 no puede respaldar una tabla muy ancha porque sus registros miden casi el "
         "máximo de 64 KB (\"message length error\", error 7436 de Firebird). Reduzca el ancho de esa tabla en la "
         "base de datos original (columnas CHAR o VARCHAR más cortas, o de tipo BLOB) y conviértala de nuevo."},
        {"permissions", TvnxTextosCausa::Permisos("/d/S.fdb"),
         "Causa: el sistema no permite abrir el archivo '/d/S.fdb' (permiso denegado). Dé a la cuenta con la que se "
         "ejecuta el servidor de Firebird permiso de lectura y escritura sobre el archivo y su carpeta, y conviértala "
         "de nuevo."},
        {"a file in use", TvnxTextosCausa::ArchivoEnUso("/d/S.fdb"),
         "Causa: otro proceso tiene abierto el archivo '/d/S.fdb' (un antivirus, un programa de copias de seguridad "
         "u otro servidor de Firebird). Ciérrelo o espere a que lo libere, y conviértala de nuevo."},
        {"a full disk", TvnxTextosCausa::DiscoLleno("/d/S.fdb"),
         "Causa: el disco se llenó al escribir el archivo '/d/S.fdb'. Libere espacio en esa unidad y conviértala de "
         "nuevo."},
        {"a missing file", TvnxTextosCausa::NoExiste(""),
         "Causa: no se encontró un archivo que la herramienta necesita. Revise que exista y que la ruta sea correcta, "
         "y conviértala de nuevo."},
        {"shut down", TvnxTextosCausa::Apagada("/d/S.fdb"),
         "Causa: la base de datos '/d/S.fdb' está apagada (shutdown) y el servidor de Firebird no la abre. Póngala en "
         "línea con gfix -online y conviértala de nuevo."},
        {"the first error", TvnxTextosCausa::PrimerError("gbak: ERROR:x"), "Primer error de la herramienta: gbak: ERROR:x"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.texto.toStdString(), c.esperado.toStdString()) << c.caso;
}
