/*
 * Two text functions the session uses: one sends a statement to the select or the non-select path,
 * the other maps a logical identifier name to its generator procedure.
 */
#include "ReglasSentencias.h"

#include <QLocale>

namespace SesionReglas {

bool EsSentenciaSelect(const QString& sql)
{
    qsizetype inicio = 0;
    while (inicio < sql.size() && sql.at(inicio).unicode() <= 32)
        ++inicio;
    // "  select * from T" gives "select", which is upper-cased to SELECT; "SELECTED" matches too,
    // since only six characters are compared.
    const QString primeros = sql.mid(inicio, 6).leftJustified(6, QLatin1Char(' '));
    return QLocale().toUpper(primeros) == QStringLiteral("SELECT");
}

QString ProcedimientoGenId(const QString& nombreLogico)
{
    struct Entrada {
        const char16_t* nombre;
        const char16_t* procedimiento;
    };
    static constexpr Entrada tabla[] = {
        {u"ID_CAPAS_COSTOS", u"GEN_CAPA_COSTO_ID"},
        {u"ID_CATALOGOS", u"GEN_CATALOGO_ID"},
        {u"ID_DOCTOS", u"GEN_DOCTO_ID"},
        {u"ID_FOLIO_TEMP", u"GEN_FOLIO_TEMP"},
        {u"ID_REPORTES", u"GET_REPORTE_ID"}, // GET_, not GEN_: the database's own name
    };
    for (const Entrada& e : tabla)
        if (nombreLogico == QStringView(e.nombre))
            return QString::fromUtf16(e.procedimiento);
    return QString();
}

} // namespace SesionReglas
