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
// Stores position and unscaled client size (tool bars: no window here has any).
void GuardarDatosForma(const QWidget* aForm, bool aSinBarras);
// Gives the window its stored client size at its current scale, or centres it.
void RestaurarDimensiones(QWidget* aForm);
// Moves (and if needed narrows) the window onto the desktop.
void AjustarAlEscritorio(QWidget* aForm);
