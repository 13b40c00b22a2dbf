/*
 * Implements the general dialog template. Construction makes the bring-to-front timer; FormCreate
 * sets menus, help contexts, scaling flags and the creation top; and each show asked for by the
 * program runs FormShow, which scales, centres and raises the window. The timer handler uses
 * FTopInicial to bring back a window that has fallen off the screen. On Windows, the DPI-change
 * message is answered before the base class sees it.
 */
#include "TDlgTemplateForm.h"

#include "DADataset.h"
#include "vnxEscalamiento.h"
#include "vnxMenus.h"

#include <QApplication>
#include <QScreen>
#include <QShowEvent>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

TDlgTemplateForm::TDlgTemplateForm(QWidget* AOwner) : TDlgTemplateForm(AOwner, Derivada{})
{
    FormCreate();
}

TDlgTemplateForm::TDlgTemplateForm(QWidget* AOwner, Derivada) : TvnxDlgMarco(AOwner)
{
    tmrBringToFront = new QTimer(this);
    tmrBringToFront->setObjectName(QStringLiteral("tmrBringToFront"));
    // Created stopped; it fires only after a descendant starts it.
    tmrBringToFront->setInterval(1000);
    connect(tmrBringToFront, &QTimer::timeout, this, &TDlgTemplateForm::tmrBringToFrontTimer);
}

void TDlgTemplateForm::FormCreate()
{
    AsignarMenusContextuales(this, TvnxVarianteMenu::A);
    btnAceptar->HelpContext = 1001;
    btnCancelar->HelpContext = 1002;
    FAplicarEscalaVisual = true;
    // A dialog of a window that follows the main window's zoom follows it too.
    FEscalarByFormaPrincipal =
        parent() != nullptr && TvnxEscalamientoFuncs::EsResolucionesPv(QString::fromLatin1(parent()->metaObject()->className()));
    // Recorded at creation, before centring moves the window; the timer handler moves the window
    // back to this top.
    FTopInicial = y();
}

void TDlgTemplateForm::showEvent(QShowEvent* aEvento)
{
    TvnxDlgMarco::showEvent(aEvento);
    // Spontaneous shows come from the window system, such as a restore from minimised; only shows
    // asked for by the program run FormShow.
    if (!aEvento->spontaneous())
        FormShow();
}

void TDlgTemplateForm::FormShow()
{
    if (FAplicarEscalaVisual) {
        TvnxEscalamientoFuncs::CrearEscalamientoFuncs();
        TvnxEscalamientoFuncs::Instancia().EscalarDialogo(
            this, [this](QObject* Sender) { DoTerminaEscala(Sender); }, FEscalarByFormaPrincipal);
    }
    CentrarAlMostrar();
    TraerAlFrente();
    QuitarMarcosDelTab();
}

void TDlgTemplateForm::DoTerminaEscala(QObject*) {}

void TDlgTemplateForm::tmrBringToFrontTimer()
{
    if (isMinimized() || QApplication::activeWindow() != this) {
        tmrBringToFront->stop();
        // The timer runs again even when the window cannot take the focus.
        struct Reanudar {
            QTimer* t;
            ~Reanudar() { t->start(); }
        } reanudar{tmrBringToFront};
        if (isMinimized())
            showNormal();
        activateWindow();
        raise();
    }
    if (QScreen* pantalla = QGuiApplication::primaryScreen();
        pantalla != nullptr && pantalla->availableGeometry().bottom() < y())
        move(x(), FTopInicial);
}

bool TDlgTemplateForm::LeerElemento(TvnxDADataset* aIBDataSet, int aId)
{
    aIBDataSet->Close();
    // The identifier goes into the first parameter while the dataset is closed, so that Open reads
    // the record again.
    aIBDataSet->Params().Items(0)->SetValue(aId);
    aIBDataSet->Open();
    aIBDataSet->First();
    return !aIBDataSet->IsEmpty();
}

bool TDlgTemplateForm::WMDpiChanged(unsigned aMensaje, qintptr* aResult)
{
    if (aMensaje != WM_DPICHANGED_MSG)
        return false;
    *aResult = 0;
    return true;
}

bool TDlgTemplateForm::nativeEvent(const QByteArray& aTipo, void* aMensaje, qintptr* aResult)
{
#ifdef Q_OS_WIN
    if (aTipo == "windows_generic_MSG" && WMDpiChanged(static_cast<MSG*>(aMensaje)->message, aResult))
        return true;
#endif
    return TvnxDlgMarco::nativeEvent(aTipo, aMensaje, aResult);
}
