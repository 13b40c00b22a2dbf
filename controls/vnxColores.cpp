/*
 * Sets the background through the palette's Base role. The colour comes from the application
 * palette, so an earlier change to the control's own palette does not carry over. The other two
 * helpers call it with the enabled or the editable state.
 */
#include "vnxColores.h"

#include <QApplication>
#include <QPalette>

void AplicarColorVnx(QWidget* control, bool editable)
{
    const QPalette app = QApplication::palette();
    const QColor fondo = editable ? app.color(QPalette::Active, QPalette::Base) : app.color(QPalette::Active, QPalette::Button);
    QPalette p = control->palette();
    // Every colour group, so a disabled control shows button face too.
    p.setColor(QPalette::Base, fondo);
    control->setPalette(p);
}

void SeguirHabilitado(QWidget* control, QLabel* etiqueta)
{
    AplicarColorVnx(control, control->isEnabled());
    if (etiqueta)
        etiqueta->setEnabled(control->isEnabled());
}

void AplicarNoEditable(QWidget* control, bool noEditable)
{
    control->setFocusPolicy(noEditable ? Qt::NoFocus : Qt::StrongFocus);
    AplicarColorVnx(control, !noEditable);
}

