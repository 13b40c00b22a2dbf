// The session against the local Firebird 3.0 test server: every test works
// on databases of its own in its own temporary folder.
#include "BaseDePrueba.h"
#include "IndicacionOcupado.h"
#include "IndicacionContada.h"
#include "Excepciones.h"
#include "SesionBDFirebird.h"

#include "DADatabase.h"
#include "DATransaction.h"
#include "MemTable.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Schema built in every SetUp. It holds the role the session attaches with, the SEMAFOROS key
// table, a table with one column per parameter type, a foreign key, a user exception, and
// procedures with predictable outputs. GEN_REPORTE_ID returns -1 so that a wrong mapping shows.
// GEN_DOCTO_ID inserts row 77 to reveal which transaction it ran in. SET TERM lets procedure
// bodies contain semicolons.
const char* const kEsquema = R"SQL(
CREATE ROLE BXBTPCJ_JRVFRNTC;
CREATE TABLE SEMAFOROS (CLAVE_SEMAF VARCHAR(60) NOT NULL PRIMARY KEY, USUARIO VARCHAR(31));
CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), ACTIVO CHAR(1), ALTA DATE,
  MOMENTO TIMESTAMP, SALDO DOUBLE PRECISION, FOTO BLOB SUB_TYPE 0, ID_PADRE INTEGER);
CREATE TABLE PEDIDOS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE_ID INTEGER NOT NULL REFERENCES CLIENTES (ID));
CREATE EXCEPTION EX_PRUEBA 'Falla de prueba';
CREATE SEQUENCE G_REPORTES;
SET TERM ^ ;
CREATE PROCEDURE GET_REPORTE_ID RETURNS (ID INTEGER) AS BEGIN ID = 1000 + GEN_ID(G_REPORTES, 1); END^
CREATE PROCEDURE GEN_REPORTE_ID RETURNS (ID INTEGER) AS BEGIN ID = -1; END^
CREATE PROCEDURE GEN_DOCTO_ID RETURNS (ID INTEGER) AS BEGIN INSERT INTO CLIENTES (ID) VALUES (77); ID = 5; END^
CREATE PROCEDURE FECHA_SERVIDOR RETURNS (FECHA DATE, HORA TIME)
AS BEGIN FECHA = DATE '2024-02-29'; HORA = TIME '13:45:30'; END^
CREATE PROCEDURE CALCULAR (A INTEGER, B DOUBLE PRECISION, TEXTO VARCHAR(20), BANDERA CHAR(1), DIA DATE, MOMENTO TIMESTAMP)
  RETURNS (SUMA DOUBLE PRECISION, DOBLE INTEGER, ECO VARCHAR(30), NEGADA CHAR(1), MINUSCULA CHAR(1),
           DIA_SIGUIENTE DATE, MOMENTO_MAS_HORA TIMESTAMP, ES_NULO CHAR(1))
AS BEGIN
  SUMA = A + B; DOBLE = A * 2; ECO = '<' || TEXTO || '>';
  NEGADA = IIF(BANDERA = 'S', 'N', 'S'); MINUSCULA = 's';
  DIA_SIGUIENTE = DIA + 1; MOMENTO_MAS_HORA = DATEADD(1 HOUR TO MOMENTO);
  ES_NULO = IIF(TEXTO IS NULL, 'S', 'N');
END^
CREATE PROCEDURE FALLAR AS BEGIN EXCEPTION EX_PRUEBA; END^
SET TERM ; ^
)SQL";

// Database that SetUp creates and nuevaSesion attaches to by default.
const QString kEmpresa = QStringLiteral("Empresa1");

// A QCoreApplication whose command line the session reads while it names
// the connection in its messages.
class LineaDeComando {
public:
    // QCoreApplication keeps a reference to argc and the argv pointers for its whole life, so the
    // strings, the pointer array and the count are members. The pointers are taken only after
    // FArgumentos is filled, because growing that vector would move the strings' storage.
    explicit LineaDeComando(std::vector<std::string> argumentos) : FArgumentos(std::move(argumentos))
    {
        for (std::string& a : FArgumentos)
            FPunteros.push_back(a.data());
        // argv ends with a null pointer, which FArgc does not count.
        FPunteros.push_back(nullptr);
        FArgc = static_cast<int>(FArgumentos.size());
        FApp = std::make_unique<QCoreApplication>(FArgc, FPunteros.data());
    }

private:
    std::vector<std::string> FArgumentos;
    std::vector<char*> FPunteros;
    int FArgc = 0;
    // Declared last, so it is destroyed before the strings, pointers and count it refers to.
    std::unique_ptr<QCoreApplication> FApp;
};

// Two unrelated classes, so the owner of the main transaction can be told apart by class.
struct VentanaA {
    virtual ~VentanaA() = default;
};
struct VentanaB {
    virtual ~VentanaB() = default;
};

// Runs `accion` and returns the session error it raised (fails the test otherwise).
TvnxExceptionBaseDatos errorDe(const std::function<void()>& accion)
{
    try {
        accion();
    } catch (const TvnxExceptionBaseDatos& e) {
        return e;
    }
    // Reached only when accion returned normally. Exceptions of other types propagate out of
    // errorDe.
    ADD_FAILURE() << "no TvnxExceptionBaseDatos was raised";
    // Code -1 lets the caller's later checks run and fail visibly after the recorded failure.
    return TvnxExceptionBaseDatos(QString(), -1, QString());
}

