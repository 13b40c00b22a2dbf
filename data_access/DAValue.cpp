/*
 * Converts between the QVariant forms a value can hold, and implements TvnxDAValue's typed
 * accessors on top of its abstract Value and SetValue. Each free function returns an empty, zero
 * or false result for null or invalid input. The numeric, logical and date readers throw
 * TvnxDAError when the content cannot be read as the target. coerce picks one reader by field
 * type. Dates and times become naive QDateTime values, or day numbers counted from 1899-12-30, so
 * a subclass only supplies storage and a type.
 */
#include "DAValue.h"

#include "DAErrors.h"

#include <QIODevice>
#include <cmath>

namespace qm::da {

namespace {

// Day zero of the numeric date scale; a bare time is placed on this date.
const QDate kDayZero(1899, 12, 30);

TvnxDAError conversionError(const QVariant& v, const char* target)
{
    return TvnxDAError(QStringLiteral("'%1' no es un valor %2 válido.")
                           .arg(v.toString(), QString::fromLatin1(target)));
}

bool isDecimal(const QVariant& v) { return v.metaType() == QMetaType::fromType<TvnxDecimal>(); }

} // namespace

QDateTime naiveDateTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

double dateTimeToNumber(const QDateTime& dt)
{
    // Example: 1900-01-01 06:00 is 2 days after day zero plus 0.25, giving 2.25.
    const double days = static_cast<double>(kDayZero.daysTo(dt.date()));
    // Example: 1899-12-29 12:00 gives days -1 and fraction 0.5, so the result is -1.5 and not
    // -0.5.
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction still counts forward from midnight.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime numberToDateTime(double number)
{
    // trunc moves toward zero and the fraction's magnitude becomes the time of day, which matches
    // dateTimeToNumber's sign rule: -1.5 reads back as 1899-12-29 12:00.
    const double days = std::trunc(number);
    const qint64 ms = std::llround(std::fabs(number - days) * 86400000.0);
    QDate date = kDayZero.addDays(static_cast<qint64>(days));
    // A fraction that rounds up to a whole day, such as .9999999999, becomes midnight of the next
    // day rather than an invalid time.
    if (ms >= 86400000)
        return naiveDateTime(date.addDays(1), QTime(0, 0));
    return naiveDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString toString(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    // 15 significant digits in 'g' form print 0.1 as "0.1", not as the longer exact binary
    // expansion.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // Milliseconds print only when nonzero, so 10:05:00 has no fractional part.
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default:
        if (isDecimal(v))
            return v.value<TvnxDecimal>().ToString();
        // Int, Bool, LongLong and any other type use QVariant's own text conversion.
        return v.toString();
    }
}

qint64 toInt64(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    // Read directly: the generic conversion costs more than the whole field read.
    case QMetaType::Int: return v.value<int>();
    case QMetaType::LongLong: return v.value<qlonglong>();
    case QMetaType::UInt:
    case QMetaType::Short:
        return v.toLongLong();
    // Doubles round to nearest with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case QMetaType::Double: return std::llround(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        // Surrounding spaces are ignored, but other non-integer text such as "12.5" throws.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw conversionError(v, "entero");
        return n;
    }
    default:
        if (isDecimal(v))
            return v.value<TvnxDecimal>().Rescaled(0).Unscaled;
        // Dates, times, bytes and other types throw rather than convert.
        throw conversionError(v, "entero");
    }
}

double toDouble(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw conversionError(v, "numérico");
        return d;
    }
    // Dates and times read as day numbers, and a bare time counts from day zero, so 06:00 gives
    // 0.25.
    case QMetaType::QDate: return dateTimeToNumber(naiveDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime: return dateTimeToNumber(naiveDateTime(kDayZero, v.toTime()));
    case QMetaType::QDateTime: return dateTimeToNumber(v.toDateTime());
    // Byte arrays throw even when they hold digit text.
    case QMetaType::QByteArray: throw conversionError(v, "numérico");
    default:
        if (isDecimal(v))
            return v.value<TvnxDecimal>().ToDouble();
        // Remaining types such as int, bool and long long use QVariant's conversion and throw if
        // it reports failure.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw conversionError(v, "numérico");
        return d;
    }
}

TvnxDecimal toDecimal(const QVariant& v, int scale)
{
    if (v.isNull() || !v.isValid())
        return TvnxDecimal{0, scale};
    if (isDecimal(v))
        return v.value<TvnxDecimal>().Rescaled(scale);
    switch (v.typeId()) {
    // Doubles are scaled and rounded to the nearest unit of the requested scale.
    case QMetaType::Double: return TvnxDecimal::FromDouble(v.toDouble(), scale);
    case QMetaType::QString: {
        TvnxDecimal d;
        if (!TvnxDecimal::FromString(v.toString().trimmed(), d))
            throw conversionError(v, "numérico");
        // Parsed text keeps its own scale first and is then rounded: "1.235" at scale 2 becomes
        // 1.24.
        return d.Rescaled(scale);
    }
    // Everything else is read as an integer first, so it carries no fraction; a date or byte array
    // throws from toInt64.
    default: return TvnxDecimal{toInt64(v), 0}.Rescaled(scale);
    }
}

