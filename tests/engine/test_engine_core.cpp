// The engine object itself: folders, delimiter, timestamp, settings, error
// classes and how tool runs are put together.
#include "ProcessEnvironment.h"
#include "EngineTestSupport.h"
#include "ToolCommand.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace testsupport;

// Pins the exact separator text GetDelim returns, 64 asterisks.
TEST(EngineCore, DelimiterIsSixtyFourAsterisks)
{
    EXPECT_EQ(TvnxFirebirdProc::GetDelim(), QString(64, QLatin1Char('*')));
}

TEST(EngineCore, LogTimestampIsLocalTimeWithDashes)
{
    // The one-second margin on each side tolerates the clock crossing a second boundary between
    // the readings.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString stamp = MarcaTiempoLog();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}$")).match(stamp).hasMatch())
        << stamp.toStdString();
    // Parsed with no time zone given, the stamp is read as local time. It only falls inside the
    // window if MarcaTiempoLog used local time too.
    const QDateTime parsed = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    EXPECT_GE(parsed.secsTo(after), 0);
    EXPECT_LE(parsed.secsTo(before), 0);
}

TEST(EngineCore, CreateFixesPathsInTheCurrentDirectoryAndCreatesNothing)
{
    // Constructing the engine only computes the tool and log paths. The log folder does not exist
    // afterwards, the connected-user list is empty and GbakProcess returns zero.
    FirebirdWorkingFolder folder(true);
    TvnxFirebirdProc engine;
    EXPECT_EQ(engine.RutaGstatFb3, q(folder.toolPath("Firebird3", "gstat")));
    EXPECT_EQ(engine.RutaGstatFb5, q(folder.toolPath("Firebird5", "gstat")));
    EXPECT_EQ(engine.LogPath, q(folder.logFolder()));
    EXPECT_FALSE(QFileInfo::exists(engine.LogPath));
    EXPECT_TRUE(engine.ListaUsuariosConectados.isEmpty());
    EXPECT_EQ(engine.GbakProcess(), 0u);
}

TEST(EngineCore, InstallationFolderEndsWithSeparator)
{
    // The current FIREBIRD value is saved so the end of the test can put it back. If it was unset,
    // it stays unset.
    const char* old = std::getenv("FIREBIRD");
    const std::string saved = old ? old : "";
    testenv::setVariable("FIREBIRD", "/opt/firebird-prueba");
    // A separator is appended to the variable's value, which here has none.
    EXPECT_EQ(TvnxFirebirdProc::GetRutaInstalacionActualFirebird(), QStringLiteral("/opt/firebird-prueba/"));
    testenv::unsetVariable("FIREBIRD");
    // The test machine has Debian's Firebird 3.0 installed.
    const QString debian = TvnxFirebirdProc::GetRutaInstalacionActualFirebird();
    EXPECT_FALSE(debian.isEmpty());
    EXPECT_TRUE(debian.endsWith(QLatin1Char('/'))) << debian.toStdString();
    if (old)
        testenv::setVariable("FIREBIRD", saved.c_str());
}

TEST(EngineCore, SecurityDatabasePasswordDefault)
{
    // Pins the value PasswordBDSeguridad returns from a freshly constructed engine.
    EXPECT_EQ(TvnxFirebirdProc().PasswordBDSeguridad(), QStringLiteral("quibnolar"));
}

// ---- Conversion error classes ------------------------------------------------

template <typename T>
class ConversionError : public ::testing::Test {};
using ConversionErrors =
    ::testing::Types<TvnxExceptionBDUsuariosConectados, TvnxExceptionBDNoExiste, TvnxExceptionOperacionesArchivo,
                     TvnxExceptionGbak, TvnxExceptionCancelarProcesoConver, TvnxExceptionValidaInicialSesiones>;
// The typed suite runs each test in it once for every class listed in ConversionErrors.
TYPED_TEST_SUITE(ConversionError, ConversionErrors);

TYPED_TEST(ConversionError, IsABaseErrorCarryingItsMessage)
{
    static_assert(std::is_base_of_v<qm::Exception, TypeParam>);
    // The message has non-ASCII letters and the "\n\r" separator, so message() and Mensaje() must
    // keep both through the std::string and QString conversions.
    const QString text = QStringLiteral("El usuario canceló el proceso de conversión.\n\rsegunda línea");
    try {
        throw TypeParam(text);
    } catch (const qm::Exception& e) {
        EXPECT_EQ(QString::fromStdString(e.message()), text);
        // The dynamic_cast confirms that the base reference caught is still the thrown derived
        // object.
        EXPECT_NE(dynamic_cast<const TypeParam*>(&e), nullptr);
    }
    EXPECT_EQ(TypeParam(QString()).Mensaje(), QString());
}

