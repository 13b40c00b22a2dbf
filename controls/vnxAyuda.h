#pragma once
// The bridge to the application's help system. The help files and their viewer
// are not part of the controls: the application installs a handler that shows
// a help context number; without one, a help request does nothing.
#include <functional>

class QWidget;

using TvnxManejadorAyuda = std::function<void(int contexto)>;

// Replaces the handler (an empty function removes it).
void EstablecerManejadorAyuda(TvnxManejadorAyuda manejador);
// Asks the application's help system for one context number.
void SolicitarAyuda(int contexto);

// What-is-this help of a control: when the control has a HelpContext property,
// its value is shown. The form is where the control was asked about (unused by
// the help lookup itself).
void MostrarAyudaContextual(QWidget* control, QWidget* forma);
