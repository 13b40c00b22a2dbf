// The login's checks: the local-only rule, the connection's data folder and
// server, where Config is proven, and the password proven against the real
// Firebird 3.0 server.
#include "CallerSilencioso.h"
#include "ClosedPort.h"
#include "ConversionTestSupport.h"
#include "SettingsTestSupport.h"
#include "ValidacionLogin.h"

#include "Excepciones.h"
#include "FirebirdProc.h"
#include "TextosArchivo.h"
#include "TvnxConexiones.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace testsupport;

namespace {

// The login window's caller ignores everything the engine reports.
using CallerMudo = TvnxCallerSilencioso;

// Captures what one call raised, so a test compares fields instead of catching exceptions itself;
// tipo stays empty and codigo stays -1 when the call completed normally.
struct Fallo {
    QString tipo; // "BaseDatos", "Exception" or "" when nothing was raised
    int codigo = -1;
    QString clase;
    QString operacion;
    QString mensaje;
};

// Runs the action and turns what it throws into a Fallo. A TvnxExceptionBaseDatos fills every
// field, a qm::Exception fills only tipo and mensaje with codigo -1, and any other exception
// escapes to the test; the default Fallo is returned only when nothing was thrown.
Fallo FalloDe(const std::function<void()>& AAccion)
{
    try {
        AAccion();
    } catch (const TvnxExceptionBaseDatos& e) {
        return {QStringLiteral("BaseDatos"), e.CodigoError(), e.Clase(), e.Operacion(), e.Message()};
    } catch (const qm::Exception& e) {
        return {QStringLiteral("Exception"), -1, {}, {}, QString::fromStdString(e.message())};
    }
    return {};
}

// The platform's path separator as a one-letter string, for building expected folders such as
// "/srv/datos" + kSep.
const QString kSep = QString(QChar(qm::platform::pathSeparator()));

} // namespace

TEST(ValidacionLogin, OnlyConnectionsToThisMachineAreAccepted)
{
    const struct {
        qm::TTipoAcceso tipo;
        const char* servidor;
        bool permitida;
    } casos[] = {
        {qm::taLocal, "", true},
        {qm::taLocal, "srv", true},  // a local connection is local whatever it carries
        {qm::taRemoto, "localhost", true},
        {qm::taRemoto, "localhost:3050", true},
        {qm::taRemoto, "127.0.0.1", true},
        {qm::taRemoto, "127.0.0.1:3051", true},
        {qm::taRemoto, "srv", false},
        {qm::taRemoto, "srv:3050", false},
        {qm::taRemoto, "", false},
        {qm::taRemoto, "localhost.example.com", false},
        {qm::taRemoto, "mylocalhost", false},
        {qm::taRemoto, "127.0.0.10", false},
        {qm::taRemoto, "srv:localhost", false},
    };
    // Streaming the server string names the failing row in the test output.
    for (const auto& c : casos)
        EXPECT_EQ(TvnxValidacionLogin::EsConexionPermitida(c.tipo, QString::fromUtf8(c.servidor)), c.permitida)
            << c.servidor;
    EXPECT_EQ(TvnxValidacionLogin::TextoConexionRemota(),
              QStringLiteral("Esta herramienta no permite usar conexiones remotas."));
    // The exception and TextoConexionRemota must give the same text, so the user sees one message
    // whichever path refuses the connection.
    EXPECT_EQ(QString::fromStdString(TvnxExceptionConexionRemota().message()),
              TvnxValidacionLogin::TextoConexionRemota());
}

