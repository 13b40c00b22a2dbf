/*
 * Implements the calculator's number rules: a largest amount of 10^precision − 1, rounding to a
 * fixed count of characters, and the text forms that are shown and read back. GetResultado applies
 * the pending operation, checks the result against the limit and only then rounds it, so an
 * overflowing or failed result becomes opError rather than a rounded value.
 */
#include "vnxCalculadora.h"

#include <cmath>

namespace {

constexpr double Tolerancia = 0.000001;

// Length of the decimal text of the truncated value ("-12" has 3).
int LongitudEntera(double aValor)
{
    const double truncado = std::trunc(aValor);
    // Values at or beyond 1e18 are kept out of the long long cast and count as 20 characters,
    // which is more than any precision used here.
    if (std::fabs(truncado) >= 1e18)
        return 20;
    return int(QString::number(static_cast<long long>(truncado)).size());
}

// 10^n exactly for the small n used here.
double Potencia10(int n)
{
    double p = 1;
    for (int i = 0; i < std::abs(n); ++i)
        p *= 10;
    return n < 0 ? 1 / p : p;
}

} // namespace

double MaximoCalculadora(int aPrecision)
{
    return Potencia10(aPrecision) - 1;
}

bool ExcedeCalculadora(double aValor, int aPrecision)
{
    // A negative amount beyond 12 integer digits is as much out of reach as a
    // positive one.
    return !std::isfinite(aValor) || std::fabs(aValor) - MaximoCalculadora(aPrecision) > Tolerancia;
}

double RedondearCalculadora(double aValor, int aPrecision)
{
    // With precision 12, 2/3 truncates to "0" (length 1), so the exponent is −11: 66666666666.67
    // rounds to 66666666667 and is scaled back to 0.66666666667. With 1234567.5 the length is 7,
    // the exponent is −5 and the value keeps five decimals.
    const int exponente = LongitudEntera(aValor) - aPrecision;
    // Scaling by the exact power of ten on the side that keeps the product
    // exact for the amounts the calculator holds; nearbyint ties to even.
    double r;
    if (exponente < 0) {
        const double escala = Potencia10(-exponente);
        r = std::nearbyint(aValor * escala) / escala;
    } else {
        const double escala = Potencia10(exponente);
        r = std::nearbyint(aValor / escala) * escala;
    }
    return r == 0 ? 0.0 : r; // no "-0"
}

QString TextoCalculadora(double aValor, int aPrecision)
{
    const double valor = RedondearCalculadora(aValor, aPrecision);
    // The decimals to print are the characters left after the integer part: 0.66666666667 has
    // length 1, so it gets 11 decimals. Trailing zeros are then cut, so 1234.5 prints as "1234.5",
    // not "1234.50000000".
    const int decimales = std::max(0, aPrecision - LongitudEntera(valor));
    QString texto = QString::number(valor, 'f', decimales);
    if (texto.contains(QLatin1Char('.'))) {
        while (texto.endsWith(QLatin1Char('0')))
            texto.chop(1);
        if (texto.endsWith(QLatin1Char('.')))
            texto.chop(1);
    }
    if (texto == QLatin1String("-0"))
        texto = QStringLiteral("0");
    return texto;
}

QString AgruparCalculadora(const QString& aTexto)
{
    int fin = int(aTexto.indexOf(QLatin1Char('.')));
    if (fin < 0)
        fin = int(aTexto.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive));
    if (fin < 0)
        fin = int(aTexto.size());
    const int inicio = aTexto.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString texto = aTexto;
    // Inserting from the right keeps the earlier positions valid. For "-1234567", fin is 8 and
    // inicio is 1: a comma goes in at 5 ("-1234,567"), then at 2 ("-1,234,567"), and i = −1 stops
    // the loop.
    for (int i = fin - 3; i > inicio; i -= 3)
        texto.insert(i, QLatin1Char(','));
    return texto;
}

int DigitosCalculadora(const QString& aTexto)
{
    int n = 0;
    for (QChar c : aTexto)
        if (c != QLatin1Char('.') && c != QLatin1Char('-'))
            ++n;
    return n;
}

bool LeerNumeroCalculadora(const QString& aTexto, double* aValor)
{
    bool ok = false;
    const double v = aTexto.trimmed().toDouble(&ok);
    if (ok && aValor)
        *aValor = v;
    return ok;
}

double TvnxCalculadora::GetResultado(double aNumOperacion)
{
    double resultado = 0;
    switch (Operacion) {
    case opSuma: resultado = NumOperacion + aNumOperacion; break;
    case opResta: resultado = NumOperacion - aNumOperacion; break;
    case opMult: resultado = NumOperacion * aNumOperacion; break;
    case opDiv:
        // Division by zero sets the error before any result is formed, so the limit check below
        // never sees an infinite value.
        if (aNumOperacion == 0) {
            Operacion = opError;
            return 0;
        }
        resultado = NumOperacion / aNumOperacion;
        break;
    default: resultado = aNumOperacion; break;
    }
    if (ExcedeCalculadora(resultado, Precision)) {
        Operacion = opError;
        return 0;
    }
    return RedondearCalculadora(resultado, Precision);
}
