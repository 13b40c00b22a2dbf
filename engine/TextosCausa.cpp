/*
 * Builds the Spanish "Causa:" lines that explain why a conversion tool failed, each ending with
 * what to change and "conviértala de nuevo". Objeto and Lista build object names and lists that
 * ObjetoInvalido and Udf then put into their sentences. The file causes fall back to generic words
 * through ElArchivo when the tool named no file, and PrimerError only labels the tool's first
 * error line.
 */
#include "TextosCausa.h"

namespace {

// "el archivo 'x'" when the tool named it, else the generic words.
QString ElArchivo(const QString& AArchivo, const QString& ASinNombre)
{
    return AArchivo.isEmpty() ? ASinNombre : QStringLiteral("el archivo '%1'").arg(AArchivo);
}

} // namespace

QString TvnxTextosCausa::Objeto(TTipoObjeto ATipo, const QString& ANombre)
{
    // Columna breaks out to the return after the switch, so any value not matched by a case also
    // reads "la columna".
    switch (ATipo) {
    case TTipoObjeto::Indice:
        return QStringLiteral("el índice ") + ANombre;
    case TTipoObjeto::ColumnaCalculada:
        return QStringLiteral("la columna calculada ") + ANombre;
    case TTipoObjeto::Vista:
        return QStringLiteral("la vista ") + ANombre;
    case TTipoObjeto::Procedimiento:
        return QStringLiteral("el procedimiento ") + ANombre;
    case TTipoObjeto::Trigger:
        return QStringLiteral("el trigger ") + ANombre;
    case TTipoObjeto::Funcion:
        return QStringLiteral("la función ") + ANombre;
    case TTipoObjeto::Restriccion:
        return QStringLiteral("la restricción ") + ANombre;
    case TTipoObjeto::Tabla:
        return QStringLiteral("la tabla ") + ANombre;
    case TTipoObjeto::Columna:
        break;
    }
    return QStringLiteral("la columna ") + ANombre;
}

