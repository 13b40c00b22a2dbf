#pragma once
// Why a database's file is refused before any tool or server opens it, and
// the line that says so, built here once: the header check, the login, the
// run and the tests that expect these lines all take them from here. A
// reason follows "el archivo '<ruta>' " in the line.
#include <QString>

class TvnxTextosArchivo {
public:
    static QString EsCarpeta() { return QStringLiteral("es una carpeta, no una base de datos de Firebird 3.0"); }
    static QString Vacio() { return QStringLiteral("está vacío (0 bytes), no es una base de datos de Firebird 3.0"); }
    // AError: why the system would not let it be read.
    static QString NoSePuedeLeer(const QString& AError);
    static QString NoEsBaseDatos() { return QStringLiteral("no es una base de datos de Firebird 3.0"); }
    // A header of an on-disk structure no Firebird version writes.
    static QString FormatoDesconocido(unsigned AMayor, unsigned AMenor);
    // A database of an earlier Firebird (AVersion: "Firebird 2.5") or of
    // Firebird 4.0, with its on-disk structure AMayor.AMenor.
    static QString FormatoDeOtraVersion(const QString& AVersion, unsigned AMayor, unsigned AMenor);
    // A Firebird 3.0 header on a file the server cannot open (damaged, cut
    // short), with the server's own answer AErrorServidor on one line.
    static QString NoAbre(const QString& AErrorServidor);
    // The system would not let the server open the file (the cause's line says why).
    static QString NoAbreServidor() { return QStringLiteral("no lo puede abrir el servidor de Firebird"); }

    // The attachment check before the run failed for another reason: the
    // server's answer AErrorServidor, on one line.
    static QString NoSePudoRevisar(const QString& AErrorServidor);
    // A Firebird 3.0 database left shut down by gfix -shut full, single or
    // multi: nobody else may attach, the conversion neither; gfix -online ends it.
    static QString ApagadaTotal();
    static QString ApagadaUnUsuario();
    static QString ApagadaMulti();
    // Under nbackup's lock (ALTER DATABASE BEGIN BACKUP never ended): part of
    // its rows are only in its .delta file; or merging that file back.
    static QString BloqueoNbackup();
    static QString FusionNbackup();

    // The line of a database (ANombre: Config or the company) whose file
    // ARuta is refused for AMotivo.
    static QString NoConvertible(const QString& ANombre, const QString& ARuta, const QString& AMotivo);
};
