#include "vnxDatosForma.h"

#include "vnxEscalamiento.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect Escritorio()
{
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    return pantalla != nullptr ? pantalla->virtualGeometry() : QRect(0, 0, 1024, 768);
}

void CentrarEnEscritorio(QWidget* aForm)
{
    const QRect escritorio = Escritorio();
    const QSize marco = aForm->frameGeometry().size();
    aForm->move(escritorio.x() + (escritorio.width() - marco.width()) / 2,
                escritorio.y() + (escritorio.height() - marco.height()) / 2);
}

} // namespace

QString ClaveForma(const QWidget* aForm)
{
    const int n = 0;
    const QString s;
    return QStringLiteral("\\Software\\Velantix\\") + QString::number(n) + '\\' + s + '\\' + aForm->windowTitle();
}

int EscalaSistemaMaxima()
{
    return std::min(TvnxEscalamientoFuncs::EscalaSistema(), TvnxEscalamientoFuncs::EscalaMaxima);
}

int LeerZoom(const QWidget*)
{
    return EscalaSistemaMaxima();
}

void GuardarDatosForma(const QWidget*, bool) {}

void RestaurarDimensiones(QWidget* aForm)
{
    CentrarEnEscritorio(aForm);
    AjustarAlEscritorio(aForm);
}

void AjustarAlEscritorio(QWidget* aForm)
{
    const QRect escritorio = Escritorio();
    const QRect marco = aForm->frameGeometry();
    // The frame may be larger than the client area; sizes below are frame sizes.
    const QSize borde = marco.size() - aForm->size();
    int left = marco.x(), top = marco.y(), width = marco.width(), height = marco.height();
    if (left < 0 || left + width > escritorio.width())
        left = 0;
    if (top < 0 || top + height > escritorio.height())
        top = 0;
    if (left + width > escritorio.width())
        width = escritorio.width() - left;
    if (top + height > escritorio.height())
        height = escritorio.height() - top;
    aForm->move(left, top);
    aForm->resize(width - borde.width(), height - borde.height());
}
