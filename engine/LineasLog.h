#pragma once
// How a log message becomes log lines, the same for the window's memo and the
// command line: engine messages separate lines with LF CR ("\n\r"); a few texts
// carry a CR LF of their own, which the memo also shows as a line break.
#include <QStringList>

// A trailing separator adds no empty line; an empty message gives no line.
QStringList DividirLineasLog(const QString& AMensaje);
