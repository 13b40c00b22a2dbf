#pragma once
// The suite's message dialog: every error, warning and question is shown in
// it, with Spanish captions and buttons, our own icons, at the scale of the
// window that asked for it.
#include <QDialog>
#include <QString>

#include <cstdint>

class QPushButton;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button indices; a set of buttons is a mask with bit i for button i.
enum TMsgDlgBtn {
    mbYes, mbNo, mbOK, mbAbort, mbRetry, mbIgnore, mbCancel, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbDetails
};
using TMsgDlgButtons = std::uint16_t;
constexpr TMsgDlgButtons Botones(std::initializer_list<TMsgDlgBtn> aBotones)
{
    TMsgDlgButtons mascara = 0;
    for (TMsgDlgBtn b : aBotones)
        mascara = static_cast<TMsgDlgButtons>(mascara | (1u << b));
    return mascara;
}

// Modal results.
enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

// Tag of the default button.
inline constexpr int TagBotonDefault = 999;

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* aOwner);

    int HorizontalMargin = 8;
    int VerticalMargin = 8;
    int HelpContext = 0;
    QString HelpFile;
    // Whether a position was given; otherwise the dialog centres itself when shown.
    bool PosicionFija = false;

    void SetBotonCancelar(QPushButton* aBoton) { FBotonCancelar = aBoton; }

    void reject() override;

signals:
    // "Ayuda" asks for the dialog's help context.
    void AyudaSolicitada(int aHelpContext, const QString& aHelpFile);

protected:
    void showEvent(QShowEvent* aEvento) override;
    void keyPressEvent(QKeyEvent* aEvento) override;

private:
    // The dialog has been scaled since it was built, so it lays itself out
    // again with the standard 8-point font at its scale.
    void Acomodar();

    QPushButton* FBotonCancelar = nullptr;
};

// A new dialog, not shown yet. aOwner may be null (no owner window).
TMessageForm* CrearDialogoMensaje(QObject* aOwner, const QString& aMsg, TMsgDlgType aDlgType, const QString& aCaption,
                                  TMsgDlgButtons aButtons, int aDefaultIndex, int aCancelIndex);
// Shows a dialog modally and answers its modal result; 0 when the owner
// belongs to no window (its owner chain reaches the application) and nothing
// was shown. X, Y < 0: centred on the owner window, or on the screen.
int DialogoMensajePos(QObject* aOwner, const QString& aMsg, TMsgDlgType aDlgType, const QString& aCaption,
                      TMsgDlgButtons aButtons, int aDefaultIndex, int aCancelIndex, int aHelpCtx, int X, int Y,
                      const QString& aHelpFileName);
int DialogoMensaje(QObject* aOwner, const QString& aMsg, TMsgDlgType aDlgType, const QString& aCaption,
                   TMsgDlgButtons aButtons, int aDefaultIndex, int aCancelIndex, int aHelpCtx);
// "&Sí" / "&No" under the application's title: 6 or 7 (0 when nothing was shown).
int PreguntarSiNo(QObject* aOwner, const QString& aMsg, bool aDefaultNo);
void MensajeAdvertencia(QObject* aOwner, const QString& aMsg);
void MensajeError(QObject* aOwner, const QString& aMsg);

// The application's title, the caption of the suite's boxes.
QString TituloAplicacion();