class SesionFirebird : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The role is granted to the test user so that the session's attach with that role
        // succeeds.
        base.crear(kEmpresa, QString::fromUtf8(kEsquema) + QStringLiteral("GRANT BXBTPCJ_JRVFRNTC TO ") +
                                 QString::fromStdString(testenv::fbUser()) + QStringLiteral(";\n"));
    }

    // A null password means use the configured test password. An empty but non-null string is sent
    // as given.
    std::unique_ptr<TvnxSesionBDFirebird> nuevaSesion(const QString& nombreBD = kEmpresa,
                                                      const QString& password = QString())
    {
        auto s = std::make_unique<TvnxSesionBDFirebird>();
        s->Nombre = QStringLiteral("Prueba");
        s->ParametrosDeSesion().Usuario = QString::fromStdString(testenv::fbUser());
        s->ParametrosDeSesion().Password =
            password.isNull() ? QString::fromStdString(testenv::fbPassword()) : password;
        s->ParametrosDeSesion().DatabasePath = base.databasePath();
        s->ParametrosDeSesion().NombreBD = nombreBD;
        return s;
    }

    // Conectar throws on failure, which fails the calling test.
    std::unique_ptr<TvnxSesionBDFirebird> conectada()
    {
        auto s = nuevaSesion();
        s->Conectar();
        return s;
    }

    // Reads one integer through a fresh attachment, so only committed work shows.
    int contarDesdeFuera(const QString& sql)
    {
        // The helper session is dropped on return, so its attachment does not linger into later
        // counts.
        auto s = conectada();
        TvnxMemTable tabla;
        s->SetQuery(sql);
        s->EjecutarQuery(&tabla);
        // Reads the first column of the current row of the result.
        return tabla.Fields(0)->AsInteger();
    }

    BaseDePrueba base;
};

} // namespace

// ---- Attachment ------------------------------------------------------------