TEST(ConversionErrors, AreDistinctClasses)
{
    // Handlers are tried in order: 1 for TvnxExceptionGbak, 2 for TvnxExceptionBDNoExiste, 3 for
    // any other qm::Exception, and 0 if nothing is thrown. The three calls show that neither of
    // the first two classes catches the other or TvnxExceptionOperacionesArchivo.
    auto caught = [](auto raise) {
        try {
            raise();
        } catch (const TvnxExceptionGbak&) {
            return 1;
        } catch (const TvnxExceptionBDNoExiste&) {
            return 2;
        } catch (const qm::Exception&) {
            return 3;
        }
        return 0;
    };
    EXPECT_EQ(caught([] { throw TvnxExceptionGbak("x"); }), 1);
    EXPECT_EQ(caught([] { throw TvnxExceptionBDNoExiste("x"); }), 2);
    EXPECT_EQ(caught([] { throw TvnxExceptionOperacionesArchivo("x"); }), 3);
}

TEST(ConversionErrors, FixedMessagesAndAttachmentList)
{
    EXPECT_EQ(MensajeBDNoExiste(), QStringLiteral("La base de datos no existe."));
    EXPECT_EQ(MensajeRutaBDSeguridadIncorrecta(),
              QStringLiteral("La ruta de la Base de datos de usuarios/seguridad no es correcta"));
    EXPECT_EQ(MensajeProcesoCancelado(), QStringLiteral("El usuario canceló el proceso de conversión."));
    // An empty process still keeps the "Proceso: " label with nothing after it.
    const QStringList lineas{LineaUsuarioConectado(QStringLiteral("ANA"), QStringLiteral("C:\\app.exe")),
                             LineaUsuarioConectado(QStringLiteral("ANA"), QString())};
    EXPECT_EQ(lineas[0], QStringLiteral("Usuario: ANA - Proceso: C:\\app.exe"));
    // Every line is followed by "\n\r", the last one included, and an empty list gives an empty
    // string.
    EXPECT_EQ(MensajeUsuariosConectados(lineas),
              QStringLiteral("Usuario: ANA - Proceso: C:\\app.exe\n\rUsuario: ANA - Proceso: \n\r"));
    EXPECT_EQ(MensajeUsuariosConectados({}), QString());
}

// ---- Tool command lines --------------------------------------------------------

namespace {
// Turns the literals into std::string so they compare directly with ProcessSpec::args.
std::vector<std::string> args(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }
} // namespace

