#pragma once
// The first window the operator sees: a named connection of the catalogue
// and the password of SYSDBA. The connection must be on this machine; the
// password is proven against the connection's Config.fdb (the archived one
// once Config is converted); then the connection is remembered for this user,
// the conversion window receives data folder, server, user and password and
// is shown, and this window closes. Closing it any other way ends the program.
#include "IvnxFirebirdProcCaller.h"
#include "TvnxConexiones.h"
#include "TvnxDlgTemplateFormConver.h"
#include "ValidacionLogin.h"
#include "vnxDBComboBox.h"
#include "vnxEdit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class TQuillmastFrm;
class TvnxFirebirdProc;
class TvnxParametrosDeSesion;

class TvnxDlgLogin : public TvnxDlgTemplateFormConver, public IvnxFirebirdProcCaller {
    Q_OBJECT
public:
    // APrincipal: the conversion window, created first and hidden.
    TvnxDlgLogin(QWidget* AOwner, TQuillmastFrm* APrincipal);
    ~TvnxDlgLogin() override;

    QLabel* imgLogo;
    TvnxLabel* lblInfo;
    TvnxLabel* lblUsuario;
    TvnxLabel* lblConexion;
    TvnxLabel* lblPassword;
    TvnxEdit* edtUsuario;
    TvnxDBComboBox* cmbxConexion;
    TvnxEdit* edtPassword;
    QMenu* ppmnConexion;
    QAction* miAbrir;
    QAction* miNuevo;

    // Handlers (the controls are connected to them).
    void btnAceptarClick();
    void btnCancelarClick();
    void edtPasswordChange();
    void miAbrirClick();
    void miNuevoClick();

    // The engine's callbacks: only the on-disk-structure check runs here.
    void Log(const QString& AMensaje) override;
    void ProcessMessages() override;
    bool GetCancelar() override;
    void MostrarAnimacionAvance(const QString& ATexto) override;
    void ReportarBDConvertida(const QString& ABD) override;
    void OcultarAnimacionAvance() override;

    qm::TvnxConexiones* Conexiones() const { return FConexiones; }
    bool TieneMotor() const { return FFirebirdProc != nullptr; }
    // Ends the program (closing without a hand-over); replaceable so a test can see it.
    std::function<void()> TerminarAplicacion;

    // Where the user's remembered connection is kept.
    static QString ClaveConfiguracion() { return QStringLiteral("\\Software\\Velantix\\Ostravelin2019"); }

protected:
    void FormCreate() override;
    void FormShow() override;
    void closeEvent(QCloseEvent* AEvento) override;
    void reject() override;

private:
    void ConstruirControles();
    void HabilitarAceptar();
    void ValidarAcceso(const TvnxParametrosDeSesion& AParametros);
    std::optional<TvnxDestinoLogin> ValidarLogin();
    void GuardarConfiguracion();
    void RecuperarConfiguracion();
    void MostrarError(const QString& AMensaje);
    // The settings messages: the same error box, owned by this window.
    void MostrarErrorConfiguracion(const QString& AMensaje);

    qm::TvnxConexiones* FConexiones = nullptr;
    std::unique_ptr<TvnxFirebirdProc> FFirebirdProc;
    QPointer<TQuillmastFrm> FPrincipal;
    bool FValidando = false;       // the login's checks run (they let events through)
    bool FCerrarPendiente = false; // closed meanwhile: closes once they returned
};
