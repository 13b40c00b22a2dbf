#pragma once
// What the suite's data-aware controls (grids, data edits, combo boxes) need
// of a table or a dataset: rows, fields by name, the current row, its editing
// state and notices of change. An adapter wraps the data-access layer's
// in-memory table (vnxMemTableDataSource.h); the controls only see this.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class TvnxEstadoDataset { Inactivo, Browse, Edit, Insert };

// The field kinds the controls treat differently (key filters, paste checks).
enum class TvnxTipoCampo { Texto, SmallInt, Integer, Word, LargeInt, Float, BCD, Otro };

inline bool EsCampoEntero(TvnxTipoCampo t)
{
    return t == TvnxTipoCampo::SmallInt || t == TvnxTipoCampo::Integer || t == TvnxTipoCampo::Word ||
           t == TvnxTipoCampo::LargeInt;
}
inline bool EsCampoFlotante(TvnxTipoCampo t) { return t == TvnxTipoCampo::Float || t == TvnxTipoCampo::BCD; }
inline bool EsCampoNumerico(TvnxTipoCampo t) { return EsCampoEntero(t) || EsCampoFlotante(t); }

class TvnxDataSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual TvnxEstadoDataset state() const = 0;
    bool active() const { return state() != TvnxEstadoDataset::Inactivo; }
    bool editing() const { return state() == TvnxEstadoDataset::Edit || state() == TvnxEstadoDataset::Insert; }

    virtual int rowCount() const = 0;
    virtual int currentRow() const = 0;           // -1 when there is none
    virtual void setCurrentRow(int row) = 0;      // posts a pending edit first
    virtual QStringList fieldNames() const = 0;
    virtual TvnxTipoCampo fieldType(const QString& field) const = 0;
    virtual QVariant value(int row, const QString& field) const = 0;

    virtual bool canModify() const = 0;
    virtual void edit() = 0;                      // current row into edit state, when it can be modified
    virtual void setFieldValue(const QString& field, const QVariant& value) = 0; // current row, edit or insert state
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual void append() = 0;
    virtual void remove() = 0;                    // deletes the current row

    QVariant currentValue(const QString& field) const
    {
        const int row = currentRow();
        return row < 0 ? QVariant() : value(row, field);
    }

signals:
    void stateChanged();
    void rowsChanged();                            // rows added, removed or reloaded
    void valueChanged(int row, const QString& field);
    void currentRowChanged();
};

