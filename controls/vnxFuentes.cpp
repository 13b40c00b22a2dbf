/*
 * Makes Tahoma sized in pixels as points × 96 ÷ 72, rounded (8 → 11), and falls back to condensed
 * faces without an exact Tahoma match.
 */
#include "vnxFuentes.h"

#include <QFontInfo>
#include <QStringList>

QFont FuenteTahoma(int APuntos)
{
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPixelSize((APuntos * 96 + 36) / 72);
    if (!QFontInfo(fuente).exactMatch()) {
        fuente.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans Narrow")});
        fuente.setStretch(QFont::Condensed);
    }
    return fuente;
}
