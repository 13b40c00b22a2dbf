// Keyboard of the suite's grids: the browse grid's incremental search (folio,
// policy, account, generic and NUMERO rules, the 2-second pause, the length
// limit), its sideways arrows, and the detail grid's key table over a real
// in-memory table, with and without an exit field.
#include "MemTable.h"
#include "vnxCalculadoraForm.h"
#include "vnxDBComboBox.h"
#include "vnxDBEditCalc.h"
#include "vnxDBGrid.h"
#include "vnxMemTableDataSource.h"
#include "vnxTestApp.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The search clock, moved by hand.
struct RelojManual {
    qint64 ms = 100000;
    // The lambda captures this object and reads ms on every call, so a change to ms is seen at
    // once by every grid; the object must outlive each search made while it is installed, which is
    // why each test declares it before its grids.
    RelojManual() { TvnxDBGrid::EstablecerRelojBusqueda([this] { return ms; }); }
    // Hands back an empty function so no grid goes on calling into this object after it is
    // destroyed.
    ~RelojManual() { TvnxDBGrid::EstablecerRelojBusqueda({}); }
};

// Browse-grid fixture: four document rows in an in-memory table, shown through a data source in a
// grid. Members are built in declaration order, so the table exists before the source that points
// at it, and the source exists before the grid that binds to it; destruction runs in reverse.
struct Documentos {
    TvnxMemTable tabla;
    TvnxMemTableDataSource fuente{&tabla};
    TvnxDBGrid grid;

    Documentos()
    {
        tabla.AddFieldDef("FOLIO", ftString, 9);
        tabla.AddFieldDef("NOMBRE", ftString, 30);
        tabla.AddFieldDef("NUMERO", ftInteger);
        tabla.AddFieldDef("CUENTA_JT", ftString, 20);
        tabla.AddFieldDef("CUENTA_PT", ftString, 20);
        tabla.AddFieldDef("NUM_POLIZA", ftString, 9);
        tabla.Open();
        const struct {
            const char *folio, *nombre;
            int numero;
            const char *cuenta, *poliza;
        } filas[] = {
            {"000000007", "Alfa", 123, "1100-001", "D00000001"},
            {"A00000012", "Beta", 12, "1100-002", "D00000002"},
            {"AB0000012", "Bravo", 1, "2100-001", "IG0000005"},
            {"ABC000012", "Carlos", 4, "2200-001", "EGR000003"},
        };
        for (const auto& f : filas) {
            tabla.Append();
            tabla.FieldByName("FOLIO")->SetValue(f.folio);
            tabla.FieldByName("NOMBRE")->SetValue(f.nombre);
            tabla.FieldByName("NUMERO")->SetValue(f.numero);
            // CUENTA_JT stores the account without its dash ("1100-001" becomes "1100001"), while
            // CUENTA_PT keeps it as typed; the search test types into CUENTA_JT and reads
            // CUENTA_PT to see which row became current.
            tabla.FieldByName("CUENTA_JT")->SetValue(QString(f.cuenta).replace('-', ""));
            tabla.FieldByName("CUENTA_PT")->SetValue(f.cuenta);
            tabla.FieldByName("NUM_POLIZA")->SetValue(f.poliza);
            tabla.Post();
        }
        // Rewinds after the appends, so the grid opens on the first row (Alfa).
        tabla.First();
        grid.setDataSource(&fuente);
        // Each entry is tab-separated: field name, width, title and a flag; CUENTA_PT is not
        // shown, so only CUENTA_JT can be searched.
        grid.setSelected({"FOLIO\t9\tFolio\tT", "NOMBRE\t30\tNombre\tT", "NUMERO\t6\tNúmero\tT",
                          "CUENTA_JT\t10\tCuenta\tT", "NUM_POLIZA\t9\tPóliza\tT"});
        grid.resize(600, 200);
        grid.show();
        // Key events sent before the window is exposed would not reach a shown widget; EXPECT is
        // used because a constructor cannot use ASSERT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // The active field decides which search rule the grid applies.
    void Columna(const QString& campo) { grid.setActiveField(campo); }
    // Reads the current record through the data source, so it reports where a search landed
    // whatever column is active.
    QString Actual(const QString& campo) const { return fuente.currentValue(campo).toString(); }
};

} // namespace

