#pragma once
// What a company's file is, read from its first bytes before any tool or
// server opens it: a data folder can hold an empty file, a file that is not a
// database at all, or a database of another Firebird version. Such a file is
// refused alone, with a reason an administrator can act on, instead of
// ending the run with the client's English text; nothing is written to it.

#include <QString>

// Empty when ARuta holds a database this program converts (Firebird 3.0,
// ODS 12) or one already converted (ODS 13.1), or when there is no file at
// all (the attachment check reports a missing file). Otherwise the reason
// (TvnxTextosArchivo), to follow "el archivo '<ruta>' " in
// TvnxTextosArchivo::NoConvertible. A file whose header passes but that the
// Firebird 3.0 server cannot open is refused later with TvnxTextosArchivo::NoAbre.
QString MotivoArchivoNoConvertible(const QString& ARuta);

// The same, and for a Firebird 3.0 database an administrator left shut down
// (gfix -shut) or under nbackup's lock, that state named with the command that
// ends it: what the run refuses a database for before it opens it. The login
// asks MotivoArchivoNoConvertible only: a run it lets start may still find
// Config left in its shutdown by an interrupted run, and take that up first.
QString MotivoBDNoConvertible(const QString& ARuta);
