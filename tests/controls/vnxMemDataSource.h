/*
 * An in-memory TvnxDataSource for the widget tests: rows of QVariant values stored by position in
 * a field-name list, plus a current row and a browse/edit/insert state. Field access goes through
 * a case-insensitive name search. Moving, appending and cancelling first post any pending edit
 * back to Browse. Values are written straight into the stored row, so cancel keeps them just as
 * post does. Tests can force a state with Estado, forbid editing through Modificable and count
 * writes with Escrituras.
 */
#pragma once
// A small in-memory data source for the widget tests: typed fields, rows of
// values, browse/edit/insert states, and a switch that forbids editing.
#include "vnxDataSource.h"

#include <QHash>
#include <QVector>

class MemDataSource : public TvnxDataSource {
public:
    // The current row starts at 0 when rows are given and at -1 for an empty list; edit and remove
    // treat -1 as having no current row.
    MemDataSource(QStringList campos, QVector<TvnxTipoCampo> tipos, QVector<QVariantList> filas)
        : FCampos(std::move(campos)), FTipos(std::move(tipos)), FFilas(std::move(filas)), FActual(FFilas.isEmpty() ? -1 : 0)
    {
    }

    TvnxEstadoDataset state() const override { return FEstado; }
    int rowCount() const override { return int(FFilas.size()); }
    int currentRow() const override { return FActual; }
    // Any pending edit or insert is posted before the move. The row number is not range-checked,
    // and asking for the current row does nothing, not even the post.
    void setCurrentRow(int row) override
    {
        if (row == FActual)
            return;
        post();
        FActual = row;
        emit currentRowChanged();
    }
    QStringList fieldNames() const override { return FCampos; }
    // Indice gives -1 for an unknown name, so the type falls back to Otro and value returns an
    // empty QVariant.
    TvnxTipoCampo fieldType(const QString& field) const override { return FTipos.value(Indice(field), TvnxTipoCampo::Otro); }
    QVariant value(int row, const QString& field) const override
    {
        return row >= 0 && row < FFilas.size() ? FFilas[row].value(Indice(field)) : QVariant();
    }
    bool canModify() const override { return Modificable; }
    void edit() override
    {
        if (Modificable && FEstado == TvnxEstadoDataset::Browse && FActual >= 0)
            Estado(TvnxEstadoDataset::Edit);
    }
    void setFieldValue(const QString& field, const QVariant& value) override
    {
        // Writes into the stored row whatever the state or Modificable is, and each call adds one
        // to Escrituras.
        FFilas[FActual][Indice(field)] = value;
        ++Escrituras;
        emit valueChanged(FActual, field);
    }
    void post() override
    {
        if (editing())
            Estado(TvnxEstadoDataset::Browse);
    }
    void cancel() override { post(); }
    // After posting, adds a row of null variants, one per field, and makes it current. rowsChanged
    // is sent before the switch to Insert, and no currentRowChanged is sent.
    void append() override
    {
        post();
        FFilas.append(QVariantList(FCampos.size()));
        FActual = int(FFilas.size()) - 1;
        emit rowsChanged();
        Estado(TvnxEstadoDataset::Insert);
    }
    void remove() override
    {
        if (FActual < 0)
            return;
        FFilas.removeAt(FActual);
        // Example: with three rows and current row 2, two rows remain and the current row becomes
        // min(2, 1) = 1. Removing the only row leaves -1.
        FActual = std::min(FActual, int(FFilas.size()) - 1);
        emit rowsChanged();
    }

    // Public so a test can force any state. stateChanged is sent even when the state is unchanged.
    void Estado(TvnxEstadoDataset estado)
    {
        FEstado = estado;
        emit stateChanged();
    }

    bool Modificable = true;
    int Escrituras = 0;

private:
    int Indice(const QString& field) const
    {
        for (int i = 0; i < FCampos.size(); ++i)
            if (FCampos[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QStringList FCampos;
    QVector<TvnxTipoCampo> FTipos;
    QVector<QVariantList> FFilas;
    int FActual;
    TvnxEstadoDataset FEstado = TvnxEstadoDataset::Browse;
};