// Stores three connections in the settings folders that SettingsFolders sets up for the test, then
// asks for their destinations by name.
TEST(ValidacionLogin, DestinationOfACatalogueConnectionOrOfAFolderAndServer)
{
    SettingsFolders settings;
    {
        qm::TvnxConexiones catalogo;
        ASSERT_TRUE(catalogo.Add(QStringLiteral("Local"), qm::taLocal, QString(), qm::prTCP, QStringLiteral("/srv/datos")));
        ASSERT_TRUE(catalogo.Add(QStringLiteral("Puerto"), qm::taRemoto, QStringLiteral("localhost/3050"), qm::prTCP,
                                 QStringLiteral("/srv/datos/")));
        ASSERT_TRUE(catalogo.Add(QStringLiteral("Remota"), qm::taRemoto, QStringLiteral("srv"), qm::prTCP,
                                 QStringLiteral("/srv/datos/")));
        // Saved, and the object destroyed at the closing brace, before any lookup, so
        // DestinoDeConexion can only find these connections through what was saved.
        catalogo.Save();
    }

    const TvnxDestinoLogin local = TvnxValidacionLogin::DestinoDeConexion(QStringLiteral("Local"));
    EXPECT_EQ(local.NombreConexion, QStringLiteral("Local"));
    // A folder without a trailing separator gains one ("/srv/datos" becomes "/srv/datos/" on
    // POSIX), and a local connection has an empty Server.
    EXPECT_EQ(local.RutaDirDatos, QStringLiteral("/srv/datos") + kSep);
    EXPECT_EQ(local.Server, QString());

    const TvnxDestinoLogin puerto = TvnxValidacionLogin::DestinoDeConexion(QStringLiteral("Puerto"));
    // A folder that already ends in a separator is kept as it is, and the server "localhost/3050"
    // comes back unchanged.
    EXPECT_EQ(puerto.RutaDirDatos, QStringLiteral("/srv/datos/"));
    EXPECT_EQ(puerto.Server, QStringLiteral("localhost/3050"));

    // A remote connection is refused with the remote text; a name missing from the catalogue gives
    // a message that names it.
    EXPECT_EQ(FalloDe([] { TvnxValidacionLogin::DestinoDeConexion(QStringLiteral("Remota")); }).mensaje,
              QStringLiteral("Esta herramienta no permite usar conexiones remotas."));
    EXPECT_EQ(FalloDe([] { TvnxValidacionLogin::DestinoDeConexion(QStringLiteral("Otra")); }).mensaje,
              QStringLiteral("Error al seleccionar conexión. Otra no existe."));

    // Given directly: "localhost:3050" and "localhost/3050" are the same server.
    for (const char* servidor : {"localhost:3050", "localhost/3050"}) {
        const TvnxDestinoLogin directo = TvnxValidacionLogin::DestinoDirecto(
            QStringLiteral("/datos"), QString::fromUtf8(servidor), QStringLiteral("cli"));
        // Both the colon and the slash form come back in the slash form, "localhost/3050".
        EXPECT_EQ(directo.Server, QStringLiteral("localhost/3050"));
        EXPECT_EQ(directo.RutaDirDatos, QStringLiteral("/datos") + kSep);
    }
    // With no server the Server stays empty, as for a local connection.
    EXPECT_EQ(TvnxValidacionLogin::DestinoDirecto(QStringLiteral("/datos/"), QString(), QString()).Server, QString());
    // The slash form does not let a remote host through either.
    EXPECT_EQ(FalloDe([] { TvnxValidacionLogin::DestinoDirecto(QStringLiteral("/d"), QStringLiteral("srv/3050"), {}); })
                  .mensaje,
              TvnxValidacionLogin::TextoConexionRemota());
}

