/*
 * Builds the login dialog's controls in code, fills the connection box from the stored catalogue
 * in the user's collation order, and on each show reselects the connection remembered for this
 * user. Pressing Aceptar runs ValidarLogin under a wait cursor. On success the connection is
 * saved, the main window receives the destination and password through RecibirAcceso, and the
 * dialog closes. The checks pump events through ProcessMessages, so FValidando and
 * FCerrarPendiente hold back a close requested meanwhile until the checks return. Closing frees
 * the engine and calls TerminarAplicacion when the main window is gone or not visible.
 */
#include "TvnxDlgLogin.h"

#include "FirebirdProc.h"
#include "ParametrosDeSesion.h"
#include "QuillmastFrm.h"
#include "TMttoConexionesFormConver.h"
#include "TxmlRegistry.h"
#include "ValidacionLogin.h"
#include "vnxDialogos.h"
#include "vnxMenus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The wait cursor of the login's validation, taken back on every way out.
class CursorEspera {
public:
    // Each construction pushes one override cursor and its destruction pops it, so the stack stays
    // balanced even when the validation throws.
    CursorEspera() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QGuiApplication::restoreOverrideCursor(); }
    // Copying is forbidden because a copy would pop a cursor it never pushed.
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

// Exception texts are read as UTF-8, so accented messages keep their characters.
QString Mensaje(const std::exception& AError) { return QString::fromUtf8(AError.what()); }

// Places a label at a fixed point and sizes it to its text; the parent owns it through Qt's object
// tree.
TvnxLabel* Etiqueta(const QString& ATexto, const QPoint& APosicion, QWidget* APadre)
{
    auto* etiqueta = new TvnxLabel(ATexto, APadre);
    etiqueta->move(APosicion);
    etiqueta->adjustSize();
    return etiqueta;
}

} // namespace

TvnxDlgLogin::TvnxDlgLogin(QWidget* AOwner, TQuillmastFrm* APrincipal)
    : TvnxDlgTemplateFormConver(AOwner, Derivada{}), FPrincipal(APrincipal)
{
    TerminarAplicacion = [] { QApplication::quit(); };
    // This must run before FormCreate, which writes into the combo box, the edits and the logo
    // label created here.
    ConstruirControles();
    FormCreate();
}

TvnxDlgLogin::~TvnxDlgLogin() = default;

void TvnxDlgLogin::ConstruirControles()
{
    // Every geometry below is absolute and assumes this 383 by 200 client area.
    SetTamanoCliente(383, 200);
    setWindowTitle(QStringLiteral("Bienvenido"));
    // Only the system menu: no help button on the login.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(-1, 0, 384, 76);

    lblInfo = new TvnxLabel(QStringLiteral("Escriba los datos de usuario Velantix para iniciar la sesión."), this);
    lblInfo->setGeometry(8, 86, 277, 13);
    lblInfo->setWordWrap(true);
    // adjustSize picks the wrapped height, and the width is then pinned back to 277 so the text
    // wraps in the column left of the buttons.
    lblInfo->adjustSize();
    lblInfo->resize(277, lblInfo->height());

    edtUsuario = new TvnxEdit(this);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setGeometry(112, 113, 173, 21);
    edtUsuario->setMaxLength(31);
    // FormCreate fixes the user to SYSDBA; with ClickFocus and no place in the tab chain below,
    // the field only shows it.
    edtUsuario->setNoEditable(true);
    edtUsuario->setFocusPolicy(Qt::ClickFocus);
    // The ampersand gives an Alt mnemonic that, through setBuddy, moves focus to the edit.
    lblUsuario = Etiqueta(QStringLiteral("&Nombre de usuario:"), {8, 117}, this);
    lblUsuario->setBuddy(edtUsuario);

    cmbxConexion = new TvnxDBComboBox(this);
    cmbxConexion->setObjectName(QStringLiteral("cmbxConexion"));
    cmbxConexion->setGeometry(112, 141, 173, 21);
    cmbxConexion->setMaxVisibleItems(8);
    cmbxConexion->view()->setMinimumWidth(171);
    cmbxConexion->UseHomeEndKeys = false;
    // Its own menu instead of the library's standard one.
    cmbxConexion->PopupMenuStd = false;
    lblConexion = Etiqueta(QStringLiteral("Cone&xión:"), {8, 145}, this);
    lblConexion->setBuddy(cmbxConexion);

    edtPassword = new TvnxEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setGeometry(112, 169, 173, 21);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Nine characters: the server's own limit is eight, the suite's edit allows one more.
    edtPassword->setMaxLength(9);
    lblPassword = Etiqueta(QStringLiteral("&Contraseña:"), {8, 173}, this);
    lblPassword->setBuddy(edtPassword);
    // Every keystroke re-evaluates whether Aceptar is enabled.
    connect(edtPassword, &QLineEdit::textChanged, this, &TvnxDlgLogin::edtPasswordChange);

    btnAceptar->setGeometry(301, 86, 75, 22);
    btnCancelar->setGeometry(301, 114, 75, 22);
    // Direct links to accept and reject are dropped so Aceptar validates first and both buttons
    // end in close, where closeEvent decides what happens.
    disconnect(btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAceptar, &QPushButton::clicked, this, &TvnxDlgLogin::btnAceptarClick);
    disconnect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCancelar, &QPushButton::clicked, this, &TvnxDlgLogin::btnCancelarClick);

    setTabOrder(cmbxConexion, edtPassword);
    setTabOrder(edtPassword, btnAceptar);
    setTabOrder(btnAceptar, btnCancelar);

    ppmnConexion = new QMenu(this);
    ppmnConexion->setObjectName(QStringLiteral("ppmnConexion"));
    miAbrir = ppmnConexion->addAction(QStringLiteral("&Abrir conexión"), this, &TvnxDlgLogin::miAbrirClick);
    miNuevo = ppmnConexion->addAction(QStringLiteral("&Nueva conexión"), this, &TvnxDlgLogin::miNuevoClick);
    // A right click then emits a widget-local point, which the lambda maps to screen coordinates
    // for the popup.
    cmbxConexion->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cmbxConexion, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APunto) { ppmnConexion->popup(cmbxConexion->mapToGlobal(APunto)); });
}

