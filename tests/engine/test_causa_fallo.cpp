// The cause of a failed step as read from what the Firebird tools printed:
// each case is the output of a real gbak or isql run (Firebird 3.0 for the
// backups, 5.0 for the restore and the metadata replay), the words expected
// are those of the shared text helpers.
#include "CausaFallo.h"
#include "TextosCausa.h"

#include <gtest/gtest.h>

using TCodigo = TvnxCausaFallo::TCodigo;
using TTipo = TvnxTextosCausa::TTipoObjeto;

namespace {

// Builds the expected object text with the shared text helper, so the cases pin which objects are
// named and of which kind rather than exact wording.
QString Objeto(TTipo ATipo, const char* ANombre) { return TvnxTextosCausa::Objeto(ATipo, QString::fromUtf8(ANombre)); }

// The metadata script as the Firebird 3.0 isql extracts it (-x -a), with the
// CREATE DATABASE the structure check adds as its third line.
const char* const kScript = R"(SET SQL DIALECT 3;

CREATE DATABASE '/tmp/VnxTemporalConversion-x/vnx_val_sur' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;

/* External Function declarations */
DECLARE EXTERNAL FUNCTION STRLEN
CSTRING(32767)
RETURNS INTEGER BY VALUE
ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';

/* Table: CLI, Owner: SYSDBA */
CREATE TABLE CLI (ID INTEGER NOT NULL,
        NOMBRE VARCHAR(40),
        LARGO COMPUTED BY (strlen(nombre)),
        CONSTRAINT PK_CLI PRIMARY KEY (ID));

/* Table: "Pedidos", Owner: SYSDBA */
CREATE TABLE "Pedidos" (ID INTEGER, NOTA VARCHAR(80));
ALTER TABLE "Pedidos" ADD CONSTRAINT CHK_NOTA CHECK (STRLEN(NOTA) > 2);

/*  Index definitions for all user tables */
CREATE INDEX IX_CLI_LARGO ON CLI COMPUTED BY (strlen(nombre));
CREATE INDEX IX_CLI_NOMBRE ON CLI (NOMBRE);

/* View: V_CLI, Owner: SYSDBA */
CREATE VIEW V_CLI (ID, L) AS
select id, strlen(nombre) from cli;
COMMIT WORK;
SET TERM ^ ;

/* Stored procedures headers */
CREATE PROCEDURE P_BASE (X INTEGER)
RETURNS (Y INTEGER)
AS
BEGIN EXIT; END ^
CREATE PROCEDURE P_USER
RETURNS (Y INTEGER)
AS
BEGIN EXIT; END ^

SET TERM ; ^
COMMIT WORK;
SET TERM ^ ;

/* Stored procedures bodies */

ALTER PROCEDURE P_BASE (X INTEGER)
RETURNS (Y INTEGER)
AS
begin
  y = x;
  suspend;
end ^

ALTER PROCEDURE P_USER
RETURNS (Y INTEGER)
AS
begin
  for select y from p_base into :y do
    suspend;
end ^

/* Triggers only will work for SQL triggers */
CREATE TRIGGER TR_CLI FOR CLI
ACTIVE BEFORE INSERT POSITION 0
as
begin
  new.id = new.total;
end ^

SET TERM ; ^
)";

} // namespace