// Runs against the real server; each kind of failure has its own code and text: 3 for a wrong
// password, 4 for a server that does not answer, 2 for a folder without Config, and all of them
// name the connection 'Planta'.
TEST(ValidacionLogin, PasswordProvenAgainstConfigWithTheLoginTexts)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    // Config lies in the System subfolder of the data folder that createConfig filled.
    const QString carpeta = f.datos() + QStringLiteral("System") + kSep;
    const QString servidor = ConversionFolder::servidor();
    const QString usuario = q(testenv::fbUser());
    const QString password = q(testenv::fbPassword());
    const QString conexion = QStringLiteral("Planta");
    // Each attempt is wrapped in FalloDe, so each expectation reads the resulting Fallo instead of
    // catching.
    const auto validar = [&](const QString& AServer, const QString& ACarpeta, const QString& APassword) {
        return FalloDe([&] {
            TvnxValidacionLogin::ValidarAcceso(
                TvnxValidacionLogin::ParametrosDeValidacion(usuario, APassword, AServer, ACarpeta), conexion);
        });
    };

    // An empty tipo means the right password raised nothing.
    EXPECT_EQ(validar(servidor, carpeta, password).tipo, QString());

    const Fallo clave = validar(servidor, carpeta, QStringLiteral("no-es-esta"));
    EXPECT_EQ(clave.tipo, QStringLiteral("BaseDatos"));
    EXPECT_EQ(clave.codigo, 3);
    EXPECT_EQ(clave.clase, QStringLiteral("TvnxDlgLogin"));
    EXPECT_EQ(clave.operacion, QStringLiteral("Conectar"));
    EXPECT_EQ(clave.mensaje, QStringLiteral("El nombre de usuario o la contraseña no son válidos para el Servidor de "
                                            "la conexión 'Planta'.\r\nEscriba los datos correctamente o consulte al "
                                            "Administrador del sistema."));

    // A loopback address still passes the local-only rule, but nothing listens on the closed port,
    // so the attempt fails with code 4.
    const QString apagado = QStringLiteral("127.0.0.1/") + q(testenv::closedPort());
    const Fallo servidorApagado = validar(apagado, carpeta, password);
    EXPECT_EQ(servidorApagado.codigo, 4);
    EXPECT_EQ(servidorApagado.mensaje,
              QStringLiteral("No se puede hacer contacto con el Servidor de la conexión 'Planta'.\r\nLa computadora "
                             "está apagada, no es un recurso compartido, el protocolo de comunicación es inadecuado, "
                             "el Servidor de datos no está instalado o los datos de la conexión están incorrectos."));

    // A folder with no Config in it: the message names server, a colon and the folder, for example
    // "localhost:/tmp/x/sin-config/".
    const QString vacia = q(f.root()) + QStringLiteral("/sin-config/");
    const Fallo sinConfig = validar(servidor, vacia, password);
    EXPECT_EQ(sinConfig.codigo, 2);
    EXPECT_EQ(sinConfig.mensaje, QStringLiteral("No se puede accesar la base de datos 'Config.fdb' de la carpeta '") +
                                     servidor + QLatin1Char(':') + vacia +
                                     QStringLiteral("'.\r\nConsulte al Administrador del Sistema."));

    // A structure this server does not open: the session's own text, prefixed.
    ConversionFolder::stampOds(f.path("System/Config.fdb"), 13, 1);
    // This failure is a plain Exception rather than a BaseDatos one, so it has no code and is told
    // apart by the prefix of its text.
    const Fallo ods = validar(servidor, carpeta, password);
    EXPECT_EQ(ods.tipo, QStringLiteral("Exception"));
    EXPECT_TRUE(ods.mensaje.startsWith(QStringLiteral("Ocurrió un error al validar el usuario y contraseña: La base "
                                                      "de datos de la Configuración del sistema no es")))
        << ods.mensaje.toStdString();
}

// CarpetaValidacion normally gives the System folder; once an archived copy exists in
// ArchivarBDAnterior/System and the current Config is stamped ODS 13.1, it gives the archived
// folder, and validation keeps accepting the right password and rejecting a wrong one with code 3.
TEST(ValidacionLogin, ConvertedConfigIsProvenAgainstItsArchivedFile)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    TvnxFirebirdProc proc;
    CallerMudo caller;
    // The destination is given directly as connection name, data folder and server.
    const TvnxDestinoLogin destino{QStringLiteral("Planta"), f.datos(), ConversionFolder::servidor()};

    EXPECT_EQ(TvnxValidacionLogin::CarpetaValidacion(proc, caller, f.datos()),
              f.datos() + QStringLiteral("System") + kSep);
    TvnxValidacionLogin::Validar(proc, caller, destino, q(testenv::fbUser()), q(testenv::fbPassword()));

    // Converted: the old file lies in the archive, the new one is ODS 13.1.
    std::filesystem::create_directories(f.path("ArchivarBDAnterior/System"));
    // Copied before stamping, so the archive keeps the file as createConfig made it.
    std::filesystem::copy_file(f.path("System/Config.fdb"), f.path("ArchivarBDAnterior/System/Config.fdb"));
    ConversionFolder::stampOds(f.path("System/Config.fdb"), 13, 1);
    EXPECT_EQ(TvnxValidacionLogin::CarpetaValidacion(proc, caller, f.datos()),
              f.datos() + QStringLiteral("ArchivarBDAnterior") + kSep + QStringLiteral("System") + kSep);
    TvnxValidacionLogin::Validar(proc, caller, destino, q(testenv::fbUser()), q(testenv::fbPassword()));
    const Fallo clave = FalloDe([&] {
        TvnxValidacionLogin::Validar(proc, caller, destino, q(testenv::fbUser()), QStringLiteral("otra"));
    });
    EXPECT_EQ(clave.codigo, 3);
}

