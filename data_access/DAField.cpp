/*
 * A field forwards Value and SetValue to its dataset by column index; the typed readers first
 * decode straight from the current fetched row through the dataset's command, and fall back to the
 * base conversion of Value() when the row was edited or is new, or when the decoder returns false.
 */
#include "DAField.h"

#include "DADataset.h"
#include "DASQL.h"

TvnxDAField::TvnxDAField(TvnxDADataset& dataset, int index, const TvnxDAColumn& column)
    : FDataset(dataset), FIndex(index), FFieldName(column.Name), FDataType(column.Type), FSize(column.Length),
      FScale(column.Scale < 0 ? -column.Scale : 0), FRelationName(column.RelationName),
      FOriginName(column.FieldName)
{
}

QVariant TvnxDAField::Value() const { return FDataset.FieldValue(FIndex); }

void TvnxDAField::SetValue(const QVariant& value) { FDataset.SetFieldValue(FIndex, value); }

QString TvnxDAField::AsString() const
{
    QString text;
    const char* row = FDataset.fetchedCurrentRow();
    return row && FDataset.FCommand->ColumnText(FIndex, row, text) ? text : TvnxDAValue::AsString();
}

// Reads as 64-bit, then keeps the low 32 bits.
qint32 TvnxDAField::AsInteger() const { return static_cast<qint32>(AsLargeInt()); }

qint64 TvnxDAField::AsLargeInt() const
{
    qint64 n = 0;
    const char* row = FDataset.fetchedCurrentRow();
    return row && FDataset.FCommand->ColumnInteger(FIndex, row, n) ? n : TvnxDAValue::AsLargeInt();
}

TvnxDecimal TvnxDAField::AsBCD() const
{
    TvnxDecimal d;
    const char* row = FDataset.fetchedCurrentRow();
    return row && FDataset.FCommand->ColumnDecimal(FIndex, row, d) ? d : TvnxDAValue::AsBCD();
}

QDateTime TvnxDAField::AsDateTime() const
{
    QDateTime dt;
    const char* row = FDataset.fetchedCurrentRow();
    return row && FDataset.FCommand->ColumnTimestamp(FIndex, row, dt) ? dt : TvnxDAValue::AsDateTime();
}