QString TvnxTextosCausa::Lista(const QStringList& AElementos)
{
    // An empty list gives an empty string, since value(0) has no element to return, and a single
    // element is returned alone; {"A", "B", "C"} gives "A, B y C".
    if (AElementos.size() < 2)
        return AElementos.value(0);
    return AElementos.mid(0, AElementos.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ") +
           AElementos.last();
}

QString TvnxTextosCausa::Udf(const QStringList& AFunciones, const QStringList& AUsos)
{
    // Both insertions are optional. With no functions and no uses, the sentence reads "...de
    // ib_udf o fbudf, y Firebird...". With {"STRLEN", "SUBSTR"} and {"la vista V"} it reads
    // "...fbudf (STRLEN y SUBSTR), que se usan en la vista V, y...".
    return QStringLiteral("Causa: la base de datos usa funciones externas (UDF) de ib_udf o fbudf%1%2, y Firebird "
                          "5.0 no las permite de forma predeterminada (UdfAccess = None). Para convertirla, habilite "
                          "UdfAccess en el firebird.conf de la instalación de Firebird 5.0 que usa la carpeta "
                          "Firebird5 de la herramienta de conversión e instale allí la biblioteca de esas funciones, "
                          "o reemplácelas en la base de datos original por funciones internas de Firebird (por "
                          "ejemplo CHAR_LENGTH en lugar de STRLEN, SUBSTRING en lugar de SUBSTR); luego conviértala "
                          "de nuevo.")
        .arg(AFunciones.isEmpty() ? QString() : QStringLiteral(" (") + Lista(AFunciones) + QLatin1Char(')'),
             AUsos.isEmpty() ? QString() : QStringLiteral(", que se usan en ") + Lista(AUsos));
}

QString TvnxTextosCausa::ObjetoInvalido(const QString& AObjeto, const QString& ADependeDe,
                                        const QString& AErrorHerramienta)
{
    // "de el" is written "del".
    const QString de = ADependeDe.startsWith(QStringLiteral("el ")) ? QStringLiteral("del ") + ADependeDe.mid(3)
                                                                      : QStringLiteral("de ") + ADependeDe;
    // With no object name, the line speaks of "un objeto" and asks to fix the objects that use
    // ADependeDe, quoting ADependeDe itself as %3.
    if (AObjeto.isEmpty())
        return QStringLiteral("Causa: un objeto de la base de datos no es válido: depende %1, que se modificó o se "
                              "eliminó después de crearlo (Firebird 5.0 lo rechaza: \"%2\"). Corrija en la base de "
                              "datos original los objetos que usan %3 (o elimínelos si ya no se usan) y conviértala de "
                              "nuevo.")
            .arg(de, AErrorHerramienta, ADependeDe);
    // %1 appears twice, and arg fills both with AObjeto. An ADependeDe of "el índice X" becomes
    // "del índice X" in %2 and stays as is in %4, and "la vista V" becomes "de la vista V". The
    // test for "el " is case-sensitive.
    return QStringLiteral("Causa: %1 no es válido: depende %2, que se modificó o se eliminó después de crearlo "
                          "(Firebird 5.0 lo rechaza: \"%3\"). Corrija %1 en la base de datos original para que "
                          "coincida con %4 (o elimínelo si ya no se usa) y conviértala de nuevo.")
        .arg(AObjeto, de, AErrorHerramienta, ADependeDe);
}

QString TvnxTextosCausa::TablaAncha(const QString& ATabla)
{
    // An empty table name gives "una tabla muy ancha" in place of "la tabla" + the name.
    return QStringLiteral("Causa: el gbak de Firebird 3.0 no puede respaldar %1 porque sus registros miden casi el "
                          "máximo de 64 KB (\"message length error\", error 7436 de Firebird). Reduzca el ancho de "
                          "esa tabla en la base de datos original (columnas CHAR o VARCHAR más cortas, o de tipo "
                          "BLOB) y conviértala de nuevo.")
        .arg(ATabla.isEmpty() ? QStringLiteral("una tabla muy ancha") : QStringLiteral("la tabla ") + ATabla);
}

QString TvnxTextosCausa::Permisos(const QString& AArchivo)
{
    // The permission, busy-file, full-disk and missing-file causes differ only in their sentence
    // and their generic words, which ElArchivo uses when the tool gave no file.
    return QStringLiteral("Causa: el sistema no permite abrir %1 (permiso denegado). Dé a la cuenta con la que se "
                          "ejecuta el servidor de Firebird permiso de lectura y escritura sobre el archivo y su "
                          "carpeta, y conviértala de nuevo.")
        .arg(ElArchivo(AArchivo, QStringLiteral("un archivo")));
}

QString TvnxTextosCausa::ArchivoEnUso(const QString& AArchivo)
{
    return QStringLiteral("Causa: otro proceso tiene abierto %1 (un antivirus, un programa de copias de seguridad u "
                          "otro servidor de Firebird). Ciérrelo o espere a que lo libere, y conviértala de nuevo.")
        .arg(ElArchivo(AArchivo, QStringLiteral("un archivo que la herramienta necesita")));
}

QString TvnxTextosCausa::DiscoLleno(const QString& AArchivo)
{
    return QStringLiteral("Causa: el disco se llenó al escribir %1. Libere espacio en esa unidad y conviértala de "
                          "nuevo.")
        .arg(ElArchivo(AArchivo, QStringLiteral("un archivo")));
}

QString TvnxTextosCausa::NoExiste(const QString& AArchivo)
{
    return QStringLiteral("Causa: no se encontró %1. Revise que exista y que la ruta sea correcta, y conviértala de "
                          "nuevo.")
        .arg(ElArchivo(AArchivo, QStringLiteral("un archivo que la herramienta necesita")));
}

QString TvnxTextosCausa::Apagada(const QString& AArchivo)
{
    // Unlike ElArchivo's wording, a named file is called "la base de datos '<name>'" here, and an
    // empty name gives "la base de datos".
    return QStringLiteral("Causa: %1 está apagada (shutdown) y el servidor de Firebird no la abre. Póngala en línea "
                          "con gfix -online y conviértala de nuevo.")
        .arg(AArchivo.isEmpty() ? QStringLiteral("la base de datos")
                                : QStringLiteral("la base de datos '%1'").arg(AArchivo));
}

QString TvnxTextosCausa::PrimerError(const QString& ALinea)
{
    // ALinea is inserted exactly as the tool wrote it; unlike NoAbre, nothing joins its lines into
    // one.
    return QStringLiteral("Primer error de la herramienta: %1").arg(ALinea);
}