// Each case pairs raw gbak or isql output with the cause code and exact text expected. Noise
// around the real error is part of several cases: the verbose lines before a wide table, the
// warning count before a missing function, the generic Exiting lines after an unknown gbak error.
TEST(CausaFallo, EachKnownCauseIsReadFromTheToolsOwnLines)
{
    const QString script = QString::fromUtf8(kScript);
    // One row per tool run; the rows run in order within one test, each failure tagged with its
    // caso.
    const struct {
        const char* caso;
        // Raw output with its newlines; the last row holds only newlines and spaces, which reads
        // as no cause at all.
        const char* salida;
        // Null for output that names its objects itself; set only where an isql line number must
        // be traced to a statement. With neither a script nor a name in the output, the invalid
        // object is left null while the procedure it refers to is still named.
        QString script;
        // Different wordings can map to one code: POSIX Permission denied and Spanish Windows
        // Acceso denegado both expect Permisos, a Windows sharing message and a POSIX lock failure
        // both expect ArchivoEnUso.
        TCodigo codigo;
        // Expected text from the shared helpers; for an unknown cause it is the first error line,
        // kept whole with its gbak: ERROR: prefix for gbak, and for isql the message after
        // Statement failed, skipping the CONNECT hint printed before it.
        QString linea;
    } casos[] = {
        {"5.0 restore: an expression index on an ib_udf function",
         "gbak:cannot commit index IX_CLI_LARGO\n"
         "gbak: ERROR:invalid request BLR at offset 10\n"
         "gbak: ERROR:    function STRLEN is not defined\n"
         "gbak: ERROR:    module name or entrypoint could not be found\n"
         "gbak:Exiting before completion due to errors\n",
         QString(), TCodigo::Udf, TvnxTextosCausa::Udf({"STRLEN"}, {Objeto(TTipo::Indice, "IX_CLI_LARGO")})},
        {"5.0 metadata replay: every use of the function in the script, declarations and stubs left out",
         "Statement failed, SQLSTATE = 39000\n"
         "invalid request BLR at offset 2\n"
         "-function STRLEN is not defined\n"
         "-module name or entrypoint could not be found\n"
         "At line 12 in file /w/log/Sur_metadata.sql\n",
         script, TCodigo::Udf,
         TvnxTextosCausa::Udf({"STRLEN"},
                              {Objeto(TTipo::ColumnaCalculada, "CLI.LARGO"), Objeto(TTipo::Restriccion, "CHK_NOTA"),
                               Objeto(TTipo::Indice, "IX_CLI_LARGO"), Objeto(TTipo::Vista, "V_CLI")})},
        {"5.0 count of a table a restore with warnings left unreadable; errors that follow from it do not count",
         "QMT 0 3\n"
         "Statement failed, SQLSTATE = 39000\n"
         "invalid request BLR at offset 2\n"
         "-function SUBSTR is not defined\n"
         "-module name or entrypoint could not be found\n"
         "Statement failed, SQLSTATE = 42S02\n"
         "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-CLI2\n",
         QString(), TCodigo::Udf, TvnxTextosCausa::Udf({"SUBSTR"}, {})},
        {"5.0 server refusing the library itself",
         "gbak: ERROR:Access to UDF library \"ib_udf\" is denied by server administrator\n", QString(), TCodigo::Udf,
         TvnxTextosCausa::Udf({}, {})},
        {"5.0 restore: a procedure left invalid since 3.0",
         "gbak: ERROR:Error while parsing procedure P_USER's BLR\n"
         "gbak: ERROR:    Input parameter mismatch for procedure P_BASE\n"
         "gbak:Exiting before completion due to errors\n",
         QString(), TCodigo::ObjetoInvalido,
         TvnxTextosCausa::ObjetoInvalido(Objeto(TTipo::Procedimiento, "P_USER"), Objeto(TTipo::Procedimiento, "P_BASE"),
                                         "Input parameter mismatch for procedure P_BASE")},
        {"5.0 metadata replay: the failed statement named by isql",
         "Statement failed, SQLSTATE = 42000\n"
         "unsuccessful metadata update\n"
         "-ALTER PROCEDURE P_USER failed\n"
         "-Dynamic SQL Error\n"
         "-SQL error code = -204\n"
         "-Input parameter mismatch for procedure P_BASE\n",
         QString(), TCodigo::ObjetoInvalido,
         TvnxTextosCausa::ObjetoInvalido(Objeto(TTipo::Procedimiento, "P_USER"), Objeto(TTipo::Procedimiento, "P_BASE"),
                                         "Input parameter mismatch for procedure P_BASE")},
        {"5.0 metadata replay: only the script's line names the trigger",
         "Statement failed, SQLSTATE = 42S22\n"
         "Dynamic SQL Error\n"
         "-SQL error code = -206\n"
         "-Column unknown\n"
         "-NEW.TOTAL\n"
         "-At line 5, column 12\n"
         "At line 66 in file /w/log/Sur_metadata.sql\n",
         script, TCodigo::ObjetoInvalido,
         TvnxTextosCausa::ObjetoInvalido(Objeto(TTipo::Trigger, "TR_CLI"), Objeto(TTipo::Columna, "NEW.TOTAL"),
                                         "Column unknown NEW.TOTAL")},
        {"an older isql points at the line before the statement",
         "Statement failed, SQLSTATE = 2F000\n"
         "Input parameter mismatch for procedure P_BASE\n"
         "After line 54 in file /w/log/Sur_metadata.sql\n",
         script, TCodigo::ObjetoInvalido,
         TvnxTextosCausa::ObjetoInvalido(Objeto(TTipo::Procedimiento, "P_USER"), Objeto(TTipo::Procedimiento, "P_BASE"),
                                         "Input parameter mismatch for procedure P_BASE")},
        {"neither the output nor a script names the invalid object",
         "gbak: ERROR:    Input parameter mismatch for procedure P_BASE\n", QString(), TCodigo::ObjetoInvalido,
         TvnxTextosCausa::ObjetoInvalido(QString(), Objeto(TTipo::Procedimiento, "P_BASE"),
                                         "Input parameter mismatch for procedure P_BASE")},
        {"3.0 backup of a very wide table",
         "gbak: ERROR:message length error (encountered 32, expected 65568)\n"
         "gbak:Exiting before completion due to errors\n",
         QString(), TCodigo::TablaAncha, TvnxTextosCausa::TablaAncha(QString())},
        {"3.0 verbose backup names the table",
         "gbak:writing data for table CLI\ngbak:   20 records written\ngbak:writing data for table ANCHA\n"
         "gbak: ERROR:message length error (encountered 32, expected 65568)\n",
         QString(), TCodigo::TablaAncha, TvnxTextosCausa::TablaAncha("ANCHA")},
        {"3.0 backup the server may not read (POSIX)",
         "gbak: ERROR:I/O error during \"open\" operation for file \"/d/Sur.fdb\"\n"
         "gbak: ERROR:    Error while trying to open file\n"
         "gbak: ERROR:    Permission denied\n"
         "gbak:Exiting before completion due to errors\n",
         QString(), TCodigo::Permisos, TvnxTextosCausa::Permisos("/d/Sur.fdb")},
        {"3.0 backup the server may not read (Spanish Windows)",
         "gbak: ERROR:I/O error during \"CreateFile (open)\" operation for file \"D:\\DATOS\\SUR.FDB\"\n"
         "gbak: ERROR:    Error while trying to open file\n"
         "gbak: ERROR:    Acceso denegado.\n",
         QString(), TCodigo::Permisos, TvnxTextosCausa::Permisos("D:\\DATOS\\SUR.FDB")},
        {"a file another process holds (Windows)",
         "gbak: ERROR:I/O error during \"CreateFile (open)\" operation for file \"D:\\DATOS\\SUR.FDB\"\n"
         "gbak: ERROR:    Error while trying to open file\n"
         "gbak: ERROR:    The process cannot access the file because it is being used by another process.\n",
         QString(), TCodigo::ArchivoEnUso, TvnxTextosCausa::ArchivoEnUso("D:\\DATOS\\SUR.FDB")},
        {"a file another process holds (POSIX lock)",
         "gbak: ERROR:I/O error during \"lock\" operation for file \"/d/Sur.fdb\"\n"
         "gbak: ERROR:    Error while trying to open file\n"
         "gbak: ERROR:    Resource temporarily unavailable\n",
         QString(), TCodigo::ArchivoEnUso, TvnxTextosCausa::ArchivoEnUso("/d/Sur.fdb")},
        {"5.0 restore onto a full disk",
         "gbak: ERROR:I/O error during \"write\" operation for file \"/d/TrabajoConversion/Sur.fdb\"\n"
         "gbak: ERROR:    Error while trying to write to file\n"
         "gbak: ERROR:    No space left on device\n"
         "gbak:Exiting before completion due to errors\n",
         QString(), TCodigo::DiscoLleno, TvnxTextosCausa::DiscoLleno("/d/TrabajoConversion/Sur.fdb")},
        {"3.0 backup of a file that went away",
         "gbak: ERROR:I/O error during \"open\" operation for file \"/d/Sur.fdb\"\n"
         "gbak: ERROR:    Error while trying to open file\n"
         "gbak: ERROR:    No such file or directory\n"
         "gbak:Exiting before completion due to errors\n",
         QString(), TCodigo::NoExiste, TvnxTextosCausa::NoExiste("/d/Sur.fdb")},
        {"3.0 backup of a database shut down meanwhile", "gbak: ERROR:database /d/Sur.fdb shutdown\n", QString(),
         TCodigo::Apagada, TvnxTextosCausa::Apagada("/d/Sur.fdb")},
        {"an unknown gbak error keeps its first error line",
         "gbak: ERROR:cannot open backup file /d/Respaldos/Sur_MIGRACION.fbk\n"
         "gbak: ERROR:    Exiting before completion due to errors\n"
         "gbak:Exiting before completion due to errors\n",
         QString(), TCodigo::Desconocida,
         TvnxTextosCausa::PrimerError("gbak: ERROR:cannot open backup file /d/Respaldos/Sur_MIGRACION.fbk")},
        {"an unknown isql error keeps the message after Statement failed",
         "Use CONNECT or CREATE DATABASE to specify a database\n"
         "Statement failed, SQLSTATE = 28000\nYour user name and password are not defined.\n",
         QString(), TCodigo::Desconocida,
         TvnxTextosCausa::PrimerError("Your user name and password are not defined.")},
        {"no output at all", "\n  \n", QString(), TCodigo::Ninguna, QString()},
    };
    // Each output goes to Leer whole, as the tool printed it, with the case's script; in the first
    // case the index is named on the line before the errors about STRLEN.
    for (const auto& c : casos) {
        const TvnxCausaFallo causa = TvnxCausaFallo::Leer(QString::fromUtf8(c.salida), c.script);
        // The code is checked before the text; EXPECT does not stop the loop, so both checks run
        // for every case.
        EXPECT_EQ(causa.Codigo, c.codigo) << c.caso;
        // Compared as std::string so a mismatch prints as readable text next to the case name.
        EXPECT_EQ(causa.Linea.toStdString(), c.linea.toStdString()) << c.caso;
    }
}