void TvnxDlgLogin::FormCreate()
{
    TvnxDlgTemplateFormConver::FormCreate();
    // Parented to the dialog, so it is freed with it.
    FConexiones = new qm::TvnxConexiones(this);
    QStringList nombres;
    FConexiones->GetNames(nombres);
    QCollator orden;  // the user's locale
    orden.setCaseSensitivity(Qt::CaseInsensitive);
    // Case-insensitive and stable: "beta", "Alfa", "alfa" sorts to "Alfa", "alfa", "beta", with
    // the two equal names keeping their catalogue order.
    std::stable_sort(nombres.begin(), nombres.end(),
                     [&orden](const QString& a, const QString& b) { return orden.compare(a, b) < 0; });
    cmbxConexion->clear();
    cmbxConexion->addItems(nombres);
    // An empty catalogue leaves the box with no selection.
    if (cmbxConexion->count() > 0)
        cmbxConexion->setCurrentIndex(0);

    edtPassword->clear();
    edtUsuario->setText(QStringLiteral("SYSDBA"));
    imgLogo->setPixmap(QPixmap(QStringLiteral(":/vnx/PNG/InicioSesion")));
    btnAceptar->HelpContext = 0;
    btnCancelar->HelpContext = 0;
    // Created last and released in closeEvent; TieneMotor reports whether it still exists.
    FFirebirdProc = std::make_unique<TvnxFirebirdProc>();
}

void TvnxDlgLogin::FormShow()
{
    TvnxDlgTemplateFormConver::FormShow();
    // The user is fixed, so the password is the only field left to type.
    edtPassword->setFocus();
    HabilitarAceptar();
    // Runs on every show and overrides the first-item choice made in FormCreate.
    RecuperarConfiguracion();
}

void TvnxDlgLogin::HabilitarAceptar()
{
    // With the user always SYSDBA, this in practice waits for a non-empty password.
    btnAceptar->setEnabled(!edtUsuario->text().isEmpty() && !edtPassword->text().isEmpty());
}

void TvnxDlgLogin::edtPasswordChange() { HabilitarAceptar(); }

void TvnxDlgLogin::RecuperarConfiguracion()
{
    try {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_CURRENT_USER);
        registro.OpenKey(ClaveConfiguracion(), true);
        // The match is exact and case-sensitive; a renamed or deleted connection gives -1, and the
        // first item is chosen instead.
        const int i = cmbxConexion->findText(registro.ReadString(QStringLiteral("Conexión")),
                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0)
            cmbxConexion->setCurrentIndex(i);
        else if (cmbxConexion->count() > 0)
            cmbxConexion->setCurrentIndex(0);
        registro.CloseKey();
    } catch (const std::exception&) {
        // The failure is only reported; the dialog stays usable with whatever selection the box
        // already had.
        MostrarErrorConfiguracion(QStringLiteral("No se pudo recuperar la confíguración del usuario."));
    }
}

void TvnxDlgLogin::GuardarConfiguracion()
{
    try {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_CURRENT_USER);
        registro.OpenKey(ClaveConfiguracion(), true);
        // Usuario is written, but only Conexión is read back by RecuperarConfiguracion.
        registro.WriteString(QStringLiteral("Usuario"), edtUsuario->text());
        registro.WriteString(QStringLiteral("Conexión"), cmbxConexion->currentText());
        registro.CloseKey();
    } catch (const std::exception&) {
        // The login goes on: only remembering the connection failed.
        MostrarErrorConfiguracion(QStringLiteral("No se pudo guardar la confíguración del usuario."));
    }
}

void TvnxDlgLogin::ValidarAcceso(const TvnxParametrosDeSesion& AParametros)
{
    TvnxValidacionLogin::ValidarAcceso(AParametros, cmbxConexion->currentText());
}

