/*
 * Builds the shared dialog frame, its Enter-as-Tab component and the OK and Cancel buttons. Also
 * holds the show steps both templates call from FormShow: centring once, raising and activating,
 * and taking frames out of the Tab order.
 */
#include "TvnxDlgMarco.h"

#include "TvnxFrame.h"
#include "vnxFuentes.h"

#include <QApplication>
#include <QScreen>

TvnxDlgMarco::TvnxDlgMarco(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setFont(FuenteTahoma(8));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setSizeGripEnabled(false);
    resize(AnchoDiseno, AltoDiseno);

    entrtbDlg = new TvnxEnterAsTab(this);
    entrtbDlg->setObjectName(QStringLiteral("entrtbDlg"));
    entrtbDlg->setGeometry(284, 64, 23, 22);

    btnAceptar = new TvnxButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setGeometry(280, 8, 75, 22);
    btnAceptar->setDefault(true);
    // A click calls accept() unless a descendant disconnects it, as the connection dialog does.
    connect(btnAceptar, &QPushButton::clicked, this, &QDialog::accept);

    btnCancelar = new TvnxButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setGeometry(280, 36, 75, 22);
    // Esc reaches reject(): the cancel button's modal result.
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(btnAceptar, btnCancelar);
}

void TvnxDlgMarco::SetTamanoCliente(int aAncho, int aAlto) { resize(aAncho, aAlto); }

void TvnxDlgMarco::TraerAlFrente()
{
    raise();
    activateWindow();
}

void TvnxDlgMarco::QuitarMarcosDelTab()
{
    for (TvnxFrame* marco : findChildren<TvnxFrame*>())
        marco->setFocusPolicy(Qt::NoFocus);
}

void TvnxDlgMarco::CentrarAlMostrar()
{
    if (FCentrado)
        return;
    // Set before any early return, so a show without an owner or a screen is not retried later.
    FCentrado = true;
    QRect area;
    if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr)
        area = owner->frameGeometry();
    else if (QScreen* pantalla = QGuiApplication::primaryScreen())
        area = pantalla->availableGeometry();
    else
        return;
    QRect marco = frameGeometry();
    // Example: an owner frame from 0,0 to 799,599 has centre 399,299, and the dialog's frame is
    // moved so that its own centre lies there.
    marco.moveCenter(area.center());
    move(marco.topLeft());
}
