// The check-box data grids: column widths, check boxes, title events, colours,
// file dropping, the scroll-back to the first column, the detail grid's menu
// and the dataset-state watcher.
#include "vnxDBGrid.h"
#include "vnxMemDataSource.h"
#include "vnxStateChange.h"
#include "vnxTestApp.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each line is tab-separated as field, width, title and a flag; the column test shows F makes the
// column editable and T read-only. The widths 4 and 50 are the proportions the grid shares its
// width by.
const QStringList SelectedEmpresas{"SELECCIONADO\t4\t\tF", "NOMBRE_CORTO\t50\tEmpresa\tT"};
// The SELECCIONADO column is drawn as a check box, with "S" meaning checked and "N" unchecked.
const QStringList ControlTypeEmpresas{"SELECCIONADO;CheckBox;S;N"};

// Even rows hold "S" and odd rows "N". When an owner is given it parents the source and frees it;
// otherwise the caller owns it.
MemDataSource* Empresas(int filas, QObject* owner = nullptr)
{
    QVector<QVariantList> datos;
    for (int i = 0; i < filas; ++i)
        datos.append({i % 2 ? "N" : "S", QString("EMPRESA%1").arg(i)});
    auto* ds = new MemDataSource({"SELECCIONADO", "NOMBRE_CORTO"}, {TvnxTipoCampo::Texto, TvnxTipoCampo::Texto}, datos);
    ds->setParent(owner);
    return ds;
}

int Redondo(double v)
{
    // nearbyint under the default rounding mode rounds halves to even, which is what the expected
    // widths rely on.
    return int(std::nearbyint(v));
}

// A grid like the conversion window's company grid, shown at a size.
struct GridEmpresas {
    QWidget forma;
    TvnxDBGridDetalle* grid;
    MemDataSource* datos;

    // The grid is placed at (8, 8) in a form 16 pixels larger, and painted once so that the column
    // widths are computed before any check.
    explicit GridEmpresas(int filas, QSize tamano = QSize(737, 212))
    {
        datos = Empresas(filas, &forma);
        grid = new TvnxDBGridDetalle(&forma);
        grid->setObjectName("grdBasesDatos");
        grid->setDataSource(datos);
        grid->setSelected(SelectedEmpresas);
        grid->setControlType(ControlTypeEmpresas);
        grid->setTitleButtons(true);
        grid->setGeometry(QRect(QPoint(8, 8), tamano));
        forma.resize(tamano + QSize(16, 16));
        forma.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&forma));
        Pintar();
    }
    // A synchronous repaint, because the widths are rechecked when the grid paints.
    void Pintar() { grid->viewport()->repaint(); }
    // The client width leaves out the frame on both sides.
    int Cliente() const { return grid->width() - 2 * grid->frameWidth(); }
};

} // namespace

// Worked values: 540 × 4 ÷ 54 = 40 and 540 × 50 ÷ 54 = 500. With a 10-pixel indicator, 200 leaves
// 190, so 95 each. For three columns in 201, 191 ÷ 3 ≈ 63.67 rounds to 64 each, 192 in all, one
// pixel too wide, so the last gives up 1 to make 63.
TEST(RepartirAnchos, ProportionalWidthsIndicatorAndExcess)
{
    struct Caso {
        int disponible;
        QVector<int> proporciones;
        bool indicador;
        int linea;
        bool sinBorde;
        QVector<int> esperado;
    } casos[] = {
        // the company grid: Round(W × 4 ÷ 54) and Round(W × 50 ÷ 54)
        {733, {4, 50}, false, 0, false, {Redondo(733 * 4 / 54.0), Redondo(733 * 50 / 54.0)}},
        {540, {4, 50}, false, 0, false, {40, 500}},
        // ties go to the even neighbour: 50.5 -> 50, 51.5 -> 52
        {101, {1, 1}, false, 0, false, {50, 50}},
        // 52 + 52 + 2 lines = 106: 3 pixels too wide, each loses 1, the last 1 more
        {103, {1, 1}, false, 1, false, {51, 50}},
        // indicator 10 pixels: the data columns give it up between them
        {200, {1, 1}, true, 0, false, {95, 95}},
        {201, {1, 1, 1}, true, 0, false, {64, 64, 63}},
        // a grid without border gains 4 pixels
        {100, {1, 1}, false, 1, true, {50, 50}},
    };
    for (const Caso& c : casos) {
        const TvnxAnchosRepartidos r = RepartirAnchos(c.disponible, c.proporciones, c.indicador, c.linea, c.sinBorde);
        EXPECT_EQ(r.Columnas, c.esperado) << c.disponible;
        // The indicator width is 10 when asked for and 0 otherwise.
        EXPECT_EQ(r.Indicador, c.indicador ? 10 : 0);
    }
    // All-zero proportions produce no column widths at all.
    EXPECT_TRUE(RepartirAnchos(500, {0, 0}, false, 0, false).Columnas.isEmpty());
}