// The checks let events through while a tool runs: a second "Aceptar"
// meanwhile is ignored, and a close waits until they returned, because they
// use the engine the close would free.
void TvnxDlgLogin::btnAceptarClick()
{
    // Guards against a second click that arrives while the checks are pumping events.
    if (FValidando)
        return;
    FValidando = true;
    const std::optional<TvnxDestinoLogin> destino = ValidarLogin();
    // The flag is cleared before the pending close is replayed, so closeEvent accepts that close
    // instead of deferring it again.
    FValidando = false;
    if (FCerrarPendiente) {
        FCerrarPendiente = false;
        // The deferred close wins even over a successful validation: nothing is handed over.
        close();
        return;
    }
    if (!destino)
        return;
    if (FPrincipal)
        FPrincipal->RecibirAcceso(destino->RutaDirDatos, destino->Server, QStringLiteral("SYSDBA"), edtPassword->text());
    // closeEvent then ends the program only if the main window is not visible by this point.
    close();
}

// Where the connection leads once every check passed; none after showing why not.
std::optional<TvnxDestinoLogin> TvnxDlgLogin::ValidarLogin()
{
    TvnxDestinoLogin destino;
    {
        // The cursor lives for the whole try statement, its handlers included, and is restored
        // before the destination is returned.
        CursorEspera espera;
        try {
            // A fresh catalogue: the stored connections as they are now.
            destino = TvnxValidacionLogin::DestinoDeConexion(cmbxConexion->currentText());
            TvnxValidacionLogin::RevisarHerramientas();
            // The engine and this dialog, as its caller, are passed in; that is how
            // ProcessMessages runs during the check.
            const QString carpeta = TvnxValidacionLogin::CarpetaValidacion(*FFirebirdProc, *this, destino.RutaDirDatos);
            ValidarAcceso(TvnxValidacionLogin::ParametrosDeValidacion(edtUsuario->text(), edtPassword->text(),
                                                                      destino.Server, carpeta));
            // Saved only after access is granted; a saving failure shows a message but does not
            // stop the login.
            GuardarConfiguracion();
        } catch (const TvnxExceptionConexionRemota& error) {
            // A remote-connection error leaves the focus where it is, since the password is not at
            // fault; every other error returns the focus to the password.
            MostrarError(Mensaje(error));
            return std::nullopt;
        } catch (const std::exception& error) {
            MostrarError(Mensaje(error));
            edtPassword->setFocus();
            return std::nullopt;
        }
    }
    return destino;
}

void TvnxDlgLogin::btnCancelarClick() { close(); }

// Esc goes through close as well, so the rules in closeEvent apply to it.
void TvnxDlgLogin::reject() { close(); }

void TvnxDlgLogin::closeEvent(QCloseEvent* AEvento)
{
    // The checks still use the engine, so the close is recorded and replayed by btnAceptarClick
    // once they return.
    if (FValidando) {
        FCerrarPendiente = true;
        AEvento->ignore();
        return;
    }
    // The engine is freed before the close is accepted.
    FFirebirdProc.reset();
    AEvento->accept();
    // FPrincipal is a QPointer, so a destroyed main window reads as null here.
    if (!FPrincipal || !FPrincipal->isVisible())
        TerminarAplicacion();
}

void TvnxDlgLogin::miAbrirClick()
{
    try {
        FConexiones->SetConexionActual(cmbxConexion->currentText());
    } catch (const std::exception& error) {
        MostrarError(Mensaje(error));
        return;
    }
    EjecutarMttoConexiones(this, FConexiones, false, cmbxConexion);
}

void TvnxDlgLogin::miNuevoClick() { EjecutarMttoConexiones(this, FConexiones, true, cmbxConexion); }

void TvnxDlgLogin::MostrarError(const QString& AMensaje)
{
    // No parent: unlike MostrarErrorConfiguracion, this box is not owned by the dialog.
    DialogoMensaje(nullptr, AMensaje, TMsgDlgType::mtError, TituloAplicacion(), Botones({mbOK}), mbOK, mbOK, 0);
}

void TvnxDlgLogin::MostrarErrorConfiguracion(const QString& AMensaje)
{
    DialogoMensaje(this, AMensaje, TMsgDlgType::mtError, TituloAplicacion(), Botones({mbOK}), mbOK, mbOK, 0);
}

// ---- The engine's callbacks ---------------------------------------------------

void TvnxDlgLogin::Log(const QString&) {}

// This is what lets a second click or a close reach the dialog while it is validating.
void TvnxDlgLogin::ProcessMessages() { QCoreApplication::processEvents(); }

// The login's checks are never cancelled from here.
bool TvnxDlgLogin::GetCancelar() { return false; }

void TvnxDlgLogin::MostrarAnimacionAvance(const QString&) {}

void TvnxDlgLogin::ReportarBDConvertida(const QString&) {}

void TvnxDlgLogin::OcultarAnimacionAvance() {}
