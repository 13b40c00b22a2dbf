#pragma once
// The library's general dialog template: the dialog frame of TvnxDlgMarco,
// the standard context menus on the edits (variant A), help contexts 1001 and
// 1002 on the buttons, visual scaling when shown, a bring-to-front timer for
// descendants that want one, no platform rescaling on a DPI change, and the
// reading of one record by its identifier.
//
// Creation in two steps, as a designed window is built: the controls first,
// then the creation steps, which need every control of the window. A window
// of this class alone is complete when constructed; a descendant constructs
// the template with TDlgTemplateForm::Derivada, builds its own controls and
// then calls its FormCreate, which runs the template's steps before its own.
#include "TvnxDlgMarco.h"

#include <QTimer>

class TvnxDADataset;

class TDlgTemplateForm : public TvnxDlgMarco {
    Q_OBJECT
public:
    explicit TDlgTemplateForm(QWidget* AOwner = nullptr);

    // Disabled; the templates never enable it (default interval 1000 ms).
    QTimer* tmrBringToFront;

    bool AplicarEscalaVisual() const { return FAplicarEscalaVisual; }
    void SetAplicarEscalaVisual(bool aValor) { FAplicarEscalaVisual = aValor; }
    bool EscalarByFormaPrincipal() const { return FEscalarByFormaPrincipal; }
    void SetEscalarByFormaPrincipal(bool aValor) { FEscalarByFormaPrincipal = aValor; }
    int TopInicial() const { return FTopInicial; }

    // Reads the record aId through a dataset whose first parameter is the
    // identifier: true when it exists (the dataset is left open on it).
    bool LeerElemento(TvnxDADataset* aIBDataSet, int aId);

    // The platform message WM_DPICHANGED is answered with 0 and nothing else,
    // so the platform does not rescale the window: scaling stays with the
    // suite's own routine. True when aMensaje was that message.
    static constexpr unsigned WM_DPICHANGED_MSG = 0x02E0;
    static bool WMDpiChanged(unsigned aMensaje, qintptr* aResult);

    // A minimised or inactive window is focused and brought to the front; a
    // window whose top lies below the primary work area goes back to its
    // creation top.
    void tmrBringToFrontTimer();

protected:
    struct Derivada {};
    TDlgTemplateForm(QWidget* AOwner, Derivada);

    // The creation steps; a descendant runs these first, then its own.
    virtual void FormCreate();
    // The show steps; a descendant runs these first, then its own.
    virtual void FormShow();
    // Run when scaling has finished, also when it failed. Empty here.
    virtual void DoTerminaEscala(QObject* Sender);

    void showEvent(QShowEvent* aEvento) override;
    bool nativeEvent(const QByteArray& aTipo, void* aMensaje, qintptr* aResult) override;

private:
    int FTopInicial = 0;
    bool FAplicarEscalaVisual = false;
    bool FEscalarByFormaPrincipal = false;
};
