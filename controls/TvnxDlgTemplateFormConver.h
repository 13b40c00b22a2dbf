#pragma once
// The converter's own dialog template: the dialog frame of TvnxDlgMarco with
// the converter's context menus (variant B) and help contexts 1001 and 1002
// on the buttons, brought to the foreground when shown. No scaling, timer or
// DPI handling: a lighter twin of TDlgTemplateForm, not a descendant of it.
//
// Built in two steps like TDlgTemplateForm: a descendant constructs the
// template with Derivada, builds its controls, then calls its FormCreate.
#include "TvnxDlgMarco.h"

class TvnxDlgTemplateFormConver : public TvnxDlgMarco {
    Q_OBJECT
public:
    explicit TvnxDlgTemplateFormConver(QWidget* AOwner = nullptr);

protected:
    struct Derivada {};
    TvnxDlgTemplateFormConver(QWidget* AOwner, Derivada) : TvnxDlgMarco(AOwner) {}

    // The creation and show steps; a descendant runs these first, then its own.
    virtual void FormCreate();
    virtual void FormShow();

    void showEvent(QShowEvent* aEvento) override;
};
