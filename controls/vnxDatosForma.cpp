/*
 * Saves and restores a window's size, zoom and tool-bar layout in the user's settings through
 * qm::TxmlRegistry, each under a key built by ClaveForma from the window caption.
 * GuardarDatosForma writes the frame position and the client size divided by the window's scale
 * factor, then calls GuardarBarrasForma unless told not to. RestaurarDimensiones reads the size
 * back and multiplies it by the factor in force at that moment, so a size saved at one scale
 * reopens in proportion at another. Every restore ends in AjustarAlEscritorio, which pulls the
 * frame back onto the desktop. Each call opens, writes and closes its own registry object, so
 * calls share no state.
 */
#include "vnxDatosForma.h"

#include "TxmlRegistry.h"
#include "vnxEscalamiento.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace {

// Uses the virtual desktop that spans all screens, or a 1024x768 rectangle at the origin when
// there is no primary screen, so callers always get a usable rectangle.
QRect Escritorio()
{
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    return pantalla != nullptr ? pantalla->virtualGeometry() : QRect(0, 0, 1024, 768);
}

// Centres by frame size, so the title bar and borders count; on a 1920x1080 desktop at the origin,
// a 400x300 frame lands at (760, 390).
void CentrarEnEscritorio(QWidget* aForm)
{
    const QRect escritorio = Escritorio();
    const QSize marco = aForm->frameGeometry().size();
    aForm->move(escritorio.x() + (escritorio.width() - marco.width()) / 2,
                escritorio.y() + (escritorio.height() - marco.height()) / 2);
}

} // namespace

// Only the caption varies from window to window, so two windows with the same caption share stored
// settings, and renaming a window leaves its earlier values under the old key.
QString ClaveForma(const QWidget* aForm)
{
    const int n = 0;
    const QString s;
    return QStringLiteral("\\Software\\Velantix\\") + QString::number(n) + '\\' + s + '\\' + aForm->windowTitle();
}

// Keeps the starting zoom from exceeding EscalaMaxima even on a system set higher.
int EscalaSistemaMaxima()
{
    return std::min(TvnxEscalamientoFuncs::EscalaSistema(), TvnxEscalamientoFuncs::EscalaMaxima);
}

// A missing key or a read that throws yields the capped system scale instead of an error.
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
    // A stored value of 0 or less means unset; otherwise the larger value wins, e.g. stored 100
    // with a capped system scale of 125 gives 125, and stored 150 gives 150.
    return zoom <= 0 ? maxima : std::max(zoom, maxima);
}

namespace {

// Dock sides as the settings keep them: floating, left, top, right, bottom.
int EstiloActual(const QMainWindow* aVentana, const QWidget* aBarra)
{
    const auto* barra = qobject_cast<const QToolBar*>(aBarra);
    if (!barra)
        return 2; // the menu bar sits at the top
    // A floating bar is recorded as 0, whatever side it last docked on.
    if (barra->isFloating())
        return 0;
    switch (aVentana->toolBarArea(const_cast<QToolBar*>(barra))) {
    case Qt::LeftToolBarArea: return 1;
    case Qt::RightToolBarArea: return 3;
    case Qt::BottomToolBarArea: return 4;
    // Top and any other area both map to 2.
    default: return 2;
    }
}

// The row of a docked bar within its side: how many bars of the side lie before its line.
int RenglonBarra(const QMainWindow* aVentana, const QToolBar* aBarra, const QList<QToolBar*>& aBarras)
{
    const Qt::ToolBarArea lado = aVentana->toolBarArea(const_cast<QToolBar*>(aBarra));
    const bool horizontal = lado == Qt::TopToolBarArea || lado == Qt::BottomToolBarArea;
    QList<int> lineas;
    for (QToolBar* otra : aBarras) {
        if (otra->isFloating() || aVentana->toolBarArea(otra) != lado)
            continue;
        // Bars on the same row share a y (top or bottom side) or an x (left or right side), and
        // each distinct coordinate is counted once.
        const int linea = horizontal ? otra->y() : otra->x();
        if (!lineas.contains(linea))
            lineas << linea;
    }
    std::sort(lineas.begin(), lineas.end());
    // Example: top bars at y 0, 0 and 26 give lines [0, 26], so a bar at y 26 is row 1. Called
    // from GuardarBarrasForma, the bar is itself among aBarras, so its own coordinate is always
    // found.
    return int(lineas.indexOf(horizontal ? aBarra->y() : aBarra->x()));
}

} // namespace

// Names follow list position, not bar kind: a window without a menu bar stores its first tool bar
// as "Barra de menús".
QString NombreBarra(int i)
{
    if (i == 0)
        return QStringLiteral("Barra de menús");
    if (i == 1)
        return QStringLiteral("Barra de herramientas");
    return QStringLiteral("Barra ") + QString::number(i);
}

