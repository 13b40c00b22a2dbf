#include "vnxDatosForma.h"

#include "TxmlRegistry.h"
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

int LeerZoom(const QWidget* aForm)
{
    const int maxima = EscalaSistemaMaxima();
    int zoom = 0;
    try {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_CURRENT_USER);
        if (!registro.OpenKey(ClaveForma(aForm), false))
            return maxima;
        zoom = registro.ReadInteger(QStringLiteral("Zoom"));
    } catch (const std::exception&) {
        return maxima;
    }
    return zoom <= 0 ? maxima : std::max(zoom, maxima);
}

void GuardarDatosForma(const QWidget* aForm, bool /*aSinBarras: no window here has tool bars*/)
{
    const double factor = FactorEscala(aForm);
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    registro.OpenKey(ClaveForma(aForm), true);
    registro.WriteInteger(QStringLiteral("Posición en X"), aForm->frameGeometry().x());
    registro.WriteInteger(QStringLiteral("Posición en Y"), aForm->frameGeometry().y());
    registro.WriteInteger(QStringLiteral("Altura"), Redondear(aForm->height() / factor));
    registro.WriteInteger(QStringLiteral("Longitud"), Redondear(aForm->width() / factor));
    registro.CloseKey();
}

void RestaurarDimensiones(QWidget* aForm)
{
    const double factor = FactorEscala(aForm);
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    if (registro.OpenKey(ClaveForma(aForm), false)) {
        try {
            const int altura = registro.ReadInteger(QStringLiteral("Altura"));
            const int longitud = registro.ReadInteger(QStringLiteral("Longitud"));
            if (altura + longitud <= 0)
                aForm->resize(Redondear(aForm->width() * factor), Redondear(aForm->height() * factor));
            else
                aForm->resize(Redondear(longitud * factor), Redondear(altura * factor));
        } catch (const std::exception&) {
            CentrarEnEscritorio(aForm);
        }
        registro.CloseKey();
    } else {
        // Every window here is scaled with its controls, so its size is already right.
        CentrarEnEscritorio(aForm);
    }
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