// Both front ends prove the password through CarpetaValidacion: a Config
// that is no Firebird 3.0 database is refused there by its header, with the
// line naming the file, as Config not accessible (code 2).
TEST(ValidacionLogin, AConfigThatIsNoDatabaseIsRefusedNamingTheFileBeforeAnythingOpensIt)
{
    ConversionFolder f;
    const std::string config = f.path("System/Config.fdb");
    // Plain text where Config is expected, so the file has no database header.
    std::ofstream(config) << "Esto es una carta, no una base de datos.\n";
    TvnxFirebirdProc proc;
    CallerMudo caller;
    const TvnxDestinoLogin destino{QStringLiteral("Planta"), f.datos(), ConversionFolder::servidor()};
    const Fallo fallo = FalloDe([&] {
        TvnxValidacionLogin::Validar(proc, caller, destino, q(testenv::fbUser()), q(testenv::fbPassword()));
    });
    EXPECT_EQ(fallo.tipo, QStringLiteral("BaseDatos"));
    EXPECT_EQ(fallo.codigo, 2);
    EXPECT_EQ(fallo.mensaje,
              TvnxTextosArchivo::NoConvertible(QStringLiteral("Config"), q(config), TvnxTextosArchivo::NoEsBaseDatos()));
    // The file must be left exactly as written, proving the refusal did not write to it.
    EXPECT_EQ(ConversionFolder::readFile(config), "Esto es una carta, no una base de datos.\n");
}

// A data folder named in Spanish and given without a server: the password is
// proven through the running server, which may hold Config for someone else
// at the same time (an engine inside the program could not open it then).
TEST(ValidacionLogin, ASpanishDataFolderWithoutAServerIsProvenThroughTheRunningServer)
{
    ConversionFolder f(spanishFolderNames());
    f.createConfigIn("ISO8859_1", {"PEÑA"});
    TvnxFirebirdProc proc;
    CallerMudo caller;
    // No server is given, so Server is empty; the third argument is the connection name that the
    // texts show, as TextoUsuarioInvalido confirms below.
    const TvnxDestinoLogin destino = TvnxValidacionLogin::DestinoDirecto(q(f.dataFolder()), QString(), QStringLiteral("Año 2026"));
    // Keeps Config attached from elsewhere for the rest of the test, so validation must succeed
    // while another attachment holds it.
    ForeignAttachment otro(f.path("System/Config.fdb"));

    const Fallo correcta = FalloDe([&] {
        TvnxValidacionLogin::Validar(proc, caller, destino, q(testenv::fbUser()), q(testenv::fbPassword()));
    });
    EXPECT_EQ(correcta.tipo, QString()) << correcta.mensaje.toStdString();
    const Fallo clave = FalloDe([&] {
        TvnxValidacionLogin::Validar(proc, caller, destino, q(testenv::fbUser()), QStringLiteral("otra"));
    });
    EXPECT_EQ(clave.codigo, 3) << clave.mensaje.toStdString();
    EXPECT_EQ(clave.mensaje, TvnxValidacionLogin::TextoUsuarioInvalido(QStringLiteral("Año 2026")));
}
