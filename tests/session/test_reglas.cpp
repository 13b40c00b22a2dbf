/*
 * Checks the rules the session uses: which SQL texts count as a SELECT, which generator procedure
 * each id name maps to, and how Firebird error numbers become session error codes and user
 * messages. Each test walks a table of cases and traces each input with SCOPED_TRACE, so a failing
 * row names itself. The attach-error table runs twice per row, once for Conectar and once for
 * ValidarUsuario, because the two operations translate some numbers differently.
 */
#include "TraduccionErrores.h"
#include "ReglasSentencias.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SesionErrores;

// The cases show the rule. Leading whitespace and control characters such as QChar(1) are skipped,
// case is ignored, and only the first six characters must spell SELECT. A leading comment, a
// parenthesis or a WITH clause therefore makes the text not a SELECT.
TEST(SesionReglas, SelectDetection)
{
    // Empty and all-blank texts are expected to be false, like the five-character SELEC.
    const std::vector<std::pair<QString, bool>> casos = {
        {"SELECT * FROM T", true},
        {"select 1 from rdb$database", true},
        {"  \t\r\n SeLeCt x FROM T", true},
        {QString(QChar(1)) + "SELECT", true},
        {"SELECT", true},
        {"SELECTED", true},      // only six characters are compared
        {"SELEC", false},
        {"", false},
        {"   ", false},
        {"WITH C AS (SELECT 1 FROM RDB$DATABASE) SELECT * FROM C", false},
        {"-- listado\nSELECT 1 FROM RDB$DATABASE", false},
        {"/* c */ SELECT 1 FROM RDB$DATABASE", false},
        {"(SELECT 1 FROM RDB$DATABASE)", false},
        {"INSERT INTO T VALUES (1)", false},
        {"UPDATE T SET SELECT_ = 1", false},
        {"EXECUTE PROCEDURE P", false},
    };
    for (const auto& [sql, esSelect] : casos) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(SesionReglas::EsSentenciaSelect(sql), esSelect);
    }
}

// The match is exact against a fixed set of names, so lowercase, a trailing space, an empty name
// or an unknown name all give an empty string. The pairs are irregular: ID_REPORTES maps to a GET_
// procedure, and ID_FOLIO_TEMP maps to a name without an _ID suffix. A procedure name therefore
// cannot be built from the id name by a pattern.
TEST(SesionReglas, GenIdProcedureNames)
{
    const std::vector<std::pair<QString, QString>> casos = {
        {"ID_CAPAS_COSTOS", "GEN_CAPA_COSTO_ID"},
        {"ID_CATALOGOS", "GEN_CATALOGO_ID"},
        {"ID_DOCTOS", "GEN_DOCTO_ID"},
        {"ID_FOLIO_TEMP", "GEN_FOLIO_TEMP"},
        {"ID_REPORTES", "GET_REPORTE_ID"},
        {"id_doctos", ""},
        {"ID_DOCTOS ", ""},
        {"", ""},
        {"ID_OTRO", ""},
    };
    for (const auto& [nombre, procedimiento] : casos) {
        SCOPED_TRACE(nombre.toStdString());
        EXPECT_EQ(SesionReglas::ProcedimientoGenId(nombre), procedimiento);
    }
}

namespace {

// Only DatabasePath and NombreBD are set. The folder is fixed so that the io_error message below
// can quote it verbatim.
TvnxParametrosDeSesion parametros(const QString& nombreBD)
{
    TvnxParametrosDeSesion p;
    p.DatabasePath = QStringLiteral("servidor:C:\\Datos\\");
    p.NombreBD = nombreBD;
    return p;
}

// %1 receives the connection name. The tests also pass it empty, which leaves two adjacent quotes
// in the text.
const QString kUsuarioInvalido =
    QStringLiteral("El nombre de usuario o la contraseña son inválidos para el Servidor de la conexión '%1'.\r\n"
                   "Escriba los datos correctamente o consulte al Administrador del sistema.");
const QString kSinContacto = QStringLiteral(
    "No se puede hacer contacto con el Servidor de la conexión '%1'.\r\n"
    "La computadora está apagada, no es un recurso compartido, el protocolo de comunicación es inadecuado, "
    "el Servidor de datos no está instalado o los datos de la conexión están incorrectos.");
// Here %1 is the database name, not the connection name.
const QString kEmpresaODS = QStringLiteral(
    "La base de datos de la empresa %1 no es\r\ncompatible con el servidor Firebird 5.0.\r\n"
    "Es necesario convertirla a la nueva versión vía un respaldo\r\ny una restauración en la administración del sistema.");
// Expected when NombreBD is config in either case shown. A longer name such as configuracion gets
// kEmpresaODS instead.
const QString kConfigODS = QStringLiteral(
    "La base de datos de la Configuración del sistema no es\r\ncompatible con el servidor Firebird 5.0.\r\n"
    "Es necesario convertirla a la nueva versión vía un respaldo\r\ny una restauración en la administración del sistema.");
// Expected for NombreBD MetaDatos. It takes no argument.
const QString kMetadatosODS = QStringLiteral(
    "La versión de este programa no la reconoce el servidor Velantix.\r\nInstale el nuevo METADATOS.");

// One row of the attach-error table: the Firebird error number, the database and connection names,
// and the codes expected from each operation.
struct CasoConexion {
    qint64 numero;
    QString nombreBD;
    QString conexion;
    int codigoConectar;
    // Zero where ValidarUsuario does not translate the number. login_error is the one row where
    // this differs from the Conectar code.
    int codigoValidar;
    QString mensaje;   // the same for both operations unless the code differs
};

} // namespace

