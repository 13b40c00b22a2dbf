// The login window over connections of the test's own settings folders, a
// real Config.fdb on the test server and the conversion window it hands over to.
#include "TvnxDlgLogin.h"

#include "AppTestSupport.h"
#include "ClosedPort.h"
#include "ConversionTestSupport.h"
#include "QuillmastFrm.h"
#include "TextosRevision.h"
#include "TMttoConexionesFormConver.h"
#include "TxmlRegistry.h"
#include "vnxDialogos.h"
#include "vnxTestApp.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace testsupport;
using namespace apptest;

namespace {

// Answers the next message box with OK and hands back its text.
std::shared_ptr<QString> Responder()
{
    // The text stays empty until the box is answered, and it is shared with the handler so the
    // caller can still read it after the click returns.
    auto texto = std::make_shared<QString>();
    // The handler is registered before the click that opens the box, so each test calls Responder
    // before Entrar.
    vnxtest::AlMostrarModal<TMessageForm>([texto](TMessageForm* d) {
        *texto = TextoMensaje(*d);
        // Closing the modal box with OK lets the click that opened it return, so the test goes on
        // instead of blocking.
        d->done(mrOk);
    });
    return texto;
}

// While it lives, any message box that appears is recorded and closed, so
// that a login expected to succeed reports an unexpected error instead of
// waiting for an answer.
class SinMensajes {
public:
    SinMensajes()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            // Only a visible TMessageForm that is the active modal widget is recorded and closed;
            // any other modal window is left alone.
            if (auto* d = qobject_cast<TMessageForm*>(QApplication::activeModalWidget()); d != nullptr && d->isVisible()) {
                Textos << TextoMensaje(*d);
                d->done(mrOk);
            }
        });
        // It polls every 10 ms, so it runs inside whatever event loop the login's checks turn
        // while the click is under way.
        FTimer.start(10);
    }
    QStringList Textos;

private:
    // Declared after Textos, the timer is destroyed first, so its handler never writes to a list
    // that has already gone.
    QTimer FTimer;
};

// Settings emptied, a data folder with Config.fdb on the test server, the
// conversion window hidden and the login over both.
class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings files are removed so each test starts with no stored connections and
        // nothing remembered.
        QFile::remove(qm::TxmlRegistry().CommonAppData());
        QFile::remove(qm::TxmlRegistry().LocalAppData());
        // Config lists a single company, which is why the hand-over test expects one record in the
        // window's company table.
        datos.createConfig({"EMPRESA1"});
    }

    void Abrir()
    {
        principal = std::make_unique<TQuillmastFrm>();
        // The window's own ending is a no-op, and only the login's ending is counted, so each test
        // can check whether the program would have ended.
        principal->TerminarAplicacion = [] {};
        // The login gets a raw pointer to the window; principal is declared before login, so the
        // login is destroyed first.
        login = std::make_unique<TvnxDlgLogin>(nullptr, principal.get());
        login->TerminarAplicacion = [this] { ++terminaciones; };
        login->show();
    }

    // Types the password and presses OK.
    void Entrar(const QString& APassword)
    {
        // setText is also cut by the field's nine-character limit, so an eleven-character password
        // arrives as its first nine.
        login->edtPassword->setText(APassword);
        // The click runs the whole check before it returns, and any message box appears and is
        // answered inside this call.
        login->btnAceptar->click();
    }

    static QString Password() { return QString::fromStdString(testenv::fbPassword()); }
    // The folder has no final separator; the hand-over test expects the window to receive it with
    // one added.
    QString Carpeta() const { return q(datos.dataFolder()); }

    ConversionFolder datos;
    std::unique_ptr<TQuillmastFrm> principal;
    std::unique_ptr<TvnxDlgLogin> login;
    int terminaciones = 0;
};

} // namespace

