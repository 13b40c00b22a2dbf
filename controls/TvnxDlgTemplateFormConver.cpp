/*
 * Implements the converter's template: the plain constructor runs FormCreate at once, and each
 * show asked for by the program runs FormShow, which centres once, raises the window and removes
 * frames from Tab.
 */
#include "TvnxDlgTemplateFormConver.h"

#include "vnxMenus.h"

#include <QShowEvent>

TvnxDlgTemplateFormConver::TvnxDlgTemplateFormConver(QWidget* AOwner) : TvnxDlgMarco(AOwner)
{
    FormCreate();
}

void TvnxDlgTemplateFormConver::FormCreate()
{
    AsignarMenusContextuales(this, TvnxVarianteMenu::B);
    btnAceptar->HelpContext = 1001;
    btnCancelar->HelpContext = 1002;
}

void TvnxDlgTemplateFormConver::showEvent(QShowEvent* aEvento)
{
    TvnxDlgMarco::showEvent(aEvento);
    if (!aEvento->spontaneous())
        FormShow();
}

void TvnxDlgTemplateFormConver::FormShow()
{
    CentrarAlMostrar();
    TraerAlFrente();
    QuitarMarcosDelTab();
}