// The report's reason is the cause when it is known, else the step's fixed
// text (the first line of its message) with the tool's first error.
TEST(CausaFallo, ReasonIsTheCauseOrTheFixedTextWithTheToolsFirstError)
{
    // The step's fixed text, meant as the first line of its message; nothing after that line may
    // reach the reason.
    const QString fijo = QStringLiteral("Ocurrió un error al restaurar el respaldo. Consulte el archivo 'x.txt'.");
    // The break is \n followed by \r, so the expected reason ends at the \n and the \r goes with
    // the discarded second line.
    const QString mensaje = fijo + QStringLiteral("\n\rotra línea");
    // A known cause with its own text replaces the step's message entirely.
    EXPECT_EQ(TvnxCausaFallo(TCodigo::Udf, QStringLiteral("Causa: U.")).Motivo(mensaje), QStringLiteral("Causa: U."));
    const TvnxCausaFallo desconocida(TCodigo::Desconocida, TvnxTextosCausa::PrimerError(QStringLiteral("E")));
    // An unknown cause keeps the fixed text and adds the tool's first error after one space.
    EXPECT_EQ(desconocida.Motivo(mensaje), fijo + QLatin1Char(' ') + desconocida.Linea);
    // A default-constructed cause carries no text, so only the fixed text remains.
    EXPECT_EQ(TvnxCausaFallo().Motivo(mensaje), fijo);
    // A refusal of a check that carries only its code keeps its own words.
    EXPECT_EQ(TvnxCausaFallo(TCodigo::Apagada).Motivo(mensaje), fijo);
}

