// The grids and data edits over the data-access layer's in-memory table.
#include "MemTable.h"
#include "vnxDBEdit.h"
#include "vnxDBGrid.h"
#include "vnxMemTableDataSource.h"
#include "vnxTestApp.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The conversion window's company table.
struct TablaEmpresas {
    // fuente is declared after tabla, so the table is built before the data source that points at
    // it and destroyed after it.
    TvnxMemTable tabla;
    TvnxMemTableDataSource fuente{&tabla};

    // Adds three columns, then one row per name, each with "S" and an amount of 12.5. It ends on
    // the first row, so the data source starts at row 0.
    explicit TablaEmpresas(const QStringList& empresas)
    {
        tabla.AddFieldDef("SELECCIONADO", ftString, 1);
        tabla.AddFieldDef("NOMBRE_CORTO", ftString, 50);
        tabla.AddFieldDef("IMPORTE", ftBCD, 18, 2);
        tabla.Open();
        for (const QString& empresa : empresas) {
            tabla.Append();
            tabla.FieldByName("SELECCIONADO")->SetValue("S");
            tabla.FieldByName("NOMBRE_CORTO")->SetValue(empresa);
            tabla.FieldByName("IMPORTE")->SetValue("12.5");
            tabla.Post();
        }
        tabla.First();
    }
};

} // namespace

TEST(TvnxMemTableDataSource, RowsFieldsTypesAndValues)
{
    TablaEmpresas t({"ALFA", "BETA"});
    EXPECT_EQ(t.fuente.state(), TvnxEstadoDataset::Browse);
    EXPECT_EQ(t.fuente.rowCount(), 2);
    EXPECT_EQ(t.fuente.currentRow(), 0);
    EXPECT_EQ(t.fuente.fieldNames(), QStringList({"SELECCIONADO", "NOMBRE_CORTO", "IMPORTE"}));
    EXPECT_EQ(t.fuente.fieldType("NOMBRE_CORTO"), TvnxTipoCampo::Texto);
    EXPECT_EQ(t.fuente.fieldType("IMPORTE"), TvnxTipoCampo::BCD);
    EXPECT_EQ(t.fuente.value(1, "NOMBRE_CORTO").toString(), "BETA");
    // IMPORTE is BCD with 2 decimals, so 12.5 is shown as "12.50".
    EXPECT_EQ(t.fuente.value(0, "IMPORTE").toString(), "12.50") << "an exact decimal keeps its digits";

    QSignalSpy estados(&t.fuente, &TvnxDataSource::stateChanged);
    t.fuente.edit();
    EXPECT_EQ(t.fuente.state(), TvnxEstadoDataset::Edit);
    // Moving to row 1 posts the pending edit. The table's RecNo counts from 1, so row 1 is RecNo
    // 2.
    t.fuente.setCurrentRow(1);
    EXPECT_EQ(t.fuente.state(), TvnxEstadoDataset::Browse) << "moving posts";
    EXPECT_EQ(t.tabla.RecNo(), 2);
    t.tabla.Edit();
    t.tabla.FieldByName("NOMBRE_CORTO")->SetValue("BETA2"); // the table used directly
    // Three changes: edit() on the source, the post caused by the move, and the table's own edit
    // reported through its value notice.
    EXPECT_EQ(estados.count(), 3) << "edit, post, and the edit seen through the value notice";

    // Closing the table makes the source inactive with no rows.
    t.tabla.Close();
    EXPECT_EQ(t.fuente.state(), TvnxEstadoDataset::Inactivo);
    EXPECT_EQ(t.fuente.rowCount(), 0);
}

TEST(TvnxMemTableDataSource, OneGridClickTogglesTheTableAndRaisesItsFieldChange)
{
    TablaEmpresas t({"ALFA", "BETA", "GAMMA"});
    QList<int> cambios;
    // Records the row of every change to column 0 (SELECCIONADO).
    QObject::connect(&t.tabla, &TvnxMemTable::fieldChanged, [&](int row, int column) {
        if (column == 0)
            cambios << row;
    });
    QWidget forma;
    auto* grid = new TvnxDBGridDetalle(&forma);
    grid->setDataSource(&t.fuente);
    grid->setSelected({"SELECCIONADO\t4\t\tF", "NOMBRE_CORTO\t50\tEmpresa\tT"});
    // Shows SELECCIONADO as a check box, where "S" is checked and "N" unchecked, as the toggles
    // and CheckStateRole below confirm.
    grid->setControlType({"SELECCIONADO;CheckBox;S;N"});
    grid->setGeometry(0, 0, 500, 200);
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));
    const auto clic = [&](int fila) {
        // Clicks the centre of the column-0 cell of the given row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Modelo()->index(fila, 0)).center());
    };
    // One click both moves the table to that row (RecNo 2) and flips "S" to "N".
    clic(1);
    EXPECT_EQ(t.tabla.CellValue(1, 0).toString(), "N");
    EXPECT_EQ(t.tabla.RecNo(), 2);
    clic(2);
    EXPECT_EQ(t.tabla.CellValue(2, 0).toString(), "N");
    EXPECT_EQ(cambios, QList<int>({1, 2}));
    // A second click on the same row flips it back to "S".
    clic(2);
    EXPECT_EQ(t.tabla.CellValue(2, 0).toString(), "S");

    // The window's select-all walks the table itself; the grid follows.
    t.fuente.post();
    for (t.tabla.First(); !t.tabla.Eof(); t.tabla.Next()) {
        t.tabla.Edit();
        t.tabla.FieldByName("SELECCIONADO")->SetValue("N");
        t.tabla.Post();
    }
    // The grid follows the table's own changes: every row now shows Unchecked.
    for (int fila = 0; fila < 3; ++fila)
        EXPECT_EQ(grid->Modelo()->index(fila, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << fila;
}

TEST(TvnxMemTableDataSource, DataEditShowsAndWritesItsField)
{
    TablaEmpresas t({"ALFA", "BETA"});
    QWidget forma;
    auto* edit = new TvnxDBEdit(&forma);
    auto* otro = new QLineEdit(&forma);
    otro->move(0, 40);
    edit->setDataSource(&t.fuente);
    edit->setDataField("NOMBRE_CORTO");
    // The edit shows the field of the current row and follows setCurrentRow.
    EXPECT_EQ(edit->text(), "ALFA");
    t.fuente.setCurrentRow(1);
    EXPECT_EQ(edit->text(), "BETA");

    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&forma));
    edit->setFocus();
    // With the cursor after "BETA", typing "X" puts the table in edit state.
    edit->setCursorPosition(4);
    QTest::keyClicks(edit, "X");
    EXPECT_EQ(t.tabla.State(), mtsEdit);
    // Moving focus away writes the text back to the table's cell.
    otro->setFocus();
    EXPECT_EQ(t.tabla.CellValue(1, 1).toString(), "BETAX");
    // Cancel drops the uncommitted value and the edit shows the stored "BETA" again.
    t.fuente.cancel();
    EXPECT_EQ(edit->text(), "BETA") << "a cancel shows the stored value again";
}
