#pragma once
// The texts of the security database's pre-check. The server's own user
// database (security3.fdb) can only be backed up by opening the file directly:
// the server refuses remote attachments to it, and while it runs it keeps the
// file open, so the direct open fails too. The run finds that out before it
// writes anything and says how to get out of it.
#include <QString>
#include <QStringList>

// True when the client's error (AErrorCliente) says that a running Firebird
// server holds the file: its lock, or its refusal of remote attachments to
// its own security database.
bool EsBDSeguridadEnUsoPorServidor(const QString& AErrorCliente);

// The message of a security database that cannot be opened for its backup:
// what failed (ARuta and the client's error), why, and the two ways out. Lines
// are separated by "\n\r".
QString MensajeBDSeguridadNoAccesible(const QString& ARuta, const QString& AErrorCliente);

// The security database the conversion window proposes: the first of
// ADelSistema that exists (where the distribution keeps the Firebird 3.0
// server's own file), else "Security3.fdb" in AInstalacion (the default
// instance's folder, from the registry on Windows); empty when neither is known.
QString RutaBdSeguridadPropuesta(const QString& AInstalacion, const QStringList& ADelSistema);
// Where this system's distribution keeps the server's security3.fdb: Debian's
// /var/lib/firebird/3.0/system/security3.fdb on Linux; none on Windows.
QStringList RutasBdSeguridadDelSistema();

// What the pre-check logs when it could open the security database.
QString MensajeBDSeguridadAccesible();

// What the pre-check logs in a run of only the security database: which
// checks it leaves out and why.
QString MensajeRevisionesOmitidasSoloBDSeguridad();