bool toBool(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Matching ignores case and surrounding spaces, and an empty string reads as false.
        const QString s = v.toString().trimmed().toUpper();
        if (s.isEmpty() || s == QLatin1String("FALSE") || s == QLatin1String("F") || s == QLatin1String("N")
            || s == QLatin1String("0"))
            return false;
        if (s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("S")
            || s == QLatin1String("Y") || s == QLatin1String("1"))
            return true;
        // Any other text, such as "2" or "yes", throws.
        throw conversionError(v, "lógico");
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Other types are true when their numeric value is nonzero. A date or time goes through its
    // day number, so it is false only at 1899-12-30 00:00.
    return toDouble(v) != 0;
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return naiveDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return naiveDateTime(kDayZero, v.toTime());
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        // Forms are tried from most specific to least: ISO with milliseconds, then the two
        // space-separated layouts toString writes, then a date alone at midnight.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = naiveDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            throw conversionError(v, "de fecha y hora");
        // The result is rebuilt as naive, so any zone or offset in the text is dropped and only
        // the written date and time remain.
        return naiveDateTime(dt.date(), dt.time());
    }
    // Numbers are day numbers, so 2.25 becomes 1900-01-01 06:00.
    default: return numberToDateTime(toDouble(v));
    }
}

QDate toDate(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return toDateTime(v).date();
}

QTime toTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QString) {
        // A time-only string such as "10:05:30.250" is tried first. If that fails, the text goes
        // through toDateTime, so a full timestamp yields its time part.
        const QTime t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        if (t.isValid())
            return t;
    }
    return toDateTime(v).time();
}

QByteArray toBytes(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Any other value becomes its text form in UTF-8, so the integer 12 gives the bytes "12".
    return toString(v).toUtf8();
}

QVariant coerce(const QVariant& v, TvnxDAFieldType type, int scale)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (type) {
    case ftString:
    case ftMemo: return toString(v);
    case ftSmallint:
    // Smallint and integer both store an int cast down from the 64-bit result.
    case ftInteger: return static_cast<int>(toInt64(v));
    case ftLargeint: return toInt64(v);
    case ftFloat: return toDouble(v);
    // BCD rounds to the field's scale: 1.235 in a scale-2 field is stored as 1.24.
    case ftBCD: return QVariant::fromValue(toDecimal(v, scale));
    case ftDate: return toDate(v);
    case ftTime: return toTime(v);
    case ftDateTime: return toDateTime(v);
    case ftBoolean: return toBool(v);
    case ftBlob: return toBytes(v);
    case ftUnknown: break;
    }
    return v;
}

} // namespace qm::da

using namespace qm::da;

bool TvnxDAValue::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

void TvnxDAValue::Clear() { SetValue(QVariant()); }
QString TvnxDAValue::AsString() const { return toString(Value()); }
void TvnxDAValue::SetAsString(const QString& value) { SetValue(value); }
qint32 TvnxDAValue::AsInteger() const { return static_cast<qint32>(toInt64(Value())); }
void TvnxDAValue::SetAsInteger(qint32 value) { SetValue(value); }
qint64 TvnxDAValue::AsLargeInt() const { return toInt64(Value()); }
void TvnxDAValue::SetAsLargeInt(qint64 value) { SetValue(value); }
double TvnxDAValue::AsFloat() const { return toDouble(Value()); }
void TvnxDAValue::SetAsFloat(double value) { SetValue(value); }
TvnxDecimal TvnxDAValue::AsBCD() const
{
    const QVariant v = Value();
    // A stored decimal keeps its own scale. Other values are converted at scale 4, so 1.23456
    // reads as 1.2346.
    if (v.metaType() == QMetaType::fromType<TvnxDecimal>())
        return v.value<TvnxDecimal>();
    return toDecimal(v, 4);
}
void TvnxDAValue::SetAsBCD(const TvnxDecimal& value) { SetValue(QVariant::fromValue(value)); }
bool TvnxDAValue::AsBoolean() const { return toBool(Value()); }
void TvnxDAValue::SetAsBoolean(bool value) { SetValue(value); }
QDate TvnxDAValue::AsDate() const { return toDate(Value()); }
void TvnxDAValue::SetAsDate(const QDate& value) { SetValue(value); }
QTime TvnxDAValue::AsTime() const { return toTime(Value()); }
void TvnxDAValue::SetAsTime(const QTime& value) { SetValue(value); }
QDateTime TvnxDAValue::AsDateTime() const { return toDateTime(Value()); }
void TvnxDAValue::SetAsDateTime(const QDateTime& value) { SetValue(value); }
QByteArray TvnxDAValue::AsBytes() const { return toBytes(Value()); }
void TvnxDAValue::SetAsBytes(const QByteArray& value) { SetValue(value); }

void TvnxDAValue::LoadFromStream(QIODevice& stream)
{
    // Random-access devices are rewound so their whole content is read; a sequential device yields
    // only what it has left.
    if (!stream.isSequential())
        stream.seek(0);
    SetValue(stream.readAll());
}

void TvnxDAValue::SaveToStream(QIODevice& stream) const
{
    const QByteArray bytes = AsBytes();
    // A short write throws with the device's error text.
    if (stream.write(bytes) != bytes.size())
        throw TvnxDAError(QStringLiteral("No se pudo escribir el valor en el flujo: %1").arg(stream.errorString()));
}
