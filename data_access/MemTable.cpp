/*
 * Holds an in-memory table of column definitions, rows of QVariant cells and a current row, with
 * dataset-style navigation and browse, edit and insert states. Open builds one TvnxMemField view
 * per definition; each view reads and writes the current row through the table by index.
 * Navigation, Append, Insert, Edit and Delete need an open table in browse state. Edit keeps a
 * copy of the row so Cancel can restore it, and cancelling an insert removes the added row.
 * Changes are reported through signals so views can follow rows and cells.
 */
#include "MemTable.h"

#include "DADataset.h"
#include "DAErrors.h"

// A field holds only its table and column index and looks up name, type and value each time, so it
// follows whichever row is current.
QString TvnxMemField::FieldName() const { return FTable.Def(FIndex).Name; }
TvnxDAFieldType TvnxMemField::DataType() const { return FTable.Def(FIndex).DataType; }
QVariant TvnxMemField::Value() const { return FTable.CurrentValue(FIndex); }
void TvnxMemField::SetValue(const QVariant& value) { FTable.SetCurrentValue(FIndex, value); }

TvnxMemTable::TvnxMemTable(QObject* parent) : QObject(parent) {}
TvnxMemTable::~TvnxMemTable() = default;

void TvnxMemTable::AddFieldDef(const QString& name, TvnxDAFieldType type, int size, int scale)
{
    // Definitions change only while closed, because Open builds one field per definition.
    if (Active())
        throw TvnxDAError(QStringLiteral("La tabla debe estar cerrada para cambiar su estructura."));
    FDefs.push_back({name, type, size, scale});
}

void TvnxMemTable::Open()
{
    if (Active())
        return;
    FFields.clear();
    for (size_t i = 0; i < FDefs.size(); ++i)
        FFields.push_back(std::make_unique<TvnxMemField>(*this, static_cast<int>(i)));
    FState = mtsBrowse;
    // Rows already present, as LoadFromDataSet leaves them, are kept. The cursor starts on the
    // first row, or at -1 when there are none.
    moveTo(FRows.empty() ? -1 : 0);
    FBof = true;
    emit tableReset();
}

void TvnxMemTable::Close()
{
    if (!Active())
        return;
    // Closing discards rows as well as fields, so reopening starts empty unless rows are loaded
    // again.
    FState = mtsInactive;
    FFields.clear();
    FRows.clear();
    FSaved.clear();
    FCurrent = -1;
    FEof = FBof = true;
    emit tableReset();
}

void TvnxMemTable::EmptyTable()
{
    // An edit or insert in progress is left without restoring anything, since all rows are
    // dropped.
    if (FState == mtsEdit || FState == mtsInsert)
        FState = mtsBrowse;
    FRows.clear();
    FSaved.clear();
    FCurrent = -1;
    FEof = FBof = true;
    emit tableReset();
}

void TvnxMemTable::LoadFromDataSet(TvnxDADataset& dataset)
{
    // Closing first lets the definitions be replaced. The dataset is opened if needed and is left
    // at its end after the copy.
    Close();
    if (!dataset.Active())
        dataset.Open();
    FDefs.clear();
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const TvnxDAField* field = dataset.Fields(i);
        FDefs.push_back({field->FieldName(), field->DataType(), field->Size(), field->Scale()});
    }
    // Rows are gathered locally and moved in at the end, so Open sees the complete set.
    std::vector<std::vector<QVariant>> rows;
    dataset.First();
    while (!dataset.Eof()) {
        std::vector<QVariant> row;
        row.reserve(static_cast<size_t>(dataset.FieldCount()));
        for (int i = 0; i < dataset.FieldCount(); ++i)
            row.push_back(dataset.Fields(i)->Value());
        rows.push_back(std::move(row));
        dataset.Next();
    }
    FRows = std::move(rows);
    Open();
}

void TvnxMemTable::requireBrowse(const char* operation) const
{
    if (!Active())
        throw TvnxDAError(QStringLiteral("%1: la tabla está cerrada.").arg(QLatin1String(operation)));
    if (FState != mtsBrowse)
        throw TvnxDAError(QStringLiteral("%1: la tabla está en edición.").arg(QLatin1String(operation)));
}

// Both flags are reset to whether the table is empty, and callers then set the one that applies.
// On a non-empty table, First sets Bof, Last sets Eof, and other moves leave both clear.
void TvnxMemTable::moveTo(int row)
{
    FCurrent = row;
    FEof = FRows.empty();
    FBof = FRows.empty();
    emit currentRowChanged(row);
}

void TvnxMemTable::First()
{
    requireBrowse("First");
    moveTo(FRows.empty() ? -1 : 0);
    FBof = true;
}

void TvnxMemTable::Next()
{
    requireBrowse("Next");
    // At the last row the position stays and only Eof becomes true, so a loop calling Next until
    // Eof visits each row once.
    if (FCurrent + 1 < RecordCount()) {
        moveTo(FCurrent + 1);
        FBof = false;
    } else {
        FEof = true;
    }
}

void TvnxMemTable::Prior()
{
    requireBrowse("Prior");
    if (FCurrent > 0)
        moveTo(FCurrent - 1);
    else
        FBof = true;
}

void TvnxMemTable::Last()
{
    requireBrowse("Last");
    // On an empty table this moves to -1.
    moveTo(RecordCount() - 1);
    FEof = true;
}