// Numbers outside the attach set (deadlock, no_dup, zero) keep code 0 and the driver's own text.
// io_error quotes the file name with .fdb appended, plus the folder exactly as DatabasePath holds
// it.
TEST(SesionErrores, AttachErrorTable)
{
    const QString driver = QStringLiteral("driver text");
    const std::vector<CasoConexion> casos = {
        {IscError::io_error, "Empresa1", "Oficina", 2, 2,
         "No se puede accesar la base de datos 'Empresa1.fdb' de la carpeta 'servidor:C:\\Datos\\'.\r\n"
         "Consulte al Administrador del Sistema."},
        {IscError::unavailable, "Empresa1", "Oficina", 4, 4, kSinContacto.arg("Oficina")},
        {IscError::network_error, "Empresa1", "", 4, 4, kSinContacto.arg("")},
        {IscError::login, "Empresa1", "Oficina", 3, 3, kUsuarioInvalido.arg("Oficina")},
        {IscError::login, "Empresa1", "", 3, 3, kUsuarioInvalido.arg("")},
        {IscError::login_error, "Empresa1", "Oficina", 3, 0, kUsuarioInvalido.arg("Oficina")},
        {IscError::wrong_ods, "config", "Oficina", 12, 12, kConfigODS},
        {IscError::wrong_ods, "Config", "Oficina", 12, 12, kConfigODS},
        {IscError::wrong_ods, "MetaDatos", "Oficina", 12, 12, kMetadatosODS},
        {IscError::wrong_ods, "Empresa1", "Oficina", 12, 12, kEmpresaODS.arg("Empresa1")},
        {IscError::wrong_ods, "configuracion", "Oficina", 12, 12, kEmpresaODS.arg("configuracion")},
        {IscError::deadlock, "Empresa1", "Oficina", 0, 0, driver},
        {IscError::no_dup, "Empresa1", "Oficina", 0, 0, driver},
        {0, "Empresa1", "Oficina", 0, 0, driver},
    };
    for (const CasoConexion& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.numero).arg(c.nombreBD).toStdString());
        // Each call gets fresh parameters. Clase is always the Firebird session class, and
        // Referencia stays empty for attach errors.
        const auto conectar = ErrorAlConectar(c.numero, driver, parametros(c.nombreBD), c.conexion, Adjunto::Conectar);
        EXPECT_EQ(conectar.CodigoError(), c.codigoConectar);
        EXPECT_EQ(conectar.Message(), c.mensaje);
        EXPECT_EQ(conectar.Clase(), QStringLiteral("TvnxSesionBDFirebird"));
        EXPECT_EQ(conectar.Operacion(), QStringLiteral("Conectar"));
        EXPECT_TRUE(conectar.Referencia().isEmpty());

        // ValidarUsuario also reports Operacion Conectar.
        const auto validar = ErrorAlConectar(c.numero, driver, parametros(c.nombreBD), c.conexion, Adjunto::ValidarUsuario);
        EXPECT_EQ(validar.CodigoError(), c.codigoValidar);
        // When the ValidarUsuario code differs from the Conectar code (login_error gives 0), the
        // message falls back to the driver text.
        EXPECT_EQ(validar.Message(), c.codigoValidar == c.codigoConectar ? c.mensaje : driver);
        EXPECT_EQ(validar.Operacion(), QStringLiteral("Conectar"));
    }
}

// Already attached is code 1. Unlike the io_error text, the message names the file but not the
// folder.
TEST(SesionErrores, AlreadyConnected)
{
    const auto e = ErrorYaConectada(parametros("Empresa1"));
    EXPECT_EQ(e.CodigoError(), 1);
    EXPECT_EQ(e.Message(), QStringLiteral("La base de datos 'Empresa1.fdb' ya se encuentra abierta.\r\n"
                                          "Consulte al Administrador del Sistema."));
    EXPECT_EQ(e.Operacion(), QStringLiteral("Conectar"));
}

// The statement mapping groups numbers as follows: lock and update conflicts give 7, duplicate
// keys 6, a lost server 4, a foreign key 5 and a user exception 8. Attach-only numbers such as
// io_error, login and wrong_ods fall to 0 here.
TEST(SesionErrores, StatementErrorCodes)
{
    const std::vector<std::pair<qint64, int>> casos = {
        {IscError::deadlock, 7},     {IscError::lock_conflict, 7}, {IscError::update_conflict, 7},
        {IscError::lock_timeout, 7}, {IscError::no_dup, 6},        {IscError::unique_key_violation, 6},
        {IscError::unavailable, 4},  {IscError::network_error, 4}, {IscError::foreign_key, 5},
        {IscError::except, 8},       {IscError::io_error, 0},      {IscError::login, 0},
        {IscError::wrong_ods, 0},    {335544569 /* dsql_error */, 0},
    };
    for (const auto& [numero, codigo] : casos) {
        SCOPED_TRACE(numero);
        EXPECT_EQ(CodigoErrorSentencia(numero), codigo);
    }
}

// True for the conflict and duplicate-key numbers, where another holder has the key row. Taking a
// semaphore is retried only for these; any other failure is reported at once.
TEST(SesionErrores, SemaphoreRetriesOnlyWhileTheKeyIsHeld)
{
    for (qint64 n : {IscError::deadlock, IscError::lock_conflict, IscError::update_conflict, IscError::lock_timeout,
                     IscError::no_dup, IscError::unique_key_violation})
        EXPECT_TRUE(EsSemaforoOcupado(n)) << n;
    for (qint64 n : {IscError::foreign_key, IscError::except, IscError::network_error, qint64(335544569)})
        EXPECT_FALSE(EsSemaforoOcupado(n)) << n;
}
