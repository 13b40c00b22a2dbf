/*
 * Adapts a TvnxMemTable to the TvnxDataSource interface used by grids and data edits. The
 * constructor relays the table's notices as valueChanged (with the column index turned into a
 * field name), rowsChanged and currentRowChanged. After each notice and each command, Observar
 * compares state() with FUltimoEstado and emits stateChanged only when the two differ. Rows are
 * zero-based outside and one-based in the table's RecNo. FTable is a QPointer, so a deleted table
 * reads as Inactivo.
 */
#include "vnxMemTableDataSource.h"

TvnxMemTableDataSource::TvnxMemTableDataSource(TvnxMemTable* table, QObject* parent)
    : TvnxDataSource(parent), FTable(table), FUltimoEstado(TvnxEstadoDataset::Inactivo)
{
    // Starts from the table's real state so the first notice does not report a change that never
    // happened.
    FUltimoEstado = state();
    connect(table, &TvnxMemTable::fieldChanged, this, [this](int row, int column) {
        emit valueChanged(row, FTable->Fields(column)->FieldName());
        Observar();
    });
    // One handler serves insertions, removals and resets, since each of them changes the set of
    // rows.
    const auto filas = [this] {
        emit rowsChanged();
        Observar();
    };
    connect(table, &TvnxMemTable::rowInserted, this, filas);
    connect(table, &TvnxMemTable::rowRemoved, this, filas);
    connect(table, &TvnxMemTable::tableReset, this, filas);
    connect(table, &TvnxMemTable::rowPosted, this, &TvnxMemTableDataSource::Observar);
    connect(table, &TvnxMemTable::currentRowChanged, this, [this] {
        emit currentRowChanged();
        Observar();
    });
}

void TvnxMemTableDataSource::Observar()
{
    const TvnxEstadoDataset estado = state();
    if (estado != FUltimoEstado) {
        FUltimoEstado = estado;
        emit stateChanged();
    }
}

TvnxEstadoDataset TvnxMemTableDataSource::state() const
{
    if (!FTable)
        return TvnxEstadoDataset::Inactivo;
    switch (FTable->State()) {
    case mtsBrowse: return TvnxEstadoDataset::Browse;
    case mtsEdit: return TvnxEstadoDataset::Edit;
    case mtsInsert: return TvnxEstadoDataset::Insert;
    case mtsInactive: break;
    }
    return TvnxEstadoDataset::Inactivo;
}

int TvnxMemTableDataSource::rowCount() const
{
    return active() ? FTable->RecordCount() : 0;
}

int TvnxMemTableDataSource::currentRow() const
{
    // RecNo 1 is row 0; an inactive table has no current row and gives -1.
    return active() ? FTable->RecNo() - 1 : -1;
}

void TvnxMemTableDataSource::setCurrentRow(int row)
{
    if (!active() || row == currentRow())
        return;
    // Moving off a row commits its pending edit first; row 2 becomes RecNo 3.
    if (editing())
        FTable->Post();
    FTable->SetRecNo(row + 1);
    Observar();
}

QStringList TvnxMemTableDataSource::fieldNames() const
{
    QStringList nombres;
    if (active())
        for (int i = 0; i < FTable->FieldCount(); ++i)
            nombres << FTable->Fields(i)->FieldName();
    return nombres;
}

TvnxTipoCampo TvnxMemTableDataSource::fieldType(const QString& field) const
{
    const TvnxMemField* campo = active() ? FTable->FindField(field) : nullptr;
    if (!campo)
        return TvnxTipoCampo::Otro;
    switch (campo->DataType()) {
    case ftString:
    case ftMemo: return TvnxTipoCampo::Texto;
    case ftSmallint: return TvnxTipoCampo::SmallInt;
    case ftInteger: return TvnxTipoCampo::Integer;
    case ftLargeint: return TvnxTipoCampo::LargeInt;
    case ftFloat: return TvnxTipoCampo::Float;
    case ftBCD: return TvnxTipoCampo::BCD;
    default: return TvnxTipoCampo::Otro;
    }
}

QVariant TvnxMemTableDataSource::value(int row, const QString& field) const
{
    const int columna = active() ? FTable->FieldIndex(field) : -1;
    // An unknown field, an inactive table or a row out of range gives an invalid QVariant.
    if (columna < 0 || row < 0 || row >= FTable->RecordCount())
        return {};
    const QVariant valor = FTable->CellValue(row, columna);
    // Exact decimals are shown as their text, not converted through a double.
    if (valor.userType() == qMetaTypeId<TvnxDecimal>())
        return valor.value<TvnxDecimal>().ToString();
    return valor;
}

bool TvnxMemTableDataSource::canModify() const
{
    return active();
}

void TvnxMemTableDataSource::edit()
{
    // Edit mode only starts from Browse on a non-empty table; Observar runs either way.
    if (state() == TvnxEstadoDataset::Browse && !FTable->IsEmpty())
        FTable->Edit();
    Observar();
}

void TvnxMemTableDataSource::setFieldValue(const QString& field, const QVariant& value)
{
    FTable->FieldByName(field)->SetValue(value);
}

void TvnxMemTableDataSource::post()
{
    if (editing())
        FTable->Post();
    Observar();
}

void TvnxMemTableDataSource::cancel()
{
    if (editing())
        FTable->Cancel();
    Observar();
}

void TvnxMemTableDataSource::append()
{
    // A pending edit is posted before the new row is appended.
    if (editing())
        FTable->Post();
    FTable->Append();
    Observar();
}

void TvnxMemTableDataSource::remove()
{
    if (active() && !FTable->IsEmpty())
        FTable->Delete();
    Observar();
}