void TvnxMemTable::SetRecNo(int recNo)
{
    requireBrowse("RecNo");
    if (recNo < 1 || recNo > RecordCount())
        throw TvnxDAError(QStringLiteral("Registro fuera de rango (%1).").arg(recNo));
    moveTo(recNo - 1);
}

void TvnxMemTable::Append()
{
    requireBrowse("Append");
    // The new row holds one null cell per definition, and the table stays in insert state until
    // Post or Cancel.
    FRows.emplace_back(FDefs.size());
    FState = mtsInsert;
    moveTo(RecordCount() - 1);
    emit rowInserted(FCurrent);
}

void TvnxMemTable::Insert()
{
    requireBrowse("Insert");
    // The blank row goes before the current row, or first when there is none, shifting later rows
    // down by one.
    const int at = FCurrent < 0 ? 0 : FCurrent;
    FRows.insert(FRows.begin() + at, std::vector<QVariant>(FDefs.size()));
    FState = mtsInsert;
    moveTo(at);
    emit rowInserted(at);
}

void TvnxMemTable::Edit()
{
    requireBrowse("Edit");
    if (FCurrent < 0)
        throw TvnxDAError(QStringLiteral("No hay un registro para editar."));
    // This copy is what Cancel puts back.
    FSaved = FRows[static_cast<size_t>(FCurrent)];
    FState = mtsEdit;
}

void TvnxMemTable::Post()
{
    if (FState != mtsEdit && FState != mtsInsert)
        throw TvnxDAError(QStringLiteral("La tabla no está en modo de edición o inserción."));
    // Post only leaves the state, because SetCurrentValue has already written the cells.
    FState = mtsBrowse;
    FSaved.clear();
    emit rowPosted(FCurrent);
}

void TvnxMemTable::Cancel()
{
    // Cancel in browse state does nothing.
    if (FState == mtsInsert) {
        const int removed = FCurrent;
        FRows.erase(FRows.begin() + removed);
        FState = mtsBrowse;
        emit rowRemoved(removed);
        moveTo(std::min(removed, RecordCount() - 1));
    } else if (FState == mtsEdit) {
        FRows[static_cast<size_t>(FCurrent)] = FSaved;
        FSaved.clear();
        FState = mtsBrowse;
        // Every column is reported, since any of them may have been restored.
        for (int c = 0; c < FieldCount(); ++c)
            emit fieldChanged(FCurrent, c);
    }
}

void TvnxMemTable::Delete()
{
    requireBrowse("Delete");
    if (FCurrent < 0)
        throw TvnxDAError(QStringLiteral("No hay un registro para borrar."));
    const int removed = FCurrent;
    FRows.erase(FRows.begin() + removed);
    emit rowRemoved(removed);
    // Example: deleting index 2 of 3 rows leaves 2 rows and moves to index 1; deleting the only
    // row moves to -1.
    moveTo(std::min(removed, RecordCount() - 1));
}

TvnxMemField* TvnxMemTable::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw TvnxDAError(QStringLiteral("Índice de campo fuera de rango (%1).").arg(index));
    return FFields[static_cast<size_t>(index)].get();
}

int TvnxMemTable::FieldIndex(const QString& name) const
{
    // The loop is also bounded by the built fields, so a closed table, which has none, finds
    // nothing. Names compare without regard to case.
    for (size_t i = 0; i < FDefs.size() && i < FFields.size(); ++i)
        if (FDefs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

TvnxMemField* TvnxMemTable::FindField(const QString& name) const
{
    const int index = FieldIndex(name);
    return index < 0 ? nullptr : FFields[static_cast<size_t>(index)].get();
}

TvnxMemField* TvnxMemTable::FieldByName(const QString& name) const
{
    TvnxMemField* field = FindField(name);
    if (field == nullptr)
        throw TvnxDAError(QStringLiteral("No se encontró el campo '%1'.").arg(name));
    return field;
}

QVariant TvnxMemTable::CellValue(int row, int column) const
{
    if (row < 0 || row >= RecordCount() || column < 0 || column >= static_cast<int>(FDefs.size()))
        throw TvnxDAError(QStringLiteral("Celda fuera de rango (%1, %2).").arg(row).arg(column));
    return FRows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void TvnxMemTable::SetCellValue(int row, int column, const QVariant& value)
{
    // CellValue throws for an out-of-range row or column before anything is written, and its
    // result is discarded.
    CellValue(row, column); // range check
    const TvnxMemFieldDef& def = Def(column);
    // Unlike SetCurrentValue, this works in any state. The value is coerced to the column's type
    // and scale.
    FRows[static_cast<size_t>(row)][static_cast<size_t>(column)] = qm::da::coerce(value, def.DataType, def.Scale);
    emit fieldChanged(row, column);
}

QVariant TvnxMemTable::CurrentValue(int index) const
{
    // With no current row, the value reads as null.
    if (FCurrent < 0 || FCurrent >= RecordCount())
        return {};
    return FRows[static_cast<size_t>(FCurrent)][static_cast<size_t>(index)];
}

void TvnxMemTable::SetCurrentValue(int index, const QVariant& value)
{
    // Writes through a field need edit or insert state, and the value is coerced as in
    // SetCellValue.
    if (FState != mtsEdit && FState != mtsInsert)
        throw TvnxDAError(QStringLiteral("La tabla no está en modo de edición o inserción."));
    const TvnxMemFieldDef& def = Def(index);
    FRows[static_cast<size_t>(FCurrent)][static_cast<size_t>(index)] = qm::da::coerce(value, def.DataType, def.Scale);
    emit fieldChanged(FCurrent, index);
}