// The Selected and ControlType lines are parsed into the model's columns; no data source or window
// is needed for this.
TEST(TvnxCustomDBGrid, SelectedLinesAndControlTypeMakeTheColumns)
{
    TvnxDBGridDetalle grid;
    grid.setSelected(SelectedEmpresas);
    grid.setControlType(ControlTypeEmpresas);
    const auto& columnas = grid.Modelo()->Columnas();
    ASSERT_EQ(columnas.size(), 2);
    EXPECT_EQ(columnas[0].Campo, "SELECCIONADO");
    EXPECT_EQ(columnas[0].Ancho, 4);
    EXPECT_EQ(columnas[0].Titulo, "");
    EXPECT_FALSE(columnas[0].SoloLectura);
    EXPECT_TRUE(columnas[0].CheckBox);
    EXPECT_EQ(columnas[0].ValorMarcado, "S");
    EXPECT_EQ(columnas[0].ValorDesmarcado, "N");
    EXPECT_EQ(columnas[1].Titulo, "Empresa");
    EXPECT_TRUE(columnas[1].SoloLectura);
    EXPECT_FALSE(columnas[1].CheckBox);
    EXPECT_EQ(grid.Modelo()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Empresa");
}

TEST(TvnxCustomDBGrid, CompanyGridWidthsFollowTheClientWidthAndEveryResize)
{
    GridEmpresas g(3);
    // Three rows fit without a vertical scroll bar, so the full client width is shared.
    ASSERT_FALSE(g.grid->verticalScrollBar()->isVisible());
    int w = g.Cliente();
    EXPECT_EQ(g.grid->columnWidth(0), Redondo(w * 4 / 54.0));
    EXPECT_EQ(g.grid->columnWidth(1), Redondo(w * 50 / 54.0));

    // a scaling step: the grid grows by 125 %
    g.grid->resize(737 * 5 / 4, 212 * 5 / 4);
    g.Pintar();
    w = g.Cliente();
    EXPECT_EQ(g.grid->columnWidth(0), Redondo(w * 4 / 54.0));
    EXPECT_EQ(g.grid->columnWidth(1), Redondo(w * 50 / 54.0));
}

TEST(TvnxCustomDBGrid, WithAVerticalScrollBarTheWidthLeavesRoomForIt)
{
    GridEmpresas g(60);
    ASSERT_TRUE(g.grid->verticalScrollBar()->isVisible());
    // With a vertical scroll bar, the width shared is the grid's width less the scroll-bar extent
    // and 5 more pixels, and the columns still fit inside the viewport.
    const int disponible =
        g.grid->width() - g.grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g.grid) - 5;
    const TvnxAnchosRepartidos esperado = RepartirAnchos(disponible, {4, 50}, false, 0, false);
    EXPECT_EQ(g.grid->columnWidth(0), esperado.Columnas[0]);
    EXPECT_EQ(g.grid->columnWidth(1), esperado.Columnas[1]);
    EXPECT_LE(g.grid->columnWidth(0) + g.grid->columnWidth(1), g.grid->viewport()->width());
}

// A plain TvnxDBGrid shows the indicator as a 10-pixel vertical header; it and the two data
// columns add up to the client width exactly.
TEST(TvnxCustomDBGrid, IndicatorColumnIsTenPixelsAndTheDataColumnsShareTheRest)
{
    QWidget forma;
    auto* datos = Empresas(2, &forma);
    auto* grid = new TvnxDBGrid(&forma);
    grid->setDataSource(datos);
    grid->setSelected(SelectedEmpresas);
    grid->setGeometry(0, 0, 400, 150);
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));
    grid->viewport()->repaint();
    ASSERT_TRUE(grid->ShowIndicator());
    EXPECT_EQ(grid->verticalHeader()->width(), 10);
    const int w = grid->width() - 2 * grid->frameWidth();
    EXPECT_EQ(10 + grid->columnWidth(0) + grid->columnWidth(1), w);
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
}

