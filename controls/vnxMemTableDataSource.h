#pragma once
// The in-memory table of the data-access layer as the data source of the
// suite's grids and data edits. A dataset is shown by loading it into such a
// table (TvnxMemTable::LoadFromDataSet).
#include "MemTable.h"
#include "vnxDataSource.h"

#include <QPointer>

class TvnxMemTableDataSource : public TvnxDataSource {
    Q_OBJECT
public:
    explicit TvnxMemTableDataSource(TvnxMemTable* table, QObject* parent = nullptr);

    TvnxMemTable* DataSet() const { return FTable; }

    TvnxEstadoDataset state() const override;
    int rowCount() const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    QStringList fieldNames() const override;
    TvnxTipoCampo fieldType(const QString& field) const override;
    QVariant value(int row, const QString& field) const override;
    bool canModify() const override;
    void edit() override;
    void setFieldValue(const QString& field, const QVariant& value) override;
    void post() override;
    void cancel() override;
    void append() override;
    void remove() override;

private:
    // The table reports rows and values, not its state: every notice is a
    // chance to see whether the state moved on.
    void Observar();

    QPointer<TvnxMemTable> FTable;
    TvnxEstadoDataset FUltimoEstado;
};
