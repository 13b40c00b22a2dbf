#pragma once
// Why a tool failed on a database, and what the administrator can do about
// it, in the words the log, the report and the window show: built here once,
// read by TvnxCausaFallo and expected by the tests. Each cause is one line,
// the reason in the report; it follows the run's fixed text in the log.
#include <QString>
#include <QStringList>

class TvnxTextosCausa {
public:
    // The kinds of database object a cause names.
    enum class TTipoObjeto { Indice, ColumnaCalculada, Vista, Procedimiento, Trigger, Funcion, Restriccion, Tabla, Columna };
    // "el índice IX_A", "la columna calculada CLI.LARGO", ...: ANombre as the
    // tool printed it (a column as TABLE.COLUMN).
    static QString Objeto(TTipoObjeto ATipo, const QString& ANombre);
    // A list of named objects in words: "a", "a y b", "a, b y c".
    static QString Lista(const QStringList& AElementos);

    // ib_udf/fbudf functions AFunciones, which Firebird 5.0 refuses by
    // default, used by AUsos (objects in words; may be empty), and the two
    // ways out.
    static QString Udf(const QStringList& AFunciones, const QStringList& AUsos);
    // AObjeto (in words; empty when the tool did not say) no longer compiles
    // because of ADependeDe (in words), as the tool said in AErrorHerramienta.
    static QString ObjetoInvalido(const QString& AObjeto, const QString& ADependeDe, const QString& AErrorHerramienta);
    // The Firebird 3.0 gbak's "message length error" on a table whose rows
    // are close to 64 KB; ATabla empty when the output did not name it.
    static QString TablaAncha(const QString& ATabla);
    // The server or the tool may not open AArchivo (empty: not named).
    static QString Permisos(const QString& AArchivo);
    // Another process holds AArchivo.
    static QString ArchivoEnUso(const QString& AArchivo);
    // The disk filled while AArchivo was being written.
    static QString DiscoLleno(const QString& AArchivo);
    // AArchivo is not there any more.
    static QString NoExiste(const QString& AArchivo);
    // The server answered that the database is shut down.
    static QString Apagada(const QString& AArchivo);
    // No known cause: the tool's own first error line, after the pointer to its log.
    static QString PrimerError(const QString& ALinea);
};