// Widths that already fill the client width exactly are kept; the next paint recomputes them as
// soon as they no longer do.
TEST(TvnxCustomDBGrid, WidthsThatAlreadyFitAreLeftAloneAndCheckedAgainAtTheNextPaint)
{
    GridEmpresas g(3);
    const int w = g.Cliente();
    g.grid->setColumnWidth(0, 100);
    g.grid->setColumnWidth(1, w - 100);
    // Changing the dataset state asks for the widths again; they are kept because they add up to
    // the client width.
    g.datos->Estado(TvnxEstadoDataset::Edit); // a state change asks for the widths again
    g.Pintar();
    EXPECT_EQ(g.grid->columnWidth(0), 100) << "they fill the width exactly: untouched";

    // 90 plus w − 100 falls 10 pixels short, so the next paint goes back to the proportional
    // widths.
    g.grid->setColumnWidth(0, 90);
    g.Pintar();
    EXPECT_EQ(g.grid->columnWidth(0), Redondo(w * 4 / 54.0)) << "looked at again on the next paint";
}

// One click on a check-box cell writes the other value, even in a row that was not current. The
// Escrituras counter shows that the read-only name column and a non-editable grid write nothing.
TEST(TvnxCustomDBGrid, OneClickTogglesTheCheckBoxBetweenSAndN)
{
    GridEmpresas g(3);
    const auto clic = [&](int fila, int columna) {
        const QRect celda = g.grid->visualRect(g.grid->Modelo()->index(fila, columna));
        QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, celda.center());
    };
    ASSERT_EQ(g.datos->value(0, "SELECCIONADO").toString(), "S");
    EXPECT_EQ(g.grid->Modelo()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    clic(0, 0);
    EXPECT_EQ(g.datos->value(0, "SELECCIONADO").toString(), "N");
    EXPECT_EQ(g.grid->Modelo()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    clic(0, 0);
    EXPECT_EQ(g.datos->value(0, "SELECCIONADO").toString(), "S");
    clic(1, 0);
    EXPECT_EQ(g.datos->value(1, "SELECCIONADO").toString(), "S") << "another row, one click";
    EXPECT_EQ(g.datos->currentRow(), 1);

    const int escrituras = g.datos->Escrituras;
    clic(2, 1);
    EXPECT_EQ(g.datos->Escrituras, escrituras) << "the read-only company column";
    g.grid->setNoEditable(true);
    clic(2, 0);
    EXPECT_EQ(g.datos->value(2, "SELECCIONADO").toString(), "S") << "a grid that is not editable";
    EXPECT_EQ(g.datos->Escrituras, escrituras);
}

// With title buttons on, a click on a title reports the grid and the column's field. Repainting
// the titles asks for each column's image, and plain titles report no click.
TEST(TvnxCustomDBGrid, TitleClickAndTitleImageEvents)
{
    GridEmpresas g(3);
    QStringList clics;
    g.grid->OnTitleButtonClick = [&](QObject* sender, const QString& campo) {
        EXPECT_EQ(sender, g.grid);
        clics << campo;
    };
    QStringList preguntados;
    g.grid->OnCalcTitleImage = [&](QObject*, const QString& campo, TTitleImageAttributes& atributos) {
        preguntados << campo;
        if (campo == "SELECCIONADO") {
            atributos.ImageIndex = 229;
            atributos.Alignment = Qt::AlignCenter;
        }
    };
    QHeaderView* titulos = g.grid->horizontalHeader();
    const auto clicTitulo = [&](int columna) {
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(columna) + 5, titulos->height() / 2));
    };
    clicTitulo(0);
    clicTitulo(1);
    EXPECT_EQ(clics, QStringList({"SELECCIONADO", "NOMBRE_CORTO"}));

    g.grid->RefreshDisplay();
    titulos->viewport()->repaint();
    EXPECT_TRUE(preguntados.contains("SELECCIONADO"));
    EXPECT_TRUE(preguntados.contains("NOMBRE_CORTO"));

    g.grid->setTitleButtons(false);
    clicTitulo(0);
    EXPECT_EQ(clics.size(), 2) << "plain titles raise no event";
}

TEST(TvnxCustomDBGrid, TitleImageChosenByTheEventIsPaintedWhereItSays)
{
    GridEmpresas g(3);
    TvnxImgLst16 imgList;
    g.grid->setTitleImageList(&imgList);
    int indice = -1;
    g.grid->OnCalcTitleImage = [&](QObject*, const QString& campo, TTitleImageAttributes& atributos) {
        if (campo == "SELECCIONADO") {
            atributos.ImageIndex = indice;
            atributos.Alignment = Qt::AlignCenter;
        }
    };
    QHeaderView* titulos = g.grid->horizontalHeader();
    // The title's rectangle in viewport coordinates, used to locate where a centred 16 × 16 image
    // is drawn.
    const QRect seccion(titulos->sectionViewportPosition(0), 0, titulos->sectionSize(0), titulos->height());
    // centred inside the title, which keeps 2 pixels free at each side
    const QRect centro = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(16, 16), seccion.adjusted(2, 0, -2, 0));
    // Only the centre area is compared, so the rest of the title does not matter.
    const auto pintar = [&] { return titulos->viewport()->grab().toImage().copy(centro); };
    const QImage sinImagen = pintar();
    indice = 229; // "CheckBoxOn"
    g.grid->RefreshDisplay();
    const QImage conImagen = pintar();

    EXPECT_NE(sinImagen, conImagen);
    // Pixel (8, 8) is the middle of the 16 × 16 image, and it must match the same pixel of the
    // list's bitmap 229.
    const QImage esperada = imgList.GetBitmap(229).toImage().convertToFormat(conImagen.format());
    EXPECT_EQ(conImagen.pixel(8, 8), esperada.pixel(8, 8)) << "the picture sits in the middle of the title";
}

