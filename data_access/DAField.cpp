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