TEST_F(SesionFirebird, ConnectsAndDisconnects)
{
    auto s = nuevaSesion();
    EXPECT_FALSE(s->SesionConectada());
    s->Conectar();
    EXPECT_TRUE(s->SesionConectada());
    // The attach sends user, password and the fixed role as parameter lines, with ISO8859_1 as the
    // charset. The MON$ query below confirms the server applied both to this very attachment.
    EXPECT_EQ(s->GetDatabase().DBParams(),
              (QStringList{"user_name=" + s->ParametrosDeSesion().Usuario,
                           "password=" + s->ParametrosDeSesion().Password, "sql_role_name=BXBTPCJ_JRVFRNTC"}));
    EXPECT_EQ(s->GetDatabase().Options().Charset, QStringLiteral("ISO8859_1"));

    TvnxMemTable tabla;
    s->SetQuery(QStringLiteral("SELECT CURRENT_ROLE, C.RDB$CHARACTER_SET_NAME FROM MON$ATTACHMENTS A "
                               "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                               "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    s->EjecutarQuery(&tabla);
    // trimmed() removes the blank padding the returned values may carry.
    EXPECT_EQ(tabla.Fields(0)->AsString().trimmed(), QStringLiteral("BXBTPCJ_JRVFRNTC"));
    EXPECT_EQ(tabla.Fields(1)->AsString().trimmed(), QStringLiteral("ISO8859_1"));

    s->Desconectar();
    EXPECT_FALSE(s->SesionConectada());
    s->Desconectar();   // nothing attached: nothing happens
    EXPECT_FALSE(s->SesionConectada());
}

TEST_F(SesionFirebird, ConnectingTwiceIsRefusedAndKeepsTheAttachment)
{
    // The session is already attached.
    auto s = conectada();
    // The second Conectar throws code 1.
    const auto e = errorDe([&] { s->Conectar(); });
    EXPECT_EQ(e.CodigoError(), 1);
    EXPECT_EQ(e.Message(), QStringLiteral("La base de datos 'Empresa1.fdb' ya se encuentra abierta.\r\n"
                                          "Consulte al Administrador del Sistema."));
    EXPECT_EQ(e.Clase(), QStringLiteral("TvnxSesionBDFirebird"));
    EXPECT_EQ(e.Operacion(), QStringLiteral("Conectar"));
    EXPECT_TRUE(s->SesionConectada());
    // The first attachment still works: an update on the empty table runs and affects no rows.
    s->SetQuery(QStringLiteral("UPDATE CLIENTES SET NOMBRE = NULL"));
    s->EjecutarQuery();
    EXPECT_EQ(s->RowsAffected(), 0);
}

TEST_F(SesionFirebird, MissingFile)
{
    auto s = nuevaSesion(QStringLiteral("NoExiste"));
    const auto e = errorDe([&] { s->Conectar(); });
    // A missing file is code 2, and the message quotes the folder exactly as DatabasePath holds
    // it.
    EXPECT_EQ(e.CodigoError(), 2);
    EXPECT_EQ(e.Message(), QStringLiteral("No se puede accesar la base de datos 'NoExiste.fdb' de la carpeta '") +
                               base.databasePath() + QStringLiteral("'.\r\nConsulte al Administrador del Sistema."));
    EXPECT_FALSE(s->SesionConectada());
}

namespace {
// Builds the expected bad-login and no-contact messages. An empty connection name leaves two
// adjacent quotes.
QString usuarioInvalido(const QString& conexion)
{
    return QStringLiteral("El nombre de usuario o la contraseña son inválidos para el Servidor de la conexión '") +
           conexion + QStringLiteral("'.\r\nEscriba los datos correctamente o consulte al Administrador del sistema.");
}
QString sinContacto(const QString& conexion)
{
    return QStringLiteral("No se puede hacer contacto con el Servidor de la conexión '") + conexion +
           QStringLiteral("'.\r\nLa computadora está apagada, no es un recurso compartido, el protocolo de "
                          "comunicación es inadecuado, el Servidor de datos no está instalado o los datos de la "
                          "conexión están incorrectos.");
}
} // namespace

// A failed attach leaves the session reusable: after fixing the password, Conectar succeeds.
TEST_F(SesionFirebird, WrongPasswordThenCorrected)
{
    auto s = nuevaSesion(kEmpresa, QStringLiteral("no-es-la-clave"));
    auto e = errorDe([&] { s->Conectar(); });
    EXPECT_EQ(e.CodigoError(), 3);
    EXPECT_EQ(e.Message(), usuarioInvalido(QString()));   // no command line: two adjacent quotes
    EXPECT_FALSE(s->SesionConectada());

    s->ParametrosDeSesion().Password = QString::fromStdString(testenv::fbPassword());
    s->Conectar();
    EXPECT_TRUE(s->SesionConectada());
}

// The connection name in messages is taken from the command line, here its last argument. With
// only the program name, the name is empty.
TEST_F(SesionFirebird, MessagesNameTheConnectionOfTheCommandLine)
{
    {
        // Each block builds its own QCoreApplication and destroys it at the closing brace, since
        // Qt allows one instance at a time.
        LineaDeComando linea({"prog", "/datos/", "3", "SYSDBA", "x", "Oficina Norte"});
        auto s = nuevaSesion(kEmpresa, QStringLiteral("no-es-la-clave"));
        EXPECT_EQ(errorDe([&] { s->Conectar(); }).Message(), usuarioInvalido(QStringLiteral("Oficina Norte")));
    }
    {
        // A malformed company id elsewhere on the command line does not hide the attach error.
        LineaDeComando linea({"prog", "/datos/", "abc", "SYSDBA", "x", "Oficina"});
        auto s = nuevaSesion(kEmpresa, QStringLiteral("no-es-la-clave"));
        const auto e = errorDe([&] { s->Conectar(); });
        EXPECT_EQ(e.CodigoError(), 3);
        EXPECT_EQ(e.Message(), usuarioInvalido(QStringLiteral("Oficina")));
    }
    {
        LineaDeComando linea({"prog"});
        auto s = nuevaSesion();
        // The folder is kept and only the server part is replaced by
        // BaseDePrueba::servidorCaido(), so no server can be reached.
        s->ParametrosDeSesion().DatabasePath = BaseDePrueba::servidorCaido() + base.carpeta();
        EXPECT_EQ(errorDe([&] { s->Conectar(); }).Message(), sinContacto(QString()));
    }
}

TEST_F(SesionFirebird, ServerDown)
{
    auto s = nuevaSesion();
    s->ParametrosDeSesion().DatabasePath = BaseDePrueba::servidorCaido() + base.carpeta();
    const auto e = errorDe([&] { s->Conectar(); });
    // An unreachable server is code 4, reported under Operacion Conectar.
    EXPECT_EQ(e.CodigoError(), 4);
    EXPECT_EQ(e.Message(), sinContacto(QString()));
    EXPECT_EQ(e.Operacion(), QStringLiteral("Conectar"));
    EXPECT_FALSE(s->SesionConectada());
}

TEST_F(SesionFirebird, UnsupportedOnDiskStructure)
{
    const QString nuevaVersion = QStringLiteral(
        "\r\ncompatible con el servidor Firebird 5.0.\r\n"
        "Es necesario convertirla a la nueva versión vía un respaldo\r\ny una restauración en la administración del "
        "sistema.");
    // Each name gets its own message: the configuration database, the metadata database, or a
    // company database named in the text.
    const std::vector<std::pair<QString, QString>> casos = {
        {"config", "La base de datos de la Configuración del sistema no es" + nuevaVersion},
        {"MetaDatos", "La versión de este programa no la reconoce el servidor Velantix.\r\nInstale el nuevo METADATOS."},
        {"Sucursal2", "La base de datos de la empresa Sucursal2 no es" + nuevaVersion},
    };
    for (const auto& [nombre, mensaje] : casos) {
        SCOPED_TRACE(nombre.toStdString());
        base.crear(nombre);
        // Marked with an on-disk structure the server rejects, so the attach fails with wrong_ods,
        // code 12.
        base.marcarODS13(nombre);
        auto s = nuevaSesion(nombre);
        const auto e = errorDe([&] { s->Conectar(); });
        EXPECT_EQ(e.CodigoError(), 12);
        EXPECT_EQ(e.Message(), mensaje);
        EXPECT_FALSE(s->SesionConectada());
        // ValidarUsuario maps the same error to the same code.
        EXPECT_EQ(errorDe([&] { s->ValidarUsuario(s->ParametrosDeSesion().Usuario, s->ParametrosDeSesion().Password); })
                      .CodigoError(),
                  12);
    }
}

TEST_F(SesionFirebird, ValidatingAUserLeavesTheMainAttachmentAlone)
{
    const QString usuario = QString::fromStdString(testenv::fbUser());
    const QString password = QString::fromStdString(testenv::fbPassword());
    // MON$SYSTEM_FLAG = 0 leaves out the server's own attachments, and this session's attachment
    // is excluded too, so only stray attachments count.
    const QString otrasConexiones = QStringLiteral(
        "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");

    auto sinAdjuntar = nuevaSesion();
    // ValidarUsuario works without a main attachment and leaves SesionConectada false.
    EXPECT_TRUE(sinAdjuntar->ValidarUsuario(usuario, password));
    EXPECT_FALSE(sinAdjuntar->SesionConectada());

    auto s = conectada();
    EXPECT_TRUE(s->ValidarUsuario(usuario, password));
    // A wrong password is code 3 under Operacion Conectar, and the main attachment stays
    // connected.
    const auto e = errorDe([&] { s->ValidarUsuario(usuario, QStringLiteral("no-es-la-clave")); });
    EXPECT_EQ(e.CodigoError(), 3);
    EXPECT_EQ(e.Message(), usuarioInvalido(QString()));
    EXPECT_EQ(e.Operacion(), QStringLiteral("Conectar"));
    EXPECT_TRUE(s->SesionConectada());

    // Neither the good nor the failed check left its attachment behind.
    TvnxMemTable tabla;
    s->SetQuery(otrasConexiones);
    s->EjecutarQuery(&tabla);
    EXPECT_EQ(tabla.Fields(0)->AsInteger(), 0);

    // ValidarUsuario reads NombreBD at call time, so pointing it at a missing file turns the check
    // into code 2.
    s->ParametrosDeSesion().NombreBD = QStringLiteral("NoExiste");
    EXPECT_EQ(errorDe([&] { s->ValidarUsuario(usuario, password); }).CodigoError(), 2);
}

// ---- Statements ------------------------------------------------------------

TEST_F(SesionFirebird, StatementParametersAndSelectIntoATable)
{
    auto s = conectada();
    // The explicit length of 9 keeps the leading NUL byte. The blob must round-trip as raw bytes,
    // 0xFF included.
    QByteArray foto("\x00\x01\xFFimagen", 9);
    QBuffer flujo(&foto);
    flujo.open(QIODevice::ReadOnly);
    flujo.seek(5);   // the whole stream is sent, wherever it stands

    s->SetQuery(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, ACTIVO, ALTA, MOMENTO, SALDO, FOTO, ID_PADRE) "
                               "VALUES (:ID, :NOMBRE, :ACTIVO, :ALTA, :MOMENTO, :SALDO, :FOTO, :ID_PADRE)"));
    s->SetQueryParamAsInteger(QStringLiteral("ID"), 1);
    s->SetQueryParamAsString(QStringLiteral("NOMBRE"), QStringLiteral("Peña"));
    // true is stored as S and false as N in the CHAR(1) column, as the read-back below checks.
    s->SetQueryParamAsBoolean(QStringLiteral("ACTIVO"), true);
    s->SetQueryParamAsDate(QStringLiteral("ALTA"), QDate(2024, 2, 29));
    s->SetQueryParamAsDateTime(QStringLiteral("MOMENTO"), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    s->SetQueryParamAsDouble(QStringLiteral("SALDO"), 1234.5);
    s->SetQueryParamAsStream(QStringLiteral("FOTO"), flujo);
    // Id 0 becomes NULL, as the read-back of ID_PADRE shows.
    s->SetQueryParamAsId(QStringLiteral("ID_PADRE"), 0);
    s->EjecutarQuery();
    EXPECT_EQ(s->RowsAffected(), 1);

    s->SetQueryParamAsInteger(QStringLiteral("ID"), 2);   // same statement, new values
    // A QVariant holding a string binds like a plain string parameter.
    s->SetQueryParamAsVariant(QStringLiteral("NOMBRE"), QVariant(QStringLiteral("Ruiz")));
    s->SetQueryParamAsBoolean(QStringLiteral("ACTIVO"), false);
    s->SetQueryParamToNull(QStringLiteral("ALTA"));
    s->SetQueryParamToNull(QStringLiteral("FOTO"));
    s->SetQueryParamAsId(QStringLiteral("ID_PADRE"), 7);
    s->EjecutarQuery();

    s->SetQuery(QStringLiteral("update CLIENTES set SALDO = SALDO + 1"));
    s->EjecutarQuery();
    EXPECT_EQ(s->RowsAffected(), 2);

    // Leading blanks and lowercase still make this a SELECT, so a table must be given.
    s->SetQuery(QStringLiteral("  select ID, NOMBRE, ACTIVO, ALTA, MOMENTO, SALDO, FOTO, ID_PADRE FROM CLIENTES "
                               "WHERE ID >= :DESDE ORDER BY ID"));
    s->SetQueryParamAsInteger(QStringLiteral("DESDE"), 1);
    TvnxMemTable tabla;
    s->EjecutarQuery(&tabla);
    s->Desconectar();   // the table keeps its rows without the attachment

    ASSERT_EQ(tabla.RecordCount(), 2);
    ASSERT_EQ(tabla.FieldCount(), 8);
    tabla.First();
    EXPECT_EQ(tabla.FieldByName("NOMBRE")->AsString(), QStringLiteral("Peña"));
    EXPECT_EQ(tabla.FieldByName("ACTIVO")->AsString(), QStringLiteral("S"));
    EXPECT_EQ(tabla.FieldByName("ALTA")->AsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(tabla.FieldByName("MOMENTO")->AsDateTime(), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    // 1234.5 plus the 1 the update added.
    EXPECT_DOUBLE_EQ(tabla.FieldByName("SALDO")->AsFloat(), 1235.5);
    EXPECT_EQ(tabla.FieldByName("FOTO")->AsBytes(), foto);
    EXPECT_TRUE(tabla.FieldByName("ID_PADRE")->IsNull());
    tabla.Next();
    EXPECT_EQ(tabla.FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(tabla.FieldByName("NOMBRE")->AsString(), QStringLiteral("Ruiz"));
    EXPECT_EQ(tabla.FieldByName("ACTIVO")->AsString(), QStringLiteral("N"));
    EXPECT_TRUE(tabla.FieldByName("ALTA")->IsNull());
    EXPECT_TRUE(tabla.FieldByName("FOTO")->IsNull());
    EXPECT_EQ(tabla.FieldByName("ID_PADRE")->AsInteger(), 7);
}

// A second SELECT into the same table replaces its columns and rows instead of adding to them.
TEST_F(SesionFirebird, ASelectReplacesWhatTheTableHeld)
{
    auto s = conectada();
    TvnxMemTable tabla;
    s->SetQuery(QStringLiteral("SELECT 1 AS UNO, 2 AS DOS FROM RDB$DATABASE"));
    s->EjecutarQuery(&tabla);
    s->SetQuery(QStringLiteral("SELECT 'x' AS LETRA FROM RDB$DATABASE UNION ALL SELECT 'y' FROM RDB$DATABASE"));
    s->EjecutarQuery(&tabla);
    EXPECT_EQ(tabla.FieldCount(), 1);
    EXPECT_EQ(tabla.RecordCount(), 2);
    EXPECT_EQ(tabla.FindField(QStringLiteral("UNO")), nullptr);
}

// Passing no table for a SELECT, or a table for anything else, throws a plain qm::Exception, not a
// database error. The check runs before the statement is sent.
TEST_F(SesionFirebird, TableContractIsCheckedBeforeAnythingRuns)
{
    IndicacionContada indicacion;
    IndicacionOcupado::Instalar(&indicacion);
    auto s = conectada();

    s->SetQuery(QStringLiteral("SELECT ID FROM CLIENTES"));
    try {
        s->EjecutarQuery();
        ADD_FAILURE() << "no error";
    } catch (const TvnxExceptionBaseDatos&) {
        ADD_FAILURE() << "a contract error is a plain error";
    } catch (const qm::Exception& e) {
        // The message has a fixed format: the method, then the reason.
        EXPECT_EQ(QString::fromStdString(e.message()),
                  QStringLiteral("Método: TvnxSesionBDFirebird.EjecutarQuery, Error: Se intentó ejecutar un query "
                                 "de SELECT sin proporcionar un TClientDataSet"));
    }
    // The rejected call entered the busy scope once and left it as it threw.
    EXPECT_EQ(indicacion.profundidad, 0);
    EXPECT_EQ(indicacion.veces, 1);

    s->SetQuery(QStringLiteral("INSERT INTO CLIENTES (ID) VALUES (1)"));
    TvnxMemTable tabla;
    try {
        s->EjecutarQuery(&tabla);
        ADD_FAILURE() << "no error";
    } catch (const TvnxExceptionBaseDatos&) {
        ADD_FAILURE() << "a contract error is a plain error";
    } catch (const qm::Exception& e) {
        EXPECT_EQ(QString::fromStdString(e.message()),
                  QStringLiteral("Método: TvnxSesionBDFirebird.EjecutarQuery, Error: Se proporcionó un "
                                 "TClientDataSet al intentar ejecutar un query que no es de SELECT"));
    }
    EXPECT_EQ(indicacion.profundidad, 0);
    IndicacionOcupado::Instalar(nullptr);

    s->SetQuery(QStringLiteral("SELECT COUNT(*) FROM CLIENTES"));
    s->EjecutarQuery(&tabla);
    EXPECT_EQ(tabla.Fields(0)->AsInteger(), 0);   // the insert never ran
}

TEST_F(SesionFirebird, StatementAndProcedureErrorsCarryTheirCodes)
{
    IndicacionContada indicacion;
    IndicacionOcupado::Instalar(&indicacion);
    auto s = conectada();
    const VentanaA a;
    const VentanaB b;
    // Row 1 is committed first so that the duplicate insert below hits an existing key. A then
    // starts a new transaction for the failing statements.
    s->StartTransaction(a);
    s->SetQuery(QStringLiteral("INSERT INTO CLIENTES (ID) VALUES (1)"));
    s->EjecutarQuery();
    s->CommitTransaction(a);
    s->StartTransaction(a);

    struct Caso {
        const char* sql;
        int codigo;
        const char* textoDelServidor;
    };
    // An unknown table is not in the statement mapping and gets code 0. The server text still
    // names the table.
    const std::vector<Caso> casos = {
        {"INSERT INTO CLIENTES (ID) VALUES (1)", 6, "violation of PRIMARY or UNIQUE KEY"},
        {"INSERT INTO PEDIDOS (ID, CLIENTE_ID) VALUES (1, 999)", 5, "violation of FOREIGN KEY"},
        {"EXECUTE PROCEDURE FALLAR", 8, "Falla de prueba"},
        {"INSERT INTO NO_EXISTE (ID) VALUES (1)", 0, "NO_EXISTE"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        s->SetQuery(QString::fromUtf8(c.sql));
        const auto e = errorDe([&] { s->EjecutarQuery(); });
        EXPECT_EQ(e.CodigoError(), c.codigo);
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.textoDelServidor))) << e.Message().toStdString();
        EXPECT_EQ(e.Clase(), QStringLiteral("TvnxSesionBDFirebird"));
        EXPECT_EQ(e.Operacion(), QStringLiteral("EjecutarQuery"));
        EXPECT_TRUE(e.Referencia().isEmpty());
    }

    s->SetProc(QStringLiteral("FALLAR"));
    const auto e = errorDe([&] { s->EjecutarProc(); });
    EXPECT_EQ(e.CodigoError(), 8);
    EXPECT_EQ(e.Operacion(), QStringLiteral("EjecutarProc"));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Falla de prueba")));
    EXPECT_EQ(indicacion.profundidad, 0);
    // Six entries: the first insert, the four failing statements and the procedure. Each entered
    // the busy scope once, failures included.
    EXPECT_EQ(indicacion.veces, 6);
    IndicacionOcupado::Instalar(nullptr);

    s->RollbackTransaction(a);

    // A row another attachment holds is a concurrency conflict.
    auto otra = conectada();
    otra->StartTransaction(a);
    otra->SetQuery(QStringLiteral("UPDATE CLIENTES SET NOMBRE = 'otra' WHERE ID = 1"));
    otra->EjecutarQuery();
    // Read committed with record versions and no wait, so the update fails at once on the row otra
    // has changed but not committed, instead of waiting.
    s->SetTransactionType(trntpReadCommittedRV, false);
    // b can own the transaction because the rollback released a's ownership.
    s->StartTransaction(b);
    s->SetQuery(QStringLiteral("UPDATE CLIENTES SET NOMBRE = 'esta' WHERE ID = 1"));
    const auto conflicto = errorDe([&] { s->EjecutarQuery(); });
    // A conflict is code 7, and the server's update-conflict text is kept.
    EXPECT_EQ(conflicto.CodigoError(), 7);
    EXPECT_TRUE(conflicto.Message().contains(QStringLiteral("update conflicts"))) << conflicto.Message().toStdString();
    s->RollbackTransaction(b);
    otra->RollbackTransaction(a);
}

// ---- Procedures --------------------------------------------------------------

TEST_F(SesionFirebird, ProcedureInputsAndOutputs)
{
    IndicacionContada indicacion;
    IndicacionOcupado::Instalar(&indicacion);
    auto s = conectada();
    s->SetProc(QStringLiteral("CALCULAR"));
    s->SetProcParamAsInteger(QStringLiteral("A"), 20);
    s->SetProcParamAsDouble(QStringLiteral("B"), 0.5);
    // A non-ASCII character checks that text survives the ISO8859_1 connection charset.
    s->SetProcParamAsString(QStringLiteral("TEXTO"), QStringLiteral("año"));
    s->SetProcParamAsBoolean(QStringLiteral("BANDERA"), true);
    s->SetProcParamAsDate(QStringLiteral("DIA"), QDate(2024, 2, 28));
    s->SetProcParamAsDateTime(QStringLiteral("MOMENTO"), QDateTime(QDate(2024, 12, 31), QTime(23, 30)));
    s->EjecutarProc();
    EXPECT_EQ(indicacion.veces, 1);
    EXPECT_EQ(indicacion.profundidad, 0);
    IndicacionOcupado::Instalar(nullptr);

    EXPECT_DOUBLE_EQ(s->GetProcParamAsDouble(QStringLiteral("SUMA")), 20.5);
    EXPECT_EQ(s->GetProcParamAsInteger(QStringLiteral("DOBLE")), 40);
    EXPECT_EQ(s->GetProcParamAsString(QStringLiteral("ECO")), QStringLiteral("<año>"));
    // BANDERA true is sent as S, so NEGADA comes back N, which reads as false.
    EXPECT_FALSE(s->GetProcParamAsBoolean(QStringLiteral("NEGADA")));
    EXPECT_FALSE(s->GetProcParamAsBoolean(QStringLiteral("MINUSCULA")));   // only "S" is true
    EXPECT_FALSE(s->GetProcParamAsBoolean(QStringLiteral("ES_NULO")));
    // Dates are read back as a QDateTime at midnight.
    EXPECT_EQ(s->GetProcParamAsDate(QStringLiteral("DIA_SIGUIENTE")), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Adding an hour to 23:30 on December 31 rolls over into the next year.
    EXPECT_EQ(s->GetProcParamAsDateTime(QStringLiteral("MOMENTO_MAS_HORA")),
              QDateTime(QDate(2025, 1, 1), QTime(0, 30)));

    s->SetProcParamAsBoolean(QStringLiteral("BANDERA"), false);
    s->SetProcParamToNull(QStringLiteral("TEXTO"));
    s->EjecutarProc();
    EXPECT_TRUE(s->GetProcParamAsBoolean(QStringLiteral("NEGADA")));
    EXPECT_TRUE(s->GetProcParamAsBoolean(QStringLiteral("ES_NULO")));
    // Concatenating a NULL TEXTO gives NULL, which reads back as a null QString.
    EXPECT_EQ(s->GetProcParamAsString(QStringLiteral("ECO")), QString());
}

TEST_F(SesionFirebird, GenIdDrawsThroughTheNamedProcedure)
{
    auto s = conectada();
    // The id name is mapped through the fixed procedure table, and the procedure adds 1000 to the
    // sequence value.
    EXPECT_EQ(s->GenId(QStringLiteral("ID_REPORTES")), 1001);   // GET_REPORTE_ID, not GEN_REPORTE_ID
    EXPECT_EQ(s->GenId(QStringLiteral("ID_REPORTES")), 1002);
    EXPECT_FALSE(s->TranUnica());

    // Names outside the table, the lowercase form included, throw.
    EXPECT_THROW(s->GenId(QStringLiteral("ID_DESCONOCIDO")), std::exception);
    EXPECT_THROW(s->GenId(QStringLiteral("id_reportes")), std::exception);
    EXPECT_FALSE(s->TranUnica());   // the failed draw left no transaction owned by the session

    // Its own transaction is committed: the procedure's insert is visible from outside.
    EXPECT_EQ(s->GenId(QStringLiteral("ID_DOCTOS")), 5);
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 77")), 1);
}

// Inside a transaction the caller owns, GenId joins it. The procedure's row is not visible from
// outside before the rollback or after it, and ownership stays with a until the rollback.
TEST_F(SesionFirebird, GenIdRunsInsideTheCallersTransaction)
{
    auto s = conectada();
    const VentanaA a;
    s->StartTransaction(a);
    EXPECT_EQ(s->GenId(QStringLiteral("ID_DOCTOS")), 5);
    EXPECT_TRUE(s->TranUnica());
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 77")), 0);
    s->RollbackTransaction(a);
    EXPECT_FALSE(s->TranUnica());
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 77")), 0);
}

TEST_F(SesionFirebird, ServerDateAndTimeAreAddedUp)
{
    auto s = conectada();
    // The procedure returns date and time as two outputs, which the session combines into one
    // QDateTime without taking the main transaction.
    EXPECT_EQ(s->GetFechaHoraServer(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
    EXPECT_FALSE(s->TranUnica());
}

// ---- Main transaction ----------------------------------------------------------

TEST_F(SesionFirebird, OnlyTheOwnerEndsTheTransaction)
{
    auto s = conectada();
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM CLIENTES");
    const VentanaA a1, a2;
    const VentanaB b;

    // a1 owns the transaction. The start, commit and rollback from b below are all ignored, so the
    // insert stays pending.
    s->StartTransaction(a1);
    s->SetQuery(QStringLiteral("INSERT INTO CLIENTES (ID) VALUES (1)"));
    s->EjecutarQuery();
    s->StartTransaction(b);    // nothing: A owns it
    s->CommitTransaction(b);   // nothing either
    EXPECT_TRUE(s->TranUnica());
    EXPECT_TRUE(s->GetDatabase().DefaultTransaction()->InTransaction());
    // The insert is not committed, so an outside session still counts zero.
    EXPECT_EQ(contarDesdeFuera(cuenta), 0);
    s->RollbackTransaction(b);
    EXPECT_EQ(contarDesdeFuera(cuenta), 0);

    s->CommitTransaction(a2);  // another object of the owner's class
    EXPECT_FALSE(s->TranUnica());
    EXPECT_FALSE(s->GetDatabase().DefaultTransaction()->InTransaction());
    EXPECT_EQ(contarDesdeFuera(cuenta), 1);

    // b can own the transaction now. a1's rollback is ignored, and b's rollback then undoes the
    // delete.
    s->StartTransaction(b);
    s->SetQuery(QStringLiteral("DELETE FROM CLIENTES"));
    s->EjecutarQuery();
    s->RollbackTransaction(a1);   // not the owner any more
    s->RollbackTransaction(b);
    EXPECT_EQ(contarDesdeFuera(cuenta), 1);
}

TEST_F(SesionFirebird, TransactionTypeSetsTheIsolation)
{
    auto s = conectada();
    auto otra = conectada();
    const VentanaA a;
    const VentanaB b;
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM CLIENTES");
    auto contar = [&] {
        TvnxMemTable tabla;
        s->SetQuery(cuenta);
        s->EjecutarQuery(&tabla);
        return tabla.Fields(0)->AsInteger();
    };
    auto insertarFuera = [&](int id) {
        otra->StartTransaction(b);
        otra->SetQuery(QStringLiteral("INSERT INTO CLIENTES (ID) VALUES (:ID)"));
        otra->SetQueryParamAsInteger(QStringLiteral("ID"), id);
        otra->EjecutarQuery();
        otra->CommitTransaction(a);   // not its owner: nothing
        otra->CommitTransaction(b);
    };

    // Each type maps to fixed parameter lines, and the second argument of SetTransactionType adds
    // wait or nowait at the end. Here that flag is read from the last expected line.
    const std::vector<std::pair<TvnxTransactionType, QStringList>> lineas = {
        {trntpSnapShot, {"concurrency", "wait"}},
        {trntpReadCommitted, {"read_committed", "nowait"}},
        {trntpReadCommittedRV, {"read_committed", "rec_version", "wait"}},
    };
    for (const auto& [tipo, esperadas] : lineas) {
        s->SetTransactionType(tipo, esperadas.last() == QStringLiteral("wait"));
        EXPECT_EQ(s->GetDatabase().DefaultTransaction()->TRParams(), esperadas);
        // The mode stays tpbDefault for every type.
        EXPECT_EQ(s->GetDatabase().DefaultTransaction()->TPBMode(), tpbDefault);
    }

    // A snapshot does not see what others commit after it started.
    s->SetTransactionType(trntpSnapShot, true);
    s->StartTransaction(a);
    EXPECT_EQ(contar(), 0);
    s->SetTransactionType(trntpReadCommitted, false);   // ignored while A owns the transaction
    EXPECT_EQ(s->GetDatabase().DefaultTransaction()->TRParams(), (QStringList{"concurrency", "wait"}));
    // The insert commits through otra's own transaction, owned by b.
    insertarFuera(1);
    EXPECT_EQ(contar(), 0);
    s->CommitTransaction(a);

    // Read committed sees it at once.
    s->SetTransactionType(trntpReadCommitted, true);
    s->StartTransaction(a);
    EXPECT_EQ(contar(), 1);
    insertarFuera(2);
    EXPECT_EQ(contar(), 2);
    s->CommitTransaction(a);
}

// ---- Semaphores ----------------------------------------------------------------

TEST_F(SesionFirebird, ASemaphoreHeldElsewhereIsRefusedAfterItsAttempts)
{
    auto duena = conectada();
    auto otra = conectada();
    otra->ParametrosDeSesion().Usuario = QStringLiteral("SYSDBA");
    // The owner's row carries its user name, as the outside count shows.
    duena->TomarSemaforo(QStringLiteral("FACTURA-1"));
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM SEMAFOROS WHERE CLAVE_SEMAF = 'FACTURA-1' "
                                              "AND USUARIO = '") +
                               duena->ParametrosDeSesion().Usuario + QStringLiteral("'")),
              1);

    // Attempts and pause are set per session.
    otra->SetSemaforoIntentos(3);
    otra->SetSemaforoPausa(std::chrono::milliseconds(100));
    QElapsedTimer reloj;
    reloj.start();
    const auto e = errorDe([&] { otra->TomarSemaforo(QStringLiteral("FACTURA-1")); });
    EXPECT_GE(reloj.elapsed(), 300);   // a pause after each of the three attempts
    // A refused take is code 10, with the key in Referencia and the server's duplicate-key text
    // kept in the message.
    EXPECT_EQ(e.CodigoError(), 10);
    EXPECT_EQ(e.Referencia(), QStringLiteral("FACTURA-1"));
    EXPECT_EQ(e.Operacion(), QStringLiteral("TomarSemaforo"));
    EXPECT_EQ(e.Clase(), QStringLiteral("TvnxSesionBDFirebird"));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY"))) << e.Message().toStdString();

    // The main transaction has nothing to do with semaphores.
    EXPECT_FALSE(otra->GetDatabase().DefaultTransaction()->InTransaction());

    duena->LiberarSemaforo(QStringLiteral("FACTURA-1"));
    otra->TomarSemaforo(QStringLiteral("FACTURA-1"));   // now free; runs in the transaction left active
    otra->TomarSemaforo(QStringLiteral("FACTURA-2"));
    // Both keys are visible from outside at once, so each take commits apart from the main
    // transaction.
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM SEMAFOROS")), 2);
    otra->LiberarSemaforo(QStringLiteral("FACTURA-1"));
    otra->LiberarSemaforo(QStringLiteral("FACTURA-2"));
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM SEMAFOROS")), 0);
}

// The key row survives the main transaction's rollback because it was committed apart from it.
TEST_F(SesionFirebird, ASemaphoreIsVisibleWhateverTheMainTransactionDoes)
{
    auto s = conectada();
    const VentanaA a;
    s->StartTransaction(a);
    s->TomarSemaforo(QStringLiteral("CLAVE"));
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM SEMAFOROS")), 1);
    s->RollbackTransaction(a);
    EXPECT_EQ(contarDesdeFuera(QStringLiteral("SELECT COUNT(*) FROM SEMAFOROS")), 1);
}

TEST_F(SesionFirebird, ReleasingAKeyNobodyHoldsSucceedsAndTouchesNoOtherKey)
{
    auto s = conectada();
    s->TomarSemaforo(QStringLiteral("OTRA"));
    const QString nadie = QStringLiteral("SELECT COUNT(*) FROM SEMAFOROS WHERE CLAVE_SEMAF = 'NADIE'");
    const QString otra = QStringLiteral("SELECT COUNT(*) FROM SEMAFOROS WHERE CLAVE_SEMAF = 'OTRA'");
    // Releasing an absent key is not an error, and only rows with that key are removed.
    EXPECT_NO_THROW(s->LiberarSemaforo(QStringLiteral("NADIE")));
    EXPECT_EQ(contarDesdeFuera(otra), 1);
    s->TomarSemaforo(QStringLiteral("NADIE"));
    EXPECT_EQ(contarDesdeFuera(nadie), 1);
    EXPECT_NO_THROW(s->LiberarSemaforo(QStringLiteral("NADIE")));
    EXPECT_EQ(contarDesdeFuera(nadie), 0);
    EXPECT_NO_THROW(s->LiberarSemaforo(QStringLiteral("NADIE")));
    EXPECT_EQ(contarDesdeFuera(nadie), 0);
    EXPECT_EQ(contarDesdeFuera(otra), 1);
    // Free again: it can be taken once more.
    EXPECT_NO_THROW(s->TomarSemaforo(QStringLiteral("NADIE")));
    EXPECT_EQ(contarDesdeFuera(nadie), 1);
}

TEST_F(SesionFirebird, SemaphoreFailuresThatAreNotAHeldKey)
{
    // This database has the role but no SEMAFOROS table, so every semaphore statement fails with
    // an error that is not a held key.
    base.crear(QStringLiteral("SinSemaforos"), QStringLiteral("CREATE ROLE BXBTPCJ_JRVFRNTC;"));
    auto s = nuevaSesion(QStringLiteral("SinSemaforos"));
    s->Conectar();
    s->SetSemaforoPausa(std::chrono::seconds(30));   // no retry may happen
    QElapsedTimer reloj;
    reloj.start();
    const auto tomar = errorDe([&] { s->TomarSemaforo(QStringLiteral("K")); });
    // Failing well under the 30-second pause shows that no retry happened.
    EXPECT_LT(reloj.elapsed(), 20000); // under the 30-second pause a retry would take
    // A failed take is code 10, and its message names the missing table.
    EXPECT_EQ(tomar.CodigoError(), 10);
    EXPECT_EQ(tomar.Referencia(), QStringLiteral("K"));
    EXPECT_TRUE(tomar.Message().contains(QStringLiteral("SEMAFOROS"))) << tomar.Message().toStdString();

    const auto liberar = errorDe([&] { s->LiberarSemaforo(QStringLiteral("K")); });
    // A failed release is code 11 under its own Operacion, with the key in Referencia.
    EXPECT_EQ(liberar.CodigoError(), 11);
    EXPECT_EQ(liberar.Operacion(), QStringLiteral("LiberarSemaforo"));
    EXPECT_EQ(liberar.Referencia(), QStringLiteral("K"));

    // Errors that are not Firebird's become code 11 too, with their own text.
    s->Desconectar();
    try {
        // Releasing while detached raises an error of another kind, still reported as code 11.
        s->LiberarSemaforo(QStringLiteral("K"));
        ADD_FAILURE() << "no error";
    } catch (const TvnxExceptionBaseDatos& e) {
        EXPECT_EQ(e.CodigoError(), 11);
        EXPECT_FALSE(e.Message().isEmpty());
    }
}
