#pragma once
// What the suite's two dialog templates share: the dialog frame (system menu
// and help icons, fixed border, button-face colour, Tahoma 8 points), the
// Enter-as-Tab component and the OK and Cancel buttons at the right. Not a
// window to show on its own: see TDlgTemplateForm and
// TvnxDlgTemplateFormConver.
#include "vnxButton.h"
#include "vnxEnterAsTab.h"

#include <QDialog>

class TvnxDlgMarco : public QDialog {
    Q_OBJECT
public:
    TvnxEnterAsTab* entrtbDlg;
    TvnxButton* btnAceptar;
    TvnxButton* btnCancelar;

    // Client size of the design; each descendant sets its own.
    static constexpr int AnchoDiseno = 362;
    static constexpr int AltoDiseno = 159;

    // Sets the client size of the design (the window keeps a dialog border:
    // the user does not resize it).
    void SetTamanoCliente(int aAncho, int aAlto);

protected:
    explicit TvnxDlgMarco(QWidget* AOwner);

    // Show steps shared by both templates: the window comes to the
    // foreground, and embedded frames (TvnxFrame) leave the Tab order.
    void TraerAlFrente();
    void QuitarMarcosDelTab();
    // Centred on the owner window, or on the screen without one; once, on
    // the first show, as a designed position is.
    void CentrarAlMostrar();

private:
    bool FCentrado = false;
};