// Each case pairs a text with its normal form, or nullptr where EsFolioValido must reject it. For
// example, "A12" keeps its letter "A" and pads 12 with zeros to nine characters, giving
// "A00000012"; "a12" is upper-cased to the same form.
TEST(EsFolioValido, ValidityAndNormalisation)
{
    struct Caso {
        const char* texto;
        const char* normal; // nullptr: not a folio
    } casos[] = {
        {"A12", "A00000012"},
        {"a12", "A00000012"},
        {"_5", "_00000005"},
        {"123", "000000123"},
        {"0", "000000000"},
        {"123456789", "123456789"},
        {"1234567890", nullptr},      // ten characters
        {"A1", "A00000001"},
        {"A0", nullptr},              // a two-character folio needs a digit 1 to 9
        {"A99999999", "A99999999"},
        {"A00000000", nullptr},       // the number starts at 1
        {"AB1", "AB0000001"},
        {"ab9999999", "AB9999999"},
        {"AB0", nullptr},
        {"ABC1", "ABC000001"},
        {"ABC999999", "ABC999999"},
        {"ABC", nullptr},             // three letters need a number
        {"ABCD1", nullptr},           // at most three letters
        {"z12", nullptr},             // a series does not start with z
        {"A 12", nullptr},
        {"A12B", nullptr},
        {"", nullptr},
    };
    for (const Caso& c : casos) {
        // Validity must agree with whether the case has a normal form; NormalizarFolio is only
        // checked for accepted texts.
        EXPECT_EQ(EsFolioValido(c.texto), c.normal != nullptr) << c.texto;
        if (c.normal) {
            EXPECT_EQ(NormalizarFolio(c.texto), QString(c.normal)) << c.texto;
        }
    }
}

// Each case starts from the first row, five clock seconds after the previous case, types into one
// column and checks both the record reached and the search text kept.
TEST(TvnxDBGrid, IncrementalSearchByTheRulesOfEachField)
{
    RelojManual reloj;
    Documentos d;
    struct Caso {
        const char* campo;
        const char* teclas;
        const char* campoVisto;
        const char* esperado;
        const char* textoBusqueda;
    } casos[] = {
        {"FOLIO", "A12", "FOLIO", "A00000012", "A12"},
        {"FOLIO", "ab12", "FOLIO", "AB0000012", "ab12"},
        {"FOLIO", "7", "FOLIO", "000000007", "7"},
        {"NUM_POLIZA", "ig5", "NUM_POLIZA", "IG0000005", "ig5"},
        {"CUENTA_JT", "2200", "CUENTA_PT", "2200-001", "2200"},
        {"NOMBRE", "br", "NOMBRE", "Bravo", "br"},
        {"NOMBRE", "bx", "NOMBRE", "Beta", "b"},      // not found: the text stops growing
        {"NUMERO", "12", "NUMERO", "12", "12"},       // exact, not 123
        {"NUMERO", "99", "NUMERO", "123", "99"},      // not found: stays, the text grows anyway
    };
    for (const Caso& c : casos) {
        // A failed search leaves the record where it is, so each case must start from a known row:
        // "99" expects 123, the first row's NUMERO.
        d.tabla.First();
        d.Columna(c.campo);
        // Five seconds is well past the two-second pause, so the previous case's text is not
        // extended.
        reloj.ms += 5000;
        QTest::keyClicks(&d.grid, c.teclas);
        // Traced examples: "ab12" normalises to "AB0000012" and lands on Bravo's row; "2200" in
        // CUENTA_JT lands on the row whose CUENTA_PT is "2200-001"; "bx" stops at "b" and stays on
        // Beta.
        EXPECT_EQ(d.Actual(c.campoVisto), QString::fromUtf8(c.esperado)) << c.campo << " " << c.teclas;
        EXPECT_EQ(d.grid.SearchText(), QString(c.textoBusqueda)) << c.campo << " " << c.teclas;
    }
    // Checked after all cases, since none of them should have put the dataset into an edit state.
    EXPECT_EQ(d.fuente.state(), TvnxEstadoDataset::Browse) << "typing never edits a browse grid";
}

