#pragma once
// The suite's windows are laid out in pixels for Tahoma. Where Tahoma is
// missing (outside Windows) a condensed face of about its width stands in,
// so that the designed sizes still hold the texts; a wider face would run a
// label into the control beside it.
#include <QFont>

// Tahoma of APuntos points at 96 pixels per inch (8 points = 11 pixels).
QFont FuenteTahoma(int APuntos);
