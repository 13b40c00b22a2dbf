/*
 * Implements TvnxDecimal, a 64-bit integer scaled by a power of ten. It covers text parsing and
 * printing, conversion to and from double, rescaling with rounding, and equality across different
 * scales.
 */
#include "DATypes.h"

#include <cmath>
#include <cstdlib>

namespace {

// Returns 10^n by repeated multiplication; n of zero or less gives 1.
qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

QString TvnxDecimal::ToString() const
{
    const bool negative = Unscaled < 0;
    // Work on the magnitude as unsigned so the smallest value does not overflow.
    const quint64 magnitude = negative ? quint64(0) - static_cast<quint64>(Unscaled) : static_cast<quint64>(Unscaled);
    // Example: Unscaled -5 with Scale 2 gives digits "5". Padding makes it "005" so one digit
    // stays before the point, then it becomes "0.05" and "-0.05".
    QString digits = QString::number(magnitude);
    if (Scale > 0) {
        if (digits.size() <= Scale)
            digits = QString(Scale - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - Scale, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

double TvnxDecimal::ToDouble() const
{
    return static_cast<double>(Unscaled) / static_cast<double>(pow10(Scale));
}

TvnxDecimal TvnxDecimal::Rescaled(int scale) const
{
    if (scale == Scale)
        return *this;
    if (scale > Scale)
        return {Unscaled * pow10(scale - Scale), scale};
    // Example: 125 at scale 2 to scale 1 divides by 10, giving quotient 12 and remainder 5; since
    // 5*2 >= 10 it becomes 13, that is 1.3. For -125 the remainder is -5 and the result is -13.
    const qint64 divisor = pow10(Scale - scale);
    qint64 quotient = Unscaled / divisor;
    const qint64 remainder = Unscaled % divisor;
    if (std::llabs(remainder) * 2 >= divisor)
        quotient += Unscaled < 0 ? -1 : 1;
    return {quotient, scale};
}

bool TvnxDecimal::FromString(const QString& text, TvnxDecimal& out)
{
    QString s = text;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? s : s.left(point);
    const QString fraction = point < 0 ? QString() : s.mid(point + 1);
    // "", "-" and "." are rejected as empty, and more than 18 fraction digits would leave the
    // scale range. "12." has an empty fraction and reads with scale 0.
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 18)
        return false;
    for (QChar c : whole + fraction)
        if (!c.isDigit())
            return false;
    bool ok = true;
    const QString digits = whole + fraction;
    // Too many digits for qint64 make toLongLong fail, so the call returns false. Example:
    // "-12.50" gives digits "1250" and the result {-1250, 2}.
    const qint64 unscaled = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!ok)
        return false;
    out = {negative ? -unscaled : unscaled, static_cast<int>(fraction.size())};
    return true;
}

TvnxDecimal TvnxDecimal::FromDouble(double value, int scale)
{
    // llround takes halves away from zero after scaling, so 0.125 at scale 2 becomes 12.5 and then
    // 13.
    return {std::llround(value * static_cast<double>(pow10(scale))), scale};
}

bool operator==(const TvnxDecimal& a, const TvnxDecimal& b)
{
    // Both sides rise to the larger scale, so no digit is dropped: {15, 1} and {150, 2} both
    // become 150 and compare equal.
    const int scale = std::max(a.Scale, b.Scale);
    return a.Rescaled(scale).Unscaled == b.Rescaled(scale).Unscaled;
}
