/*
 * Splits a log message into lines, first at each LF CR and then each piece at CR LF.
 */
#include "LineasLog.h"

QStringList DividirLineasLog(const QString& AMensaje)
{
    QStringList lineas;
    if (AMensaje.isEmpty())
        return lineas;
    QStringList piezas = AMensaje.split(QStringLiteral("\n\r"));
    // Example: "a\n\rb\n\r" gives "a", "b"; empty pieces in the middle stay as empty lines.
    if (piezas.size() > 1 && piezas.last().isEmpty())
        piezas.removeLast();
    for (const QString& pieza : piezas)
        lineas << pieza.split(QStringLiteral("\r\n"));
    return lineas;
}
