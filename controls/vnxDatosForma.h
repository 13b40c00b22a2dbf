#pragma once
// A window's position, client size and zoom, kept in the user's settings
// under a key built from the window's caption.
#include <QString>

class QWidget;

// "\Software\Velantix\0\\" + caption: the two middle components are
// process-wide values of the suite that this program never assigns.
QString ClaveForma(const QWidget* aForm);
// The system escala capped at the highest escala.
int EscalaSistemaMaxima();
// The stored "Zoom", never below the capped system escala; that escala when
// nothing (or 0) is stored.
int LeerZoom(const QWidget* aForm);
// Stores position and unscaled client size, and (unless aSinBarras) the tool bars.
void GuardarDatosForma(const QWidget* aForm, bool aSinBarras);
// The window's bars, when it is a main window with a menu bar or tool bars:
// one sub-key per bar ("Barra de menús", "Barra de herramientas", "Barra 2",
// ...) with its dock side, position, row, floating place and size, button
// style and visibility. A window without bars writes nothing.
void GuardarBarrasForma(const QWidget* aForm);
// The sub-key name of bar i.
QString NombreBarra(int i);
// Gives the window its stored client size at its current scale, or centres it.
void RestaurarDimensiones(QWidget* aForm);
// Moves (and if needed narrows) the window onto the desktop.
void AjustarAlEscritorio(QWidget* aForm);