TEST_F(Login, ConnectionsAreSortedAndTheRememberedOneIsSelectedOrElseTheFirst)
{
    // The names are stored out of order and in mixed case; the expected order alfa, Beta, zeta
    // shows the list sorts without regard to case.
    GuardarConexion(QStringLiteral("zeta"), qm::taLocal, {}, Carpeta());
    GuardarConexion(QStringLiteral("Beta"), qm::taLocal, {}, Carpeta());
    GuardarConexion(QStringLiteral("alfa"), qm::taLocal, {}, Carpeta());
    Recordar(QStringLiteral("Beta"));
    Abrir();
    QStringList elementos;
    for (int i = 0; i < login->cmbxConexion->count(); ++i)
        elementos << login->cmbxConexion->itemText(i);
    EXPECT_EQ(elementos, (QStringList{"alfa", "Beta", "zeta"}));
    EXPECT_EQ(login->cmbxConexion->currentText(), QStringLiteral("Beta"));
    EXPECT_EQ(login->edtUsuario->text(), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(login->edtUsuario->isReadOnly());
    EXPECT_EQ(login->windowTitle(), QStringLiteral("Bienvenido"));
    EXPECT_FALSE(login->imgLogo->pixmap().isNull());
    EXPECT_EQ(login->imgLogo->pixmap().size(), QSize(381, 75));
    Captura(*login, QStringLiteral("login"));
    // The dialog is destroyed before the next Abrir, and Abrir replaces the window as well.
    login.reset();

    // The remembered name must match exactly, and a connection deleted since
    // is not there at all: the first is taken either way.
    for (const QString& recordada : {QStringLiteral("beta"), QStringLiteral("Borrada")}) {
        Recordar(recordada);
        Abrir();
        EXPECT_EQ(login->cmbxConexion->currentText(), QStringLiteral("alfa")) << recordada.toStdString();
        login.reset();
    }
}

TEST_F(Login, PasswordTakesNineCharactersAndEnablesOk)
{
    GuardarConexion(QStringLiteral("Local"), qm::taLocal, {}, Carpeta());
    Abrir();
    // With an empty password OK is disabled, and one typed character is enough to enable it.
    EXPECT_FALSE(login->btnAceptar->isEnabled());
    login->edtPassword->setFocus();
    QTest::keyClicks(login->edtPassword, QStringLiteral("a"));
    EXPECT_TRUE(login->btnAceptar->isEnabled());
    // Ten more characters are typed, but only eight fit, leaving nine in total.
    QTest::keyClicks(login->edtPassword, QStringLiteral("bcdefghijk"));
    EXPECT_EQ(login->edtPassword->text(), QStringLiteral("abcdefghi"));
    EXPECT_EQ(login->edtPassword->echoMode(), QLineEdit::Password);
    login->edtPassword->clear();
    EXPECT_FALSE(login->btnAceptar->isEnabled());
}

TEST_F(Login, RemoteConnectionIsRefusedAndTheWindowStaysOpen)
{
    // A remote connection to another host is refused before any attach is tried.
    GuardarConexion(QStringLiteral("Oficina"), qm::taRemoto, QStringLiteral("servidor.example/3050"), Carpeta());
    Abrir();
    const auto mensaje = Responder();
    Entrar(Password());
    EXPECT_EQ(*mensaje, QStringLiteral("Esta herramienta no permite usar conexiones remotas."));
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(principal->isVisible());
    EXPECT_EQ(terminaciones, 0);
    // Any wait cursor set during the check has been restored, on this path and on every other one.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A password longer than the nine characters the login takes, whose first
// nine are not the server's: the attach is refused for the password, and that
// answer proves the connection passed the local-only rule and reached the
// server at localhost/<port> with the folder as its path.
TEST_F(Login, LocalhostWithAPortIsAcceptedAndReachesTheServer)
{
    // Wrapping the password in Z makes the text longer than nine characters, and its first nine
    // begin with Z, so they differ from the password; ASSERT_NE guards the case where they would
    // not.
    const QString tecleada = QStringLiteral("Z") + Password() + QStringLiteral("Z");
    ASSERT_GT(tecleada.size(), 9);
    ASSERT_NE(tecleada.left(9), Password());
    // Stored with "/" before the port and a folder without its final separator.
    GuardarConexion(QStringLiteral("Este equipo"), qm::taRemoto, ConversionFolder::servidor(), Carpeta());
    Abrir();
    // The expected refusal is collected here instead of answered through Responder, so any further
    // box would also show up in Textos.
    SinMensajes mensajes;
    Entrar(tecleada);
    EXPECT_EQ(login->edtPassword->text(), tecleada.left(9));
    EXPECT_EQ(mensajes.Textos,
              QStringList{QStringLiteral("El nombre de usuario o la contraseña no son válidos para el Servidor de la "
                                         "conexión 'Este equipo'.\r\nEscriba los datos correctamente o consulte al "
                                         "Administrador del sistema.")});
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(principal->isVisible());
    EXPECT_EQ(terminaciones, 0);
    // After a refused attach the login keeps its engine, unlike after the hand-over and after
    // Cancel, where TieneMotor is false.
    EXPECT_TRUE(login->TieneMotor());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A connection to this machine through the server's port passes the
// local-only rule; the port's colon becomes a slash for the session and the
// conversion window, the folder gets its final separator, and the window
// receives the administrator's password and is shown.
TEST_F(Login, LocalhostWithAPortIsAcceptedAndHandsOverToTheConversionWindow)
{
    // The server is stored with a colon before the port; the window must receive the slash form
    // that ConversionFolder::servidor returns.
    const QString servidor = QString::fromStdString(testenv::fbHost() + ":" + testenv::fbPort());
    GuardarConexion(QStringLiteral("Este equipo"), qm::taRemoto, servidor, Carpeta());
    Abrir();
    SinMensajes mensajes;
    Entrar(Password());
    EXPECT_EQ(mensajes.Textos, QStringList());
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(principal->isVisible());
    EXPECT_EQ(principal->Server, ConversionFolder::servidor());
    EXPECT_EQ(principal->RutaDirDatos, Carpeta() + QLatin1Char('/'));
    EXPECT_EQ(principal->UserFBActual, QStringLiteral("SYSDBA"));
    EXPECT_EQ(principal->PassFBActual, Password());
    EXPECT_EQ(principal->tblBasesDatos->RecordCount(), 1) << "the company list was read with the handed-over access";
    // The connection and the user are remembered only after a successful login; the failure cases
    // check that nothing is stored.
    EXPECT_EQ(Recordada(QStringLiteral("Conexión")), QStringLiteral("Este equipo"));
    EXPECT_EQ(Recordada(QStringLiteral("Usuario")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(terminaciones, 0) << "closing after the hand-over does not end the program";
    EXPECT_FALSE(login->TieneMotor());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// nombre becomes the instance's name and codigo picks the case in the test's switch.
struct CasoCodigo {
    const char* nombre;
    int codigo;
};

class LoginCodigos : public Login, public ::testing::WithParamInterface<CasoCodigo> {};

TEST_P(LoginCodigos, AttachFailuresShowTheLoginsOwnTextAndKeepTheWindowOpen)
{
    const CasoCodigo caso = GetParam();
    // The server, folder and password start out valid, and each case changes exactly one of them.
    QString servidor = ConversionFolder::servidor();
    QString carpeta = Carpeta() + QLatin1Char('/');
    QString password = Password();
    QString esperado;
    switch (caso.codigo) {
    case 2:
        // The folder has no System/Config.fdb, and the expected text names it as server, colon,
        // folder, then System/.
        carpeta = Carpeta() + QStringLiteral("/sin-config/");
        esperado = QStringLiteral("No se puede accesar la base de datos 'Config.fdb' de la carpeta '") + servidor +
                   QLatin1Char(':') + carpeta + QStringLiteral("System/'.\r\nConsulte al Administrador del Sistema.");
        break;
    case 3:
        password = QStringLiteral("malaclave");
        esperado = QStringLiteral("El nombre de usuario o la contraseña no son válidos para el Servidor de la conexión "
                                  "'Prueba'.\r\nEscriba los datos correctamente o consulte al Administrador del sistema.");
        break;
    case 4:
        // The host is joined to the closed port with a slash, so the attach finds nothing
        // answering there.
        servidor = QString::fromStdString(testenv::fbHost() + "/" + testenv::closedPort());
        esperado = QStringLiteral("No se puede hacer contacto con el Servidor de la conexión 'Prueba'.\r\nLa computadora "
                                  "está apagada, no es un recurso compartido, el protocolo de comunicación es "
                                  "inadecuado, el Servidor de datos no está instalado o los datos de la conexión están "
                                  "incorrectos.");
        break;
    }
    GuardarConexion(QStringLiteral("Prueba"), qm::taRemoto, servidor, carpeta);
    Abrir();
    const auto mensaje = Responder();
    Entrar(password);
    EXPECT_EQ(*mensaje, esperado);
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(principal->isVisible());
    // After each failure focus goes back to the password field, ready for the next attempt.
    EXPECT_EQ(login->focusWidget(), login->edtPassword);
    EXPECT_EQ(terminaciones, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Nothing is remembered from a failed login.
    EXPECT_EQ(Recordada(QStringLiteral("Conexión")), QString());
}

// The generator returns nombre, so the instances are named SinConfig, PasswordRechazado and
// ServidorApagado.
INSTANTIATE_TEST_SUITE_P(Tabla, LoginCodigos,
                         ::testing::Values(CasoCodigo{"SinConfig", 2}, CasoCodigo{"PasswordRechazado", 3},
                                           CasoCodigo{"ServidorApagado", 4}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(Login, CancelBeforeLoggingInEndsTheProgram)
{
    GuardarConexion(QStringLiteral("Local"), qm::taLocal, {}, Carpeta());
    Abrir();
    // Cancel before a login counts exactly one ending of the program.
    login->btnCancelar->click();
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(terminaciones, 1);
    EXPECT_FALSE(login->TieneMotor());
}

TEST_F(Login, ContextMenuOpensTheMaintenanceWindowInEditModeForTheSelectedConnection)
{
    GuardarConexion(QStringLiteral("Local"), qm::taLocal, {}, Carpeta());
    Abrir();
    // The handler cancels the maintenance window so that trigger returns; the login stays open
    // with the same connection selected.
    vnxtest::AlMostrarModal<TMttoConexionesFormConver>([](TMttoConexionesFormConver* forma) {
        EXPECT_FALSE(forma->EsAlta());
        EXPECT_EQ(forma->edtNombre->text(), QStringLiteral("Local"));
        Captura(*forma, QStringLiteral("mantenimiento_conexiones"));
        forma->btnCancelar->click();
    });
    login->miAbrir->trigger();
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(login->cmbxConexion->currentText(), QStringLiteral("Local"));
}

TEST_F(Login, AMissingToolIsNamedAsSuchNotAsAProblemOfConfig)
{
    GuardarConexion(QStringLiteral("Local"), qm::taLocal, {}, Carpeta());
    const std::string fb5 = datos.working() + "/Firebird5";
    // The Firebird5 tools folder is moved aside so that the tool check fails before Config is
    // read.
    std::filesystem::rename(fb5, fb5 + "-fuera");
    Abrir();
    const auto mensaje = Responder();
    Entrar(Password());
    // It is moved back straight after the click and before the checks, so later tests find it in
    // place whatever the expectations show.
    std::filesystem::rename(fb5 + "-fuera", fb5);
    EXPECT_EQ(*mensaje, TvnxTextosRevision::Herramientas(5, q(fb5)) + " ... " + TvnxTextosRevision::CarpetaNoExiste(q(fb5)));
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(principal->isVisible());
    EXPECT_EQ(terminaciones, 0);
}

TEST_F(Login, ASecondOkIsIgnoredAndACloseWaitsWhileTheChecksRun)
{
    GuardarConexion(QStringLiteral("Local"), qm::taLocal, {}, Carpeta());
    // Config's header read goes on only once the test lets it; each read leaves a line.
    const std::string lecturas = datos.root() + "/lecturas", sigue = datos.root() + "/sigue";
    datos.replaceTool("Firebird3", "gstat",
                      "echo x >> '" + lecturas + "'\nfor i in $(seq 3000); do [ -e '" + sigue +
                          "' ] && break; sleep 0.02; done\nexec '" +
                          FirebirdWorkingFolder::originalTool("Firebird3", "gstat") + "' \"$@\"");
    Abrir();
    bool hecho = false, visible = false;
    QTimer vigilante;
    QObject::connect(&vigilante, &QTimer::timeout, [&] {
        if (hecho || !std::filesystem::exists(lecturas))
            return;
        hecho = true;
        login->btnAceptar->click();
        login->close();
        // Visibility is taken right after the close, while the check is still held, to show that
        // the close waited.
        visible = login->isVisible();
        // Writing sigue releases gstat, so the held check can finish.
        std::ofstream(sigue).put('\n');
    });
    vigilante.start(5);
    // Entrar returns only after the check ends, and the watcher's timer fires inside it.
    Entrar(Password());

    ASSERT_TRUE(hecho);
    EXPECT_TRUE(visible) << "the close waited for the check";
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(principal->isVisible()) << "closed during the check: nothing is handed over";
    // A single line means a single gstat run, so the second click did not start a second check.
    EXPECT_EQ(FirebirdWorkingFolder::readFile(lecturas), "x\n") << "the second Aceptar started no second check";
    // The close made during the check ends the program once that check is over.
    EXPECT_EQ(terminaciones, 1);
    EXPECT_FALSE(login->TieneMotor());
}
