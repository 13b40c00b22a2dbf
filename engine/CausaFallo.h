#pragma once
// Why a database could not be converted, read from what the Firebird tools
// printed (gbak's log, isql's output while replaying the metadata script,
// the count of the new file's rows) and said in Spanish with what to do
// (TextosCausa.h). Pure functions: the output in, the cause out; the tests
// feed them the real tools' lines.
//
// Each cause has a code a script can group failures by (the JSON report's
// "causa"); the codes of checks that refuse a database before any tool runs
// (a shutdown, nbackup's lock, other attachments, ...) live here too, so
// that every refusal carries one.
#include <QString>
#include <QStringList>

class TvnxCausaFallo {
public:
    enum class TCodigo {
        Ninguna,              // nothing said: the run takes the code from the error's class
        Desconocida,          // the tool failed for a reason not recognised here
        Udf,                  // ib_udf/fbudf functions, off in Firebird 5.0
        ObjetoInvalido,       // a procedure, trigger or view that no longer compiles
        TablaAncha,           // the Firebird 3.0 gbak's "message length error"
        Permisos,             // a file the server or the tool may not open
        ArchivoEnUso,         // a file another process holds
        DiscoLleno,           // the disk filled while a tool wrote
        NoExiste,             // the database file is missing
        Apagada,              // the database is shut down
        BloqueoNbackup,       // the database is in nbackup's backup-lock state
        UsuariosConectados,   // someone else is attached
        Danada,               // Firebird's validation found damage
        DatosDistintos,       // the new file's counts differ from the original's
        EspacioInsuficiente,  // too little free space to start
        ArchivoNoConvertible, // not a Firebird 3.0 database (empty, another version, ...)
        Cancelada,            // the operator cancelled, or the program was ended
    };

    TCodigo Codigo = TCodigo::Ninguna;
    // What is wrong and what to do, in one line (empty with Ninguna).
    QString Linea;

    TvnxCausaFallo() = default;
    TvnxCausaFallo(TCodigo ACodigo, QString ALinea = QString()) : Codigo(ACodigo), Linea(std::move(ALinea)) {}

    // The cause in a tool's output. AScript, when given, is the metadata
    // script whose replay produced the output: the statements the output
    // points at (by line) and the statements that use a failing function are
    // named from it. Desconocida, with the tool's first error line, when no
    // cause is recognised; Ninguna for an empty output.
    static TvnxCausaFallo Leer(const QString& ASalida, const QString& AScript = QString());

    // The first line of a tool's output that reports an error, as printed
    // (trimmed): gbak's first "ERROR:" line, the message after isql's
    // "Statement failed", else the first line that is not empty.
    static QString PrimeraLineaError(const QString& ASalida);

    // The code as the JSON report writes it ("udf", "objeto_invalido", ...;
    // "desconocida" for Ninguna too).
    static QString Clave(TCodigo ACodigo);

    // The reason of the database's report line for a failure whose message
    // is AMensaje: the cause when it is known; with an unknown one, the first
    // line of AMensaje followed by the tool's first error line; without a
    // cause, that first line alone.
    QString Motivo(const QString& AMensaje) const;
};