TEST(TvnxDBGrid, SearchTextStartsAnewAfterTwoSecondsAndStopsAt32)
{
    RelojManual reloj;
    Documentos d;
    d.Columna("NOMBRE");
    QTest::keyClicks(&d.grid, "c");
    // Exactly 2000 ms still extends the search; the 2001 ms step below is the smallest gap that
    // starts anew.
    reloj.ms += 2000;
    QTest::keyClicks(&d.grid, "a");
    EXPECT_EQ(d.grid.SearchText(), "ca") << "2 seconds are not a pause yet";
    // "ca" matches Carlos, so the first key's search was extended, not replaced.
    EXPECT_EQ(d.Actual("NOMBRE"), "Carlos");
    reloj.ms += 2001;
    QTest::keyClicks(&d.grid, "b");
    EXPECT_EQ(d.grid.SearchText(), "b") << "a longer pause starts a new search";
    EXPECT_EQ(d.Actual("NOMBRE"), "Beta");

    // One timestamp for every grid: a keystroke in another grid counts.
    Documentos otra;
    // A second grid with its own table, sharing the one search clock and timestamp.
    otra.Columna("NOMBRE");
    // The key in the other grid comes 1500 ms after d's last key.
    reloj.ms += 1500;
    QTest::keyClicks(&otra.grid, "a");
    // d's "r" comes 3000 ms after its own last key but 1500 ms after the other grid's key; it
    // extends "b" to "br", showing that the last keystroke in any grid sets the timestamp.
    reloj.ms += 1500;
    QTest::keyClicks(&d.grid, "r");
    EXPECT_EQ(d.grid.SearchText(), "br");

    // Backspace clears the whole text: "br" becomes "" rather than "b".
    QTest::keyClick(&d.grid, Qt::Key_Backspace);
    EXPECT_EQ(d.grid.SearchText(), "");
    // Escape on an empty text leaves it empty.
    QTest::keyClick(&d.grid, Qt::Key_Escape);
    EXPECT_EQ(d.grid.SearchText(), "");

    // The NUMERO rule takes every key: the text grows up to its limit.
    d.Columna("NUMERO");
    // Jumps past the pause so the forty calls start from an empty text.
    reloj.ms += 5000;
    for (int i = 0; i < 40; ++i)
        d.grid.ProcessSearchKey('9');
    EXPECT_EQ(d.grid.SearchText(), QString(32, '9')) << "a 33rd character is ignored";
}

TEST(TvnxDBGrid, EnterSpaceAndSidewaysArrows)
{
    RelojManual reloj;
    Documentos d;
    // Counts OnEnterKey calls made by the handler below.
    int enter = 0;
    d.grid.OnEnterKey = [&](QObject* sender) {
        EXPECT_EQ(sender, &d.grid);
        ++enter;
    };
    // Return on the browse grid fires OnEnterKey exactly once, with the grid as sender.
    QTest::keyClick(&d.grid, Qt::Key_Return);
    EXPECT_EQ(enter, 1);

    d.grid.setMultiSelect(true);
    d.Columna("NOMBRE");
    // SetRecNo(2) is the second record, which the assertions below find at model row 1.
    d.tabla.SetRecNo(2);
    reloj.ms += 5000;
    QTest::keyClick(&d.grid, Qt::Key_Space);
    EXPECT_TRUE(d.grid.selectionModel()->isRowSelected(1)) << "space toggles the row";
    // Moving the record alone selects nothing, neither the old row 0 nor the new row.
    EXPECT_FALSE(d.grid.selectionModel()->isRowSelected(0)) << "moving picks nothing";
    QTest::keyClick(&d.grid, Qt::Key_Space);
    EXPECT_FALSE(d.grid.selectionModel()->isRowSelected(1));

    // Wide columns: the arrows scroll the view, the current cell stays.
    d.grid.setAjustarColumnasEscalamientoVnx(false);
    d.grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int c = 0; c < 5; ++c)
        d.grid.setColumnWidth(c, 300);
    d.Columna("FOLIO");
    // Lets layout finish so the scroll bar reflects the new widths before its value is read.
    QApplication::processEvents();
    const int antes = d.grid.horizontalScrollBar()->value();
    QTest::keyClick(&d.grid, Qt::Key_Right);
    EXPECT_GT(d.grid.horizontalScrollBar()->value(), antes);
    EXPECT_EQ(d.grid.ActiveField(), "FOLIO");
    QTest::keyClick(&d.grid, Qt::Key_Left);
    // Left returns the bar exactly to its starting value.
    EXPECT_EQ(d.grid.horizontalScrollBar()->value(), antes);
    // With UsarScrollHrz off, the same Right key moves to the next column instead of scrolling.
    d.grid.UsarScrollHrz = false;
    QTest::keyClick(&d.grid, Qt::Key_Right);
    EXPECT_EQ(d.grid.ActiveField(), "NOMBRE") << "without UsarScrollHrz the arrow moves the cell";
}