// Disabling the grid, or making it not editable, paints its base with the button colour; the
// linked label follows the enabled state only.
TEST(TvnxCustomDBGrid, EnabledColourCaptionLabelAndNoEditable)
{
    QLabel etiqueta;
    TvnxDBGrid grid;
    grid.setEtiqueta(&etiqueta);
    const QColor ventana = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const QColor boton = QApplication::palette().color(QPalette::Active, QPalette::Button);
    grid.setEnabled(false);
    EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::Base), boton);
    EXPECT_FALSE(etiqueta.isEnabled());
    grid.setEnabled(true);
    EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::Base), ventana);
    EXPECT_TRUE(etiqueta.isEnabled());

    grid.setNoEditable(true);
    EXPECT_TRUE(grid.ReadOnly());
    EXPECT_EQ(grid.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::Base), boton);
    grid.setNoEditable(false);
    EXPECT_FALSE(grid.ReadOnly());
    EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::Base), ventana);
}

// Files reach the event only when AllowFileDrop is set. A drop with any name that is not a local
// file delivers nothing at all.
TEST(TvnxCustomDBGrid, DroppedFilesReachTheEventOnlyWhenAllowed)
{
    TvnxDBGrid grid;
    QStringList recibidos;
    int llamadas = 0;
    grid.OnFilesDropped = [&](QObject*, const QStringList& archivos) {
        ++llamadas;
        recibidos = archivos;
    };
    const auto soltar = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        // A drag-enter is sent before each drop so that the viewport sees the whole drag sequence.
        QDragEnterEvent entrada(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &entrada);
        QDropEvent evento(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &evento);
    };
    const QList<QUrl> locales{QUrl::fromLocalFile("/tmp/a.fdb"), QUrl::fromLocalFile("/tmp/b c.fdb")};
    soltar(locales);
    EXPECT_EQ(llamadas, 0);

    grid.AllowFileDrop = true;
    soltar(locales);
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(recibidos, QStringList({"/tmp/a.fdb", "/tmp/b c.fdb"}));

    soltar({QUrl::fromLocalFile("/tmp/a.fdb"), QUrl("http://example.invalid/x")});
    EXPECT_EQ(llamadas, 1) << "one name that is not a file: nothing is delivered";
}

TEST(TvnxCustomDBGrid, ScrollBackShowsTheFirstColumnAndKeepsTheActiveOne)
{
    QWidget forma;
    MemDataSource datos({"A", "B", "C"}, {TvnxTipoCampo::Texto, TvnxTipoCampo::Texto, TvnxTipoCampo::Texto},
                        {{"a", "b", "c"}, {"a2", "b2", "c2"}});
    auto* grid = new TvnxDBGridDetalle(&forma);
    grid->setObjectName("grdScroll");
    grid->setDataSource(&datos);
    grid->setSelected({"A\t1\tA\tT", "B\t3\tB\tF", "C\t5\tC\tF"});
    grid->setGeometry(0, 0, 600, 150);
    forma.resize(600, 150);
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));
    // The layout of a window scrolled before a rescale: wider than the grid.
    grid->setAjustarColumnasEscalamientoVnx(false);
    grid->setColumnWidth(0, 100);
    grid->setColumnWidth(1, 300);
    grid->setColumnWidth(2, 500);
    grid->setActiveField("B");
    QCoreApplication::processEvents();
    grid->horizontalScrollBar()->setValue(1);
    // A scroll-bar value of 1 leaves column 1 at the left edge, the state the scroll-back starts
    // from.
    ASSERT_EQ(grid->columnAt(0), 1);
    grid->setAjustarColumnasEscalamientoVnx(true);
    int entradas = 0;
    grid->OnColEnter = [&](QObject*) { ++entradas; };

    grid->AjustarDesplazamientoColsVnx();
    // Done when the grid shows its first column and has its column-enter event back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->columnAt(0) == 0 && grid->OnColEnter != nullptr; }, 30000))
        << "the scroll-back did not finish";
    EXPECT_EQ(grid->columnAt(0), 0);
    EXPECT_EQ(grid->ActiveField(), "B");
    EXPECT_EQ(entradas, 0) << "no column-enter event during the scroll-back";
    // Column A is flagged T in Selected, so it is read-only again after the scroll-back.
    EXPECT_TRUE(grid->Modelo()->Columnas()[0].SoloLectura) << "column 0 is read-only again";

    grid->setActiveField("C");
    EXPECT_EQ(entradas, 1) << "the event is back afterwards";
}

