#pragma once
// A detached in-memory table: typed columns and rows kept in memory, with a
// cursor, append/edit/post, and notifications a view can follow. Filled
// from a dataset in one call; holds no connection to it afterwards.
#include "DAValue.h"

#include <QObject>
#include <QVariant>
#include <memory>
#include <vector>

class TvnxDADataset;
class TvnxMemTable;

struct TvnxMemFieldDef {
    QString Name;
    TvnxDAFieldType DataType = ftString;
    int Size = 0;     // characters for text columns; informative
    int Scale = 0;    // digits after the point of exact decimals
};

class TvnxMemField : public TvnxDAValue {
public:
    TvnxMemField(TvnxMemTable& table, int index) : FTable(table), FIndex(index) {}
    QString FieldName() const;
    int Index() const { return FIndex; }
    TvnxDAFieldType DataType() const override;
    QVariant Value() const override;
    void SetValue(const QVariant& value) override;   // needs edit or insert state

private:
    TvnxMemTable& FTable;
    int FIndex;
};

enum TvnxMemTableState { mtsInactive, mtsBrowse, mtsEdit, mtsInsert };

class TvnxMemTable : public QObject {
    Q_OBJECT
public:
    explicit TvnxMemTable(QObject* parent = nullptr);
    ~TvnxMemTable() override;

    // Structure: define columns while closed.
    std::vector<TvnxMemFieldDef>& FieldDefs() { return FDefs; }
    void AddFieldDef(const QString& name, TvnxDAFieldType type, int size = 0, int scale = 0);

    void Open();           // creates the fields from FieldDefs; rows are kept
    void Close();          // drops the fields and the rows
    bool Active() const { return FState != mtsInactive; }
    TvnxMemTableState State() const { return FState; }
    void EmptyTable();     // removes every row, stays open

    // Structure and every row of the dataset (opened when closed; read from
    // its first row to its end). BLOBs are read now, so the table needs
    // nothing of the dataset afterwards.
    void LoadFromDataSet(TvnxDADataset& dataset);

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FRows.empty(); }
    int RecordCount() const { return static_cast<int>(FRows.size()); }
    int RecNo() const { return FCurrent + 1; }     // 1-based; 0 when empty
    void SetRecNo(int recNo);

    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TvnxMemField* Fields(int index) const;
    TvnxMemField* FieldByName(const QString& name) const;    // throws when missing
    TvnxMemField* FindField(const QString& name) const;      // nullptr when missing
    int FieldIndex(const QString& name) const;               // -1 when missing

    // Direct access by row (0-based) for views; writing posts at once.
    QVariant CellValue(int row, int column) const;
    void SetCellValue(int row, int column, const QVariant& value);

    // ---- used by TvnxMemField ----
    const TvnxMemFieldDef& Def(int index) const { return FDefs[static_cast<size_t>(index)]; }
    QVariant CurrentValue(int index) const;
    void SetCurrentValue(int index, const QVariant& value);

signals:
    void fieldChanged(int row, int column);   // a value changed (in the edit buffer or posted)
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowPosted(int row);
    void tableReset();                        // structure or all rows changed
    void currentRowChanged(int row);

private:
    void requireBrowse(const char* operation) const;
    void moveTo(int row);

    std::vector<TvnxMemFieldDef> FDefs;
    std::vector<std::unique_ptr<TvnxMemField>> FFields;
    std::vector<std::vector<QVariant>> FRows;
    std::vector<QVariant> FSaved;    // the row before Edit
    TvnxMemTableState FState = mtsInactive;
    int FCurrent = -1;
    bool FEof = true;
    bool FBof = true;
};