namespace {

// A detail grid between two edits, over a table of document lines.
struct Renglones {
    // Detail-grid fixture: an edit above, the grid and an edit below on one form, so a test can
    // see whether a key kept focus in the grid or sent it forward or back. The three widgets are
    // children of forma and are destroyed with it.
    TvnxMemTable tabla;
    TvnxMemTableDataSource fuente{&tabla};
    QWidget forma;
    QLineEdit* antes;
    TvnxDBGridDetalle* grid;
    QLineEdit* despues;

    Renglones(int filas, const QString& campoSalida, TvnxKeyOptions opciones, const QString& ultimoCampo = {})
    {
        tabla.AddFieldDef("CLAVE", ftString, 10);
        tabla.AddFieldDef("CANTIDAD", ftInteger);
        tabla.AddFieldDef("IMPORTE", ftFloat);
        tabla.Open();
        // Row i gets CLAVE "ART<i+1>", CANTIDAD i+1 and IMPORTE 5.0; the calculator test relies on
        // the 5.0 (5 * 3 = 15).
        for (int i = 0; i < filas; ++i) {
            tabla.Append();
            tabla.FieldByName("CLAVE")->SetValue(QString("ART%1").arg(i + 1));
            tabla.FieldByName("CANTIDAD")->SetValue(i + 1);
            tabla.FieldByName("IMPORTE")->SetValue(5.0);
            tabla.Post();
        }
        tabla.First();
        // Qt's default tab order follows the order in which sibling widgets are created, so the
        // chain runs antes, grid, despues.
        antes = new QLineEdit(&forma);
        grid = new TvnxDBGridDetalle(&forma);
        despues = new QLineEdit(&forma);
        antes->setGeometry(5, 5, 100, 22);
        grid->setGeometry(5, 30, 400, 150);
        despues->setGeometry(5, 185, 100, 22);
        grid->setDataSource(&fuente);
        grid->setSelected({"CLAVE\t10\tClave\tF", "CANTIDAD\t6\tCantidad\tF", "IMPORTE\t10\tImporte\tF"});
        grid->setKeyOptions(opciones);
        // An empty name means the grid has no exit field.
        grid->CampoSalida = campoSalida;
        grid->UltimoCampo = ultimoCampo;
        forma.resize(410, 215);
        forma.show();
        forma.activateWindow();
        // Focus can only be read through QApplication::focusWidget once the form is the active
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&forma));
        grid->setFocus();
        // An empty table has no index to select, so the current index stays unset.
        if (filas > 0)
            grid->setCurrentIndex(grid->Modelo()->index(0, 0));
    }
    QString Foco() const
    {
        QWidget* f = QApplication::focusWidget();
        // Any other focus owner reports "otro", which no case expects.
        return f == antes ? "antes" : f == despues ? "despues" : f == grid ? "grid" : "otro";
    }
    // Takes row first, then column, unlike the case table's QPoint, whose x is the column.
    void Ir(int fila, int columna) { grid->setCurrentIndex(grid->Modelo()->index(fila, columna)); }
};

constexpr TvnxKeyOptions Todo = dgEnterToTab | dgAllowInsert | dgAllowDelete;
constexpr TvnxKeyOptions SoloEdicion = dgEnterToTab;