// The codes a script over the JSON report groups by.
TEST(CausaFallo, EachCodeHasItsKey)
{
    // Ninguna and Desconocida share the key desconocida, so a script grouping by key cannot tell
    // them apart; every other code in the table has its own distinct lower-case key.
    const std::pair<TCodigo, const char*> casos[] = {
        {TCodigo::Ninguna, "desconocida"},
        {TCodigo::Desconocida, "desconocida"},
        {TCodigo::Udf, "udf"},
        {TCodigo::ObjetoInvalido, "objeto_invalido"},
        {TCodigo::TablaAncha, "tabla_ancha"},
        {TCodigo::Permisos, "permisos"},
        {TCodigo::ArchivoEnUso, "archivo_en_uso"},
        {TCodigo::DiscoLleno, "disco_lleno"},
        {TCodigo::NoExiste, "no_existe"},
        {TCodigo::Apagada, "apagada"},
        {TCodigo::BloqueoNbackup, "bloqueo_nbackup"},
        {TCodigo::UsuariosConectados, "usuarios_conectados"},
        {TCodigo::Danada, "danada"},
        {TCodigo::DatosDistintos, "datos_distintos"},
        {TCodigo::EspacioInsuficiente, "espacio_insuficiente"},
        {TCodigo::ArchivoNoConvertible, "archivo_no_convertible"},
        {TCodigo::Cancelada, "cancelada"},
    };
    // Clave returns a QString; converting it compares against the C string as text and prints both
    // on a mismatch.
    for (const auto& [codigo, clave] : casos)
        EXPECT_EQ(TvnxCausaFallo::Clave(codigo).toStdString(), clave);
}
