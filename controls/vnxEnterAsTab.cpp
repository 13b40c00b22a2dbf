/*
 * A hidden button that sees every key press in the application and acts on Return or Enter in its
 * own window. It clicks a focused push button, and for other controls sends Tab to the window when
 * EnterAsTab is set.
 */
#include "vnxEnterAsTab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

TvnxEnterAsTab::TvnxEnterAsTab(QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral("ET"));
    resize(23, 22);
    setEnabled(false);
    setVisible(false);
    // Keys reach the focused control first; the application filter sees them
    // before any control of this window does.
    qApp->installEventFilter(this);
}

bool TvnxEnterAsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* receptor = static_cast<QWidget*>(watched);
    // Only this window's focused widget counts, so presses propagated to parents or in other
    // windows pass through.
    if (receptor->window() != window() || receptor != QApplication::focusWidget())
        return false;
    if (auto* boton = qobject_cast<QPushButton*>(receptor)) {
        boton->click();
        return true;
    }
    if (!EnterAsTab)
        return false;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(window(), &tab);
    return true;
}

