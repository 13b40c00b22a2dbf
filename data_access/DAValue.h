#pragma once
// Typed access to one value (a parameter, a dataset field, an in-memory
// table field): every As... conversion lives here once.
#include "DATypes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

class QIODevice;

class TvnxDAValue {
public:
    virtual ~TvnxDAValue() = default;

    virtual QVariant Value() const = 0;
    virtual void SetValue(const QVariant& value) = 0;
    virtual TvnxDAFieldType DataType() const = 0;

    bool IsNull() const;
    void Clear();                               // NULL

    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant& value) { SetValue(value); }
    // The reads a dataset field serves straight from its row are virtual.
    virtual QString AsString() const;           // NULL reads as empty
    void SetAsString(const QString& value);
    virtual qint32 AsInteger() const;           // NULL reads as 0
    void SetAsInteger(qint32 value);
    virtual qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;                     // dates read as day numbers (days since 1899-12-30)
    void SetAsFloat(double value);
    virtual TvnxDecimal AsBCD() const;
    void SetAsBCD(const TvnxDecimal& value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QDate AsDate() const;
    void SetAsDate(const QDate& value);
    QTime AsTime() const;
    void SetAsTime(const QTime& value);
    virtual QDateTime AsDateTime() const;       // a time alone reads on 1899-12-30
    void SetAsDateTime(const QDateTime& value);
    QByteArray AsBytes() const;                 // text reads as UTF-8
    void SetAsBytes(const QByteArray& value);

    // The whole stream from its beginning becomes the value (BLOB content).
    void LoadFromStream(QIODevice& stream);
    // Writes the value's bytes to the stream.
    void SaveToStream(QIODevice& stream) const;
};

namespace qm::da {

// Conversions between the variant forms; all throw TvnxDAError when the
// value cannot be converted.
QString toString(const QVariant& v);
qint64 toInt64(const QVariant& v);
double toDouble(const QVariant& v);
TvnxDecimal toDecimal(const QVariant& v, int scale);
bool toBool(const QVariant& v);
QDate toDate(const QVariant& v);
QTime toTime(const QVariant& v);
QDateTime toDateTime(const QVariant& v);
QByteArray toBytes(const QVariant& v);
// The value in the variant form `type` keeps (a null stays null).
QVariant coerce(const QVariant& v, TvnxDAFieldType type, int scale = 0);
// Timestamps are naive: a QDateTime this layer makes carries Qt::UTC only as
// a label, so its date() and time() are exactly the stored ones (no zone or
// daylight-saving rule can shift them, and no zone lookup slows reading).
// Values written are taken by their own date() and time(), whatever zone
// they name.
QDateTime naiveDateTime(const QDate& date, const QTime& time);
// Day numbers as the suite's date-time values count them (0 = 1899-12-30).
double dateTimeToNumber(const QDateTime& dt);
QDateTime numberToDateTime(double number);

} // namespace qm::da
