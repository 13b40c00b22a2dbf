#pragma once
// Value types shared by the data-access classes.
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Column and parameter types as the suite sees them.
enum TvnxDAFieldType {
    ftUnknown,
    ftString,    // CHAR, VARCHAR
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,     // FLOAT, DOUBLE PRECISION
    ftBCD,       // NUMERIC, DECIMAL: exact, never floating point
    ftDate,
    ftTime,
    ftDateTime,  // TIMESTAMP
    ftBoolean,
    ftMemo,      // BLOB SUB_TYPE TEXT: read as text
    ftBlob       // any other BLOB: read as bytes
};

enum TvnxDAParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// An exact decimal: Unscaled / 10^Scale. Carries NUMERIC and DECIMAL values
// without the rounding a double would bring.
struct TvnxDecimal {
    qint64 Unscaled = 0;
    int Scale = 0;     // digits after the decimal point, 0..18

    QString ToString() const;        // "-12.50": always Scale digits, '.' as separator
    double ToDouble() const;
    TvnxDecimal Rescaled(int scale) const;  // rounds half away from zero when digits are dropped
    static bool FromString(const QString& text, TvnxDecimal& out);
    static TvnxDecimal FromDouble(double value, int scale);

    friend bool operator==(const TvnxDecimal& a, const TvnxDecimal& b);
};

Q_DECLARE_METATYPE(TvnxDecimal)
