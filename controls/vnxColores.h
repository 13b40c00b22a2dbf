#pragma once
// The enabling and colour rules shared by the suite's edits, combo boxes and
// grids: window colour when the control can be typed into, button face when
// it is disabled or not editable; the caption label follows the enabled state.
#include <QLabel>
#include <QPointer>
#include <QWidget>

// Background: window colour when editable, button face otherwise.
void AplicarColorVnx(QWidget* control, bool editable);

// After an enabled change: colour by the enabled state, caption label alike.
void SeguirHabilitado(QWidget* control, QLabel* etiqueta);

// Setting NoEditable: no tab stop, colour button face (read-only is the caller's).
void AplicarNoEditable(QWidget* control, bool noEditable);