// The detail grid's own menu lists insert, delete, a separator and help, each carrying a
// help-context number; a right click shows it without moving the current cell.
TEST(TvnxDBGridDetalle, OwnPopupMenuOnRightClickWithoutMovingTheCurrentCell)
{
    GridEmpresas g(3);
    QMenu* menu = g.grid->PopupMenuPropio();
    QStringList textos;
    for (QAction* a : menu->actions())
        textos << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(textos, QStringList({QString::fromUtf8("&Insertar renglón"), QString::fromUtf8("&Eliminar renglón"), "-",
                                   QString::fromUtf8("¿&Qué es esto?")}));
    EXPECT_EQ(menu->actions()[0]->property("HelpContext").toInt(), 1053);
    EXPECT_EQ(menu->actions()[1]->property("HelpContext").toInt(), 1054);
    EXPECT_EQ(menu->actions()[3]->property("HelpContext").toInt(), 1384);

    // Allowing insert and delete enables those items; Inicializa makes the grid's own menu its
    // popup.
    g.grid->setKeyOptions(dgEnterToTab | dgAllowInsert | dgAllowDelete);
    g.grid->Inicializa();
    ASSERT_EQ(g.grid->PopupMenu(), menu);
    g.grid->setFocus();
    g.grid->setCurrentIndex(g.grid->Modelo()->index(0, 0));
    const QRect celda = g.grid->visualRect(g.grid->Modelo()->index(2, 1));
    QTest::mouseClick(g.grid->viewport(), Qt::RightButton, {}, celda.center());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(g.grid->currentIndex().row(), 0);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    menu->actions()[0]->trigger();
    menu->hide();
    // Inserting appends a fourth row and leaves the dataset in Insert state.
    EXPECT_EQ(g.datos->rowCount(), 4) << "Insertar renglón appends a row";
    EXPECT_EQ(g.datos->state(), TvnxEstadoDataset::Insert);

    // The new row is posted before the grid is made read-only, after which both items are
    // disabled.
    g.datos->post();
    g.grid->setReadOnly(true);
    QTest::mouseClick(g.grid->viewport(), Qt::RightButton, {}, celda.center());
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    menu->hide();
}

// A window-supplied menu with no actions shows nothing, and the grid's own menu stays hidden as
// well.
TEST(TvnxDBGridDetalle, WindowSuppliedEmptyMenuShowsNothing)
{
    GridEmpresas g(3);
    QMenu vacio;
    g.grid->PopupMenuEsp = true;
    g.grid->setPopupMenu(&vacio);
    g.grid->Inicializa();
    EXPECT_EQ(g.grid->PopupMenu(), &vacio);
    QTest::mouseClick(g.grid->viewport(), Qt::RightButton, {}, QPoint(20, 30));
    EXPECT_FALSE(vacio.isVisible());
    EXPECT_FALSE(g.grid->PopupMenuPropio()->isVisible());
}

// Nothing is reported before Loaded. After it, edit gives "edit" then "state", post gives "state",
// and append gives "insert" then "state".
TEST(TvnxStateChange, EditAndInsertAreReportedBeforeTheStateChange)
{
    std::unique_ptr<MemDataSource> datos(Empresas(2));
    TvnxStateChange vigia;
    QStringList eventos;
    vigia.OnDetectaEdit = [&](QObject*) { eventos << "edit"; };
    vigia.OnDetectaInsert = [&](QObject*) { eventos << "insert"; };
    vigia.OnStateChange = [&](QObject*) { eventos << "state"; };
    vigia.setDataSource(datos.get());
    datos->edit();
    // The edit is posted right away so that the edit made after Loaded starts from browse state.
    EXPECT_TRUE(eventos.isEmpty()) << "nothing before Loaded";
    datos->post();

    vigia.Loaded();
    datos->edit();
    datos->post();
    datos->append();
    EXPECT_EQ(eventos, QStringList({"edit", "state", "state", "insert", "state"}));
}