void GuardarBarrasForma(const QWidget* aForm)
{
    // Windows that are not main windows return without writing anything.
    const auto* ventana = qobject_cast<const QMainWindow*>(aForm);
    if (!ventana)
        return;
    // Bar 0 is the menu bar when there is one, then the tool bars in creation order.
    QList<QWidget*> barras;
    if (auto* menu = qobject_cast<QMenuBar*>(ventana->menuWidget()))
        barras << menu;
    // Only direct children are taken, so tool bars nested inside other widgets are left out.
    const QList<QToolBar*> herramientas = ventana->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolBar* barra : herramientas)
        barras << barra;
    if (barras.isEmpty())
        return;
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    for (int i = 0; i < barras.size(); ++i) {
        const QWidget* barra = barras[i];
        const auto* herramienta = qobject_cast<const QToolBar*>(barra);
        const bool flotante = herramienta && herramienta->isFloating();
        // Each bar gets its own sub-key under the window's key; it is opened with creation allowed
        // and closed at the end of the pass, before the next bar.
        registro.OpenKey(ClaveForma(aForm) + QLatin1Char('\\') + NombreBarra(i), true);
        registro.WriteInteger(QStringLiteral("Estilo actual"), EstiloActual(ventana, barra));
        // Docked bars fill the position fields and write zeros in the floating fields; floating
        // bars do the reverse, so only one pair holds a real position.
        registro.WriteInteger(QStringLiteral("Posición en X"), flotante ? 0 : barra->x());
        registro.WriteInteger(QStringLiteral("Posición en Y"), flotante ? 0 : barra->y());
        registro.WriteBool(QStringLiteral("Una en renglón"),
                           !herramienta || ventana->toolBarBreak(const_cast<QToolBar*>(herramienta)));
        registro.WriteInteger(QStringLiteral("Renglón"),
                              herramienta && !flotante ? RenglonBarra(ventana, herramienta, herramientas) : 0);
        registro.WriteInteger(QStringLiteral("Flotante en X"), flotante ? barra->x() : 0);
        registro.WriteInteger(QStringLiteral("Flotante en Y"), flotante ? barra->y() : 0);
        registro.WriteInteger(QStringLiteral("Longitud flotante"), flotante ? barra->width() : 0);
        registro.WriteInteger(QStringLiteral("Altura flotante"), flotante ? barra->height() : 0);
        // The button style is stored as the number of its Qt enum value; the menu bar writes 0.
        registro.WriteInteger(QStringLiteral("Estilo"), herramienta ? int(herramienta->toolButtonStyle()) : 0);
        registro.WriteBool(QStringLiteral("Visible"), barra->isVisible());
        registro.CloseKey();
    }
}

void GuardarDatosForma(const QWidget* aForm, bool aSinBarras)
{
    // The size is stored unscaled: at factor 1.5, a 600x450 client is saved as 400x300, and the
    // position is the raw frame position.
    const double factor = FactorEscala(aForm);
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    registro.OpenKey(ClaveForma(aForm), true);
    registro.WriteInteger(QStringLiteral("Posición en X"), aForm->frameGeometry().x());
    registro.WriteInteger(QStringLiteral("Posición en Y"), aForm->frameGeometry().y());
    registro.WriteInteger(QStringLiteral("Altura"), Redondear(aForm->height() / factor));
    registro.WriteInteger(QStringLiteral("Longitud"), Redondear(aForm->width() / factor));
    registro.CloseKey();
    if (!aSinBarras)
        GuardarBarrasForma(aForm);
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
            // A stored pair summing to 0 or less counts as nothing saved, and the current design
            // size is scaled instead.
            if (altura + longitud <= 0)
                aForm->resize(Redondear(aForm->width() * factor), Redondear(aForm->height() * factor));
            else
                aForm->resize(Redondear(longitud * factor), Redondear(altura * factor));
        } catch (const std::exception&) {
            // A read that throws leaves the size as it is and only centres the window.
            CentrarEnEscritorio(aForm);
        }
        registro.CloseKey();
    } else {
        // Every window here is scaled with its controls, so its size is already right.
        CentrarEnEscritorio(aForm);
    }
    // Runs on every path, so the window always ends up fitting the desktop.
    AjustarAlEscritorio(aForm);
}

void AjustarAlEscritorio(QWidget* aForm)
{
    const QRect escritorio = Escritorio();
    const QRect marco = aForm->frameGeometry();
    // The frame may be larger than the client area; sizes below are frame sizes.
    const QSize borde = marco.size() - aForm->size();
    int left = marco.x(), top = marco.y(), width = marco.width(), height = marco.height();
    // An edge out of range resets that coordinate to 0 first, and the size is then cut to the
    // space left; on a 1280-wide desktop, a 1400-wide frame at x 100 moves to 0 and narrows to
    // 1280.
    if (left < 0 || left + width > escritorio.width())
        left = 0;
    if (top < 0 || top + height > escritorio.height())
        top = 0;
    if (left + width > escritorio.width())
        width = escritorio.width() - left;
    if (top + height > escritorio.height())
        height = escritorio.height() - top;
    aForm->move(left, top);
    // resize takes a client size, so the border measured above is taken off the frame size.
    aForm->resize(width - borde.width(), height - borde.height());
}