TEST(ToolCommands, ArgumentVectorsKeepTheToolsOrderAndCarryNoPassword)
{
    using namespace qm::engine;
    const QString pw = QStringLiteral("s3cr3t");
    struct Case {
        const char* what;
        qm::platform::ProcessSpec spec;
        std::vector<std::string> expected;
        bool credentials;
    };
    // A backup with an empty server goes through localhost:service_mgr, and one with a server uses
    // that server as the prefix. The backup named Security3.FDB gets no -se pair at all and names
    // the file directly.
    const Case cases[] = {
        {"backup", ComandoRespaldo("/w/Firebird3", "/d/a b.fdb", "/d/a b.fbk", "EMP", pw, "/w/log/l.txt", ""),
         args({"-b", "-g", "-nodbtriggers", "-se", "localhost:service_mgr", "/d/a b.fdb", "/d/a b.fbk"}), true},
        {"backup of a path with accents (UTF-8, intact)",
         ComandoRespaldo("/w/Firebird3", "/Año 2026/CAFÉ Y MÁS.fdb", "/Año 2026/PEÑA.fbk", "EMP", pw, "/l", ""),
         args({"-b", "-g", "-nodbtriggers", "-se", "localhost:service_mgr", "/Año 2026/CAFÉ Y MÁS.fdb", "/Año 2026/PEÑA.fbk"}), true},
        {"backup through a server on its own port",
         ComandoRespaldo("/w/Firebird3", "/d/a.fdb", "/d/a.fbk", "EMP", pw, "/w/log/l.txt", "localhost/3051"),
         args({"-b", "-g", "-nodbtriggers", "-se", "localhost/3051:service_mgr", "/d/a.fdb", "/d/a.fbk"}), true},
        {"backup of the security database", ComandoRespaldo("/w/Firebird3", "/s/security3.fdb", "/d/s.fbk",
                                                          "Security3.FDB", pw, "/w/log/l.txt", "localhost/3051"),
         args({"-b", "-g", "-nodbtriggers", "/s/security3.fdb", "/d/s.fbk"}), true},
        {"restore", ComandoRestauracion("/w/Firebird5", "/d/a b.fbk", "/d/a b_ODSNuevo.fdb", "/w/log/r.txt"),
         args({"-rep", "-c", "-k", "/d/a b.fbk", "/d/a b_ODSNuevo.fdb"}), false},
        {"gstat", ComandoGstat("/w/Firebird3/gstat", "/d/a b.fdb", "/w/tempVer.txt"), args({"-h", "/d/a b.fdb"}),
         false},
        {"extraction",
         ComandoExtraccionMetadatos("/w/Firebird3/isql", {"SYSDBA", pw}, "/w/log/a_metadata.sql", "/d/a.fdb", "/l"),
         args({"-x", "-a", "-nodbtriggers", "-ch", "ISO8859_1", "-o", "/w/log/a_metadata.sql", "/d/a.fdb"}), true},
        {"attachment check", ComandoVerificarConexion("/w/Firebird3/isql", {"SYSDBA", pw}, "/s/security3.fdb", "/l"),
         args({"-b", "-q", "-nodbtriggers", "/s/security3.fdb"}), true},
        {"script run", ComandoEjecutarScript("/w/Firebird5/isql", "/w/log/a_metadata.sql", {"SYSDBA", pw}, "/l"),
         args({"-i", "/w/log/a_metadata.sql", "-ch", "ISO8859_1"}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.spec.args, c.expected);
        // The password never appears on the argument vector. The tools that attach receive it only
        // through the environment below.
        for (const std::string& a : c.spec.args)
            EXPECT_EQ(a.find("s3cr3t"), std::string::npos);
        // Every tool reads its UTF-8 paths under a UTF-8 locale, whatever the
        // program's own; only the tools that attach get the credentials.
        std::vector<std::pair<std::string, std::string>> environment{{"LC_ALL", "C.UTF-8"}};
        // The vector is compared exactly, so LC_ALL must come first and ISC_USER before
        // ISC_PASSWORD.
        if (c.credentials)
            environment.insert(environment.end(), {{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", "s3cr3t"}});
        EXPECT_EQ(c.spec.extraEnvironment, environment);
    }
    // The program is gbak inside the given folder, which is also the working directory, and the
    // tool's output goes to the log file passed in.
    const auto backup = ComandoRespaldo("/w/Firebird3", "a", "b", "EMP", pw, "/w/log/l.txt", "");
    EXPECT_EQ(backup.program, "/w/Firebird3/gbak");
    EXPECT_EQ(backup.workingDirectory, "/w/Firebird3");
    EXPECT_EQ(backup.outputFile, "/w/log/l.txt");
}

// An attachment reaches a file through the server the tools use: never a bare
// path, which would open it with an engine inside the program.
TEST(ToolCommands, AttachmentsGoThroughTheServerTheToolsUse)
{
    using qm::engine::ConexionArchivo;
    const QString ruta = QStringLiteral("/Datos Contables/Año 2026/PEÑA.fdb");
    // The server comes first, then a colon, then the path unchanged, accents included. An empty
    // server becomes localhost.
    EXPECT_EQ(ConexionArchivo(QStringLiteral("localhost/3051"), ruta),
              QStringLiteral("localhost/3051:/Datos Contables/Año 2026/PEÑA.fdb"));
    EXPECT_EQ(ConexionArchivo(QString(), ruta), QStringLiteral("localhost:/Datos Contables/Año 2026/PEÑA.fdb"));
    EXPECT_EQ(qm::engine::AdministradorServicios(QString()), QStringLiteral("localhost:service_mgr"));
}

TEST(ToolCommands, JoinPathUsesOneSeparator)
{
    using qm::engine::UnirRuta;
    // A separator is added only when the folder does not already end with one, and an empty folder
    // gives the name alone.
    EXPECT_EQ(UnirRuta("/a", "b"), QStringLiteral("/a/b"));
    EXPECT_EQ(UnirRuta("/a/", "b"), QStringLiteral("/a/b"));
    EXPECT_EQ(UnirRuta("", "b"), QStringLiteral("b"));
}
