#pragma once
// The texts of the security database's pre-check. The server's own user
// database (security3.fdb) can only be backed up by opening the file directly:
// the server refuses remote attachments to it, and while it runs it keeps the
// file open, so the direct open fails too. The run finds that out before it
// writes anything and says how to get out of it.
#include <QString>

// True when the client's error (AErrorCliente) says that a running Firebird
// server holds the file: its lock, or its refusal of remote attachments to
// its own security database.
bool EsBDSeguridadEnUsoPorServidor(const QString& AErrorCliente);

// The message of a security database that cannot be opened for its backup:
// what failed (ARuta and the client's error), why, and the two ways out. Lines
// are separated by "\n\r".
QString MensajeBDSeguridadNoAccesible(const QString& ARuta, const QString& AErrorCliente);

// What the pre-check logs when it could open the security database.
QString MensajeBDSeguridadAccesible();

// What the pre-check logs in a run of only the security database: which
// checks it leaves out and why.
QString MensajeRevisionesOmitidasSoloBDSeguridad();