// One key press; the modifiers default to none.
struct Tecla {
    Qt::Key tecla;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

} // namespace

// Each case builds a fresh fixture, moves to a cell, presses its keys in order, then checks who
// has focus, the row count, the dataset state and, unless -1, the current column.
TEST(TvnxDBGridDetalle, KeyTable)
{
    struct Caso {
        const char* nombre;
        int filas;
        QString campoSalida;
        TvnxKeyOptions opciones;
        // A y of -1 leaves the current index as the constructor set it.
        QPoint celda; // x = column, y = row (-1: none)
        std::vector<Tecla> teclas;
        QString foco;
        int renglones;
        TvnxEstadoDataset estado;
        int columna; // -1: not checked
    } casos[] = {
        // empty dataset, no exit field: Tab and Enter leave forward, Shift+Tab and Up backward
        {"empty Tab", 0, "", Todo, {0, -1}, {{Qt::Key_Tab}}, "despues", 0, TvnxEstadoDataset::Browse, -1},
        {"empty Shift+Tab", 0, "", Todo, {0, -1}, {{Qt::Key_Backtab, Qt::ShiftModifier}}, "antes", 0, TvnxEstadoDataset::Browse, -1},
        {"empty Enter", 0, "", Todo, {0, -1}, {{Qt::Key_Return}}, "despues", 0, TvnxEstadoDataset::Browse, -1},
        {"empty Shift+Enter", 0, "", Todo, {0, -1}, {{Qt::Key_Return, Qt::ShiftModifier}}, "antes", 0, TvnxEstadoDataset::Browse, -1},
        {"empty Up", 0, "", Todo, {0, -1}, {{Qt::Key_Up}}, "antes", 0, TvnxEstadoDataset::Browse, -1},
        {"empty F6", 0, "", Todo, {0, -1}, {{Qt::Key_F6}}, "despues", 0, TvnxEstadoDataset::Browse, -1},
        // empty dataset with an exit field in column 1: Tab walks to it, then leaves
        {"empty exit: Tab before", 0, "CANTIDAD", Todo, {0, -1}, {{Qt::Key_Tab}}, "grid", 0, TvnxEstadoDataset::Browse, -1},
        {"empty exit: Tab at it", 0, "CANTIDAD", Todo, {0, -1}, {{Qt::Key_Tab}, {Qt::Key_Tab}}, "despues", 0, TvnxEstadoDataset::Browse, -1},
        // filled dataset
        {"Tab moves on", 2, "", Todo, {0, 0}, {{Qt::Key_Tab}}, "grid", 2, TvnxEstadoDataset::Browse, 1},
        {"Enter moves like Tab", 2, "", Todo, {0, 0}, {{Qt::Key_Return}}, "grid", 2, TvnxEstadoDataset::Browse, 1},
        {"Tab wraps to the next row", 2, "", Todo, {2, 0}, {{Qt::Key_Tab}}, "grid", 2, TvnxEstadoDataset::Browse, 0},
        {"Shift+Tab on the first cell", 2, "", Todo, {0, 0}, {{Qt::Key_Backtab, Qt::ShiftModifier}}, "antes", 2, TvnxEstadoDataset::Browse, -1},
        {"Up on record 1", 2, "", Todo, {1, 0}, {{Qt::Key_Up}}, "antes", 2, TvnxEstadoDataset::Browse, -1},
        {"Down moves", 2, "", Todo, {1, 0}, {{Qt::Key_Down}}, "grid", 2, TvnxEstadoDataset::Browse, 1},
        {"F6 in browse", 2, "", Todo, {1, 1}, {{Qt::Key_F6}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
        {"plain Insert is swallowed", 2, "", Todo, {0, 0}, {{Qt::Key_Insert}}, "grid", 2, TvnxEstadoDataset::Browse, -1},
        {"Ctrl+Insert appends", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}}, "grid", 3, TvnxEstadoDataset::Insert, 0},
        {"Ctrl+Insert not allowed", 2, "", SoloEdicion, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}}, "grid", 2, TvnxEstadoDataset::Browse, -1},
        {"new row: Tab cancels and leaves", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Tab}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
        {"new row: Shift+Tab cancels and stays", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}}, "grid", 2, TvnxEstadoDataset::Browse, -1},
        {"new row: Enter cancels and leaves", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Return}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
        {"new row: Down cancels and leaves", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Down}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
        {"new row: Escape cancels", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Escape}}, "grid", 2, TvnxEstadoDataset::Browse, -1},
        {"new row: Page Down cancels", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_PageDown}}, "grid", 2, TvnxEstadoDataset::Browse, -1},
        {"new row: F6 cancels and leaves", 2, "", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_F6}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
        {"exit field: before it the new row stays", 2, "CANTIDAD", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Tab}}, "grid", 3, TvnxEstadoDataset::Insert, 1},
        {"exit field: at it the new row goes", 2, "CANTIDAD", Todo, {0, 0}, {{Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Tab}, {Qt::Key_Tab}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
        {"exit field: Shift+Tab on the first cell", 2, "CANTIDAD", Todo, {0, 0}, {{Qt::Key_Backtab, Qt::ShiftModifier}}, "antes", 2, TvnxEstadoDataset::Browse, -1},
        {"Ctrl+Delete deletes", 2, "", Todo, {0, 0}, {{Qt::Key_Delete, Qt::ControlModifier}}, "grid", 1, TvnxEstadoDataset::Browse, -1},
        {"Ctrl+Delete not allowed", 2, "", SoloEdicion, {0, 0}, {{Qt::Key_Delete, Qt::ControlModifier}}, "grid", 2, TvnxEstadoDataset::Browse, -1},
        // edit-only grid
        {"edit-only: Down on the last record", 2, "", SoloEdicion, {0, 1}, {{Qt::Key_Down}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
        {"edit-only: Tab at the end", 2, "", SoloEdicion, {2, 1}, {{Qt::Key_Tab}}, "despues", 2, TvnxEstadoDataset::Browse, -1},
    };
    for (const Caso& c : casos) {
        Renglones r(c.filas, c.campoSalida, c.opciones);
        if (c.celda.y() >= 0)
            r.Ir(c.celda.y(), c.celda.x());
        for (const Tecla& t : c.teclas)
            QTest::keyClick(r.grid, t.tecla, t.mods);
        EXPECT_EQ(r.Foco(), c.foco) << c.nombre;
        // A pending appended row counts: "Ctrl+Insert appends" expects 3 rows in Insert state, and
        // each cancelling key brings the count back to 2.
        EXPECT_EQ(r.fuente.rowCount(), c.renglones) << c.nombre;
        EXPECT_EQ(r.fuente.state(), c.estado) << c.nombre;
        if (c.columna >= 0) {
            EXPECT_EQ(r.grid->currentIndex().column(), c.columna) << c.nombre;
        }
    }
}

TEST(TvnxDBGridDetalle, EditOnlyGridLeavesAtItsExitAndLastFields)
{
    Renglones r(2, "CANTIDAD", SoloEdicion, "IMPORTE");
    // DefVars derives the A-prefixed values from CampoSalida, UltimoCampo and the key options:
    // CANTIDAD is column 1 and IMPORTE is column 2.
    r.grid->DefVars();
    EXPECT_TRUE(r.grid->bSoloEdit);
    EXPECT_EQ(r.grid->AColSalida, 1);
    EXPECT_EQ(r.grid->AUltimaCol, 2);
    EXPECT_EQ(r.grid->ACampoSalida, "CANTIDAD");
    // Row 1 is the last of the two records and column 2 is IMPORTE, the last field.
    r.Ir(1, 2);
    QTest::keyClick(r.grid, Qt::Key_Tab);
    EXPECT_EQ(r.Foco(), "despues") << "Tab on the last record at the last field";
    // The previous key moved focus out of the grid, so focus is put back before the next check.
    r.grid->setFocus();
    r.Ir(0, 1);
    QTest::keyClick(r.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(r.Foco(), "antes") << "Shift+Tab on record 1 at the exit field";
    r.grid->setFocus();
    r.Ir(1, 2);
    QTest::keyClick(r.grid, Qt::Key_Return);
    EXPECT_EQ(r.Foco(), "despues") << "Enter on the last record at the last field";

    // With no exit or last field, the derived names fall back to the first and last shown fields,
    // CLAVE and IMPORTE, while AUltimaCol stays -1.
    Renglones sin(2, "", SoloEdicion);
    sin.grid->DefVars();
    EXPECT_EQ(sin.grid->ACampoSalida, "CLAVE");
    EXPECT_EQ(sin.grid->AUltimoCampo, "IMPORTE");
    EXPECT_EQ(sin.grid->AUltimaCol, -1);
}

TEST(TvnxDBGridDetalle, AltDownAndF4OpenTheCalculatorEditOfTheCell)
{
    // Fixes the number format so the calculator's text does not depend on the system locale.
    QLocale::setDefault(QLocale::c());
    // The same steps run once for Alt+Down and once for F4, each with a fresh fixture.
    for (const Tecla& abrir : {Tecla{Qt::Key_Down, Qt::AltModifier}, Tecla{Qt::Key_F4}}) {
        Renglones r(2, "", dgEnterToTab);
        auto* calc = new TvnxDBEditCalc(&r.forma);
        calc->setDataSource(&r.fuente);
        calc->setDataField("IMPORTE");
        r.grid->setCustomEdit("IMPORTE", calc);
        r.Ir(1, 2);
        // ASSERT ends the whole test if the edit is hidden, because the steps below act on it.
        ASSERT_TRUE(calc->isVisible()) << "the custom edit sits on the current cell of its column";
        EXPECT_EQ(calc->geometry(), r.grid->visualRect(r.grid->currentIndex()));
        // Registers the handler before the key press, since the modal calculator blocks until
        // closed; "*3" and two Returns turn the cell's 5 into 15.
        vnxtest::AlMostrarModal<TCalculadoraForm>([](TCalculadoraForm* f) {
            QTest::keyClicks(f, "*3");
            QTest::keyClick(f, Qt::Key_Return);
            QTest::keyClick(f, Qt::Key_Return);
        });
        QTest::keyClick(r.grid, abrir.tecla, abrir.mods);
        EXPECT_EQ(calc->text(), "15");
        // The modal dialog took activation, so the form is reactivated before focus is set inside
        // it.
        r.forma.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&r.forma));
        calc->setFocus();
        // Row 1, column 2 is the last cell, so Tab leaves the grid for the edit below.
        QTest::keyClick(calc, Qt::Key_Tab);
        EXPECT_EQ(r.Foco(), "despues") << "Tab in the edit is the grid's: past the last cell";
        EXPECT_EQ(r.tabla.FieldByName("IMPORTE")->Value().toDouble(), 15) << "written into the field";
        // Moving to column 0, off IMPORTE, must hide the calculator edit.
        r.grid->setCurrentIndex(r.grid->Modelo()->index(0, 0));
        EXPECT_FALSE(calc->isVisible()) << "hidden off its column";
    }

    // Any other editor: the key is taken and nothing opens.
    Renglones r(2, "", dgEnterToTab);
    // A plain line edit as the custom edit for CLAVE, to check the keys against an editor the grid
    // does not open.
    auto* otro = new QLineEdit(&r.forma);
    r.grid->setCustomEdit("CLAVE", otro);
    r.Ir(0, 0);
    // Alt+Down is consumed: the row stays 0, where a plain Down would move to row 1, and no modal
    // dialog appears.
    QTest::keyClick(r.grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(r.grid->currentIndex().row(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(TvnxDBGridDetalle, AltDownOpensTheComboBoxOfTheCell)
{
    Renglones r(2, "", dgEnterToTab);
    auto* combo = new TvnxDBComboBox(&r.forma);
    // The list holds ART1, the current row's CLAVE, so the bound value matches an item.
    combo->addItems({"ART1", "ART2", "ART3"});
    combo->setDataSource(&r.fuente);
    combo->setDataField("CLAVE");
    r.grid->setCustomEdit("CLAVE", combo);
    r.Ir(0, 0);
    QTest::keyClick(r.grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo->view()->isVisible()) << "its list is open";
    // Closes the popup before the fixture is destroyed at the end of the test.
    combo->hidePopup();
}
