#pragma once
// A column of an open dataset; reads and writes the dataset's current row.
#include "DAValue.h"

class TvnxDADataset;
struct TvnxDAColumn;

class TvnxDAField : public TvnxDAValue {
public:
    TvnxDAField(TvnxDADataset& dataset, int index, const TvnxDAColumn& column);

    QString FieldName() const { return FFieldName; }
    int Index() const { return FIndex; }
    TvnxDAFieldType DataType() const override { return FDataType; }
    int Size() const { return FSize; }           // bytes the server reserves (text columns)
    int Scale() const { return FScale; }         // digits after the point of exact decimals
    QString RelationName() const { return FRelationName; }   // empty for computed columns
    QString OriginName() const { return FOriginName; }       // the column's name in its table
    // The default as written in the metadata ("'N'", "0", "CURRENT_DATE");
    // applied to new rows.
    QString DefaultExpression() const { return FDefaultExpression; }
    void SetDefaultExpression(const QString& expression) { FDefaultExpression = expression; }

    QVariant Value() const override;
    void SetValue(const QVariant& value) override;   // needs the dataset in edit or insert state

    // Read straight from the fetched row when it holds the wanted type: the
    // same results as converting Value(), without a variant per read.
    QString AsString() const override;
    qint32 AsInteger() const override;
    qint64 AsLargeInt() const override;
    TvnxDecimal AsBCD() const override;
    QDateTime AsDateTime() const override;

private:
    TvnxDADataset& FDataset;
    int FIndex;
    QString FFieldName;
    TvnxDAFieldType FDataType;
    int FSize;
    int FScale;
    QString FRelationName;
    QString FOriginName;
    QString FDefaultExpression;
};
