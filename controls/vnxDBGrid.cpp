/*
 * Shows the rows of a data source in a table. TvnxGridModel maps the columns read from the
 * Selected and ControlType lines to fields, and writes edits and check-box toggles back through
 * the data source. TvnxGridDelegate draws and toggles check cells and reports the in-place editor.
 * TvnxCustomDBGrid keeps the view's current cell and the source's current row in step, spreads
 * column widths by proportion on paint, and scrolls back to the first column after a rescale using
 * two timers. TvnxDBGrid adds incremental search while browsing; TvnxDBGridDetalle adds a key
 * table that inserts, cancels and leaves the grid.
 */
#include "vnxDBGrid.h"

#include "vnxAyuda.h"
#include "vnxColores.h"
#include "vnxDBComboBox.h"
#include "vnxDBEditCalc.h"

#include "vnxEscalamiento.h"
#include "vnxImgLst.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHash>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QUrl>

#include <cmath>

namespace {

// Qt draws grid lines inside the cells, so a column needs no extra pixel for them.
constexpr int AnchoLineaGrid = 0;
// Width in pixels of the row indicator, which is the vertical header. RepartirAnchos counts it
// before the columns.
constexpr int AnchoIndicador = 10;
// Interval of each of the two scroll-back timers, in milliseconds as QTimer takes it.
constexpr int IntervaloAjuste = 100;

// Grids between the two halves of a scroll-back, by component name.
QHash<QString, TInfoGridVnx>& InfoGrids()
{
    // Entries are added by TmrLanzarAjustarClienteTimer and removed when it finishes or the grid
    // is destroyed. Grids with the same objectName share one entry.
    static QHash<QString, TInfoGridVnx> info;
    return info;
}

// Delegate for every cell. Check columns, which the model answers only through Qt::CheckStateRole,
// are drawn and toggled here; other cells get the default drawing and editor.
class TvnxGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant marca = index.data(Qt::CheckStateRole);
        if (!marca.isValid())
            return QStyledItemDelegate::paint(painter, option, index);
        // A check cell draws the item background, then a check indicator of the style's size
        // centred in the cell, with no text. Its enabled state follows the cell's.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        QStyleOptionButton caja;
        const int ancho = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
        const int alto = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget);
        caja.rect = QRect(opt.rect.center().x() - ancho / 2, opt.rect.center().y() - alto / 2, ancho, alto);
        caja.state = (opt.state & QStyle::State_Enabled) |
                     (marca.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caja, painter, opt.widget);
    }

    // A check box cell toggles with one click anywhere in it, or with Space.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (!index.data(Qt::CheckStateRole).isValid())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // The cast holds because the grid installs this delegate on its own TvnxGridModel.
        auto* modelo = static_cast<TvnxGridModel*>(model);
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint()))
                modelo->Alternar(index);
            // A release outside the cell, or with another button, is still consumed.
            return true;
        }
        // Consumed, so a double click cannot start the DoubleClicked edit trigger on a check cell.
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
                modelo->Alternar(index);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The delegate's parent is the grid, set in the grid's constructor.
        auto* grid = qobject_cast<TvnxCustomDBGrid*>(this->parent());
        // Check boxes toggle in place; a column with a custom edit is edited by it.
        if (index.data(Qt::CheckStateRole).isValid() || (grid && grid->CustomEdit(index.column())))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The grid records the editor and its cell, so that HideEditors and the key table can
        // reach it.
        if (grid && editor)
            grid->EditorCreado(editor, index);
        return editor;
    }
};

} // namespace

// Column titles that also show the image the grid's owner picks for them.
class TvnxGridHeader : public QHeaderView {
public:
    TvnxGridHeader(TvnxCustomDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The default title first, then the owner's image drawn over it.
        QHeaderView::paintSection(painter, rect, logicalIndex);
        FGrid->PintarImagenTitulo(painter, rect, logicalIndex);
    }

private:
    TvnxCustomDBGrid* FGrid;
};

// ---- Columns and widths ----------------------------------------------------------

TvnxColumnaGrid LeerLineaSelected(const QString& linea)
{
    // A Selected line holds field, width, title and read-only flag, separated by tabs; missing
    // parts read as empty, giving width 0 and not read-only. Example: NOMBRE, 120, Nombre and T
    // give a read-only column titled Nombre with proportion 120.
    const QStringList partes = linea.split(QLatin1Char('\t'));
    TvnxColumnaGrid columna;
    columna.Campo = partes.value(0);
    columna.Ancho = partes.value(1).trimmed().toInt();
    columna.Titulo = partes.value(2);
    // Only T or t makes the column read-only.
    columna.SoloLectura = partes.value(3).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    return columna;
}

// Splits the available width among the columns by proportion, then takes off any excess left by
// rounding. Example: 300 pixels, proportions 1 and 2, indicator shown, line width 0. The indicator
// takes 10 and the columns 100 and 200, 310 in all; the 10 extra come off as 5 from each column,
// giving 95 and 195.
TvnxAnchosRepartidos RepartirAnchos(int disponible, const QVector<int>& proporciones, bool indicador, int anchoLinea,
                                    bool sinBorde)
{
    TvnxAnchosRepartidos anchos;
    qint64 suma = 0;
    for (int p : proporciones)
        suma += p;
    // A total proportion of zero or less gives an empty result.
    if (suma <= 0)
        return anchos;
    anchos.Indicador = indicador ? AnchoIndicador : 0;
    int total = anchos.Indicador;
    for (int p : proporciones) {
        // nearbyint rounds ties to even in the default rounding mode.
        const int ancho = int(std::nearbyint(double(disponible) * p / double(suma)));
        anchos.Columnas.append(ancho);
        total += ancho;
    }
    const int n = int(proporciones.size());
    // Each column, and the indicator, adds one grid line. A frameless grid gains the 4 pixels a
    // frame would take.
    total += (n + (indicador ? 1 : 0)) * anchoLinea - (sinBorde ? 4 : 0);
    if (total > disponible) {
        const int exceso = total - disponible;
        for (int& ancho : anchos.Columnas)
            ancho -= exceso / n;
        // The remainder of the excess falls on the last column, so the total comes to disponible
        // exactly. A total that falls short is not padded.
        anchos.Columnas.last() -= exceso % n;
    }
    return anchos;
}

// ---- Folios and locating ----------------------------------------------------------

namespace {

bool EsLetraSerie(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           c == QLatin1Char('_');
}

bool SonDigitos(const QString& aTexto)
{
    if (aTexto.isEmpty())
        return false;
    for (QChar c : aTexto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Length of a folio's series: 0 for all digits; -1 when it is no folio.
int SerieFolio(const QString& t)
{
    // More than 9 characters, a space or empty text is no folio. Any text of digits only counts as
    // a folio, zeros included.
    if (t.isEmpty() || t.size() > 9 || t.contains(QLatin1Char(' ')))
        return -1;
    if (SonDigitos(t))
        return 0;
    const QChar c0 = t[0];
    // The first character of a series: A-Z, "_" or a-y.
    if (!((c0 >= QLatin1Char('A') && c0 <= QLatin1Char('Z')) || c0 == QLatin1Char('_') ||
          (c0 >= QLatin1Char('a') && c0 <= QLatin1Char('y'))))
        return -1;
    struct Forma {
        int serie;
        long maximo;
    };
    // A series of 1, 2 or 3 leading characters is followed by a number from 1 up to the form's
    // maximum, 9 characters in all. Examples: A123 has a digit after one letter, so the series is
    // 1. AB12 has a letter at position 1, so the two-letter form is tried and gives 2.
    static const Forma formas[] = {{1, 99999999L}, {2, 9999999L}, {3, 999999L}};
    for (const Forma& f : formas) {
        // Text too short for this series has no number after it.
        if (t.size() <= f.serie)
            return -1;
        bool letras = true;
        for (int i = 1; i < f.serie; ++i)
            letras = letras && EsLetraSerie(t[i]);
        if (!letras)
            return -1;
        // The first form whose series is followed by a digit decides. A number containing
        // non-digits reads as 0 and is refused: A1B gives -1 without trying the longer forms.
        if (t[f.serie].isDigit()) {
            const QString numero = t.mid(f.serie);
            const long valor = SonDigitos(numero) ? numero.toLong() : 0;
            return valor >= 1 && valor <= f.maximo ? f.serie : -1;
        }
    }
    return -1;
}

} // namespace

bool EsFolioValido(const QString& aTexto)
{
    return SerieFolio(aTexto) >= 0;
}

QString NormalizarFolio(const QString& aTexto)
{
    const int serie = SerieFolio(aTexto);
    if (serie < 0)
        return aTexto;
    // The series is upper-cased and the number padded with zeros to 9 characters in all. Example:
    // a123 becomes A00000123, and 123 becomes 000000123.
    return aTexto.left(serie).toUpper() + aTexto.mid(serie).rightJustified(9 - serie, QLatin1Char('0'));
}

int LocalizarFila(const TvnxDataSource* aDatos, const QString& aCampo, const QString& aTexto, bool aSinMayusculas,
                  bool aParcial)
{
    // Scans from the first row and answers the first match. Answers -1 when the source is missing
    // or inactive, lacks the field, or has no match.
    if (!aDatos || !aDatos->active() || !aDatos->fieldNames().contains(aCampo, Qt::CaseInsensitive))
        return -1;
    const Qt::CaseSensitivity mayusculas = aSinMayusculas ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int fila = 0; fila < aDatos->rowCount(); ++fila) {
        const QString valor = aDatos->value(fila, aCampo).toString();
        if (aParcial ? valor.startsWith(aTexto, mayusculas) : valor.compare(aTexto, mayusculas) == 0)
            return fila;
    }
    return -1;
}

// ---- Model -----------------------------------------------------------------------

void TvnxGridModel::setDataSource(TvnxDataSource* dataSource)
{
    // The disconnect and connect happen inside one reset, so views refresh once, on the new
    // source.
    beginResetModel();
    if (FDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = dataSource;
    if (dataSource) {
        // Any change to the rows resets the whole model.
        connect(dataSource, &TvnxDataSource::rowsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
        connect(dataSource, &TvnxDataSource::valueChanged, this, [this](int row, const QString& campo) {
            const int columna = ColumnaDeCampo(campo);
            // A change repaints one cell, and only for a field shown in a column and a row the
            // model has.
            if (columna >= 0 && row >= 0 && row < rowCount())
                emit dataChanged(index(row, columna), index(row, columna));
        });
    }
    endResetModel();
}

void TvnxGridModel::setColumnas(const QVector<TvnxColumnaGrid>& columnas)
{
    beginResetModel();
    FColumnas = columnas;
    endResetModel();
}

int TvnxGridModel::ColumnaDeCampo(const QString& campo) const
{
    for (int i = 0; i < FColumnas.size(); ++i) {
        if (FColumnas[i].Campo.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TvnxGridModel::rowCount(const QModelIndex& parent) const
{
    // A missing or inactive source shows no rows. The model is flat, so no index has children.
    return parent.isValid() || !FDataSource || !FDataSource->active() ? 0 : FDataSource->rowCount();
}

int TvnxGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumnas.size());
}

QVariant TvnxGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !FDataSource)
        return {};
    const TvnxColumnaGrid& columna = FColumnas[index.column()];
    const QVariant valor = FDataSource->value(index.row(), columna.Campo);
    // A check column answers only its check state: checked when the stored text equals
    // ValorMarcado. Any other value, null included, shows unchecked.
    if (columna.CheckBox) {
        if (role == Qt::CheckStateRole)
            return valor.toString() == columna.ValorMarcado ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return valor.toString();
    return {};
}

QVariant TvnxGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row titles are empty; the vertical header serves only as the indicator.
    if (orientation == Qt::Vertical)
        return QString();
    return section >= 0 && section < FColumnas.size() ? FColumnas[section].Titulo : QString();
}

Qt::ItemFlags TvnxGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Check columns are toggled through Alternar rather than an editor, so they are never marked
    // editable.
    if (index.isValid() && !FSoloLectura && !FColumnas[index.column()].SoloLectura && !FColumnas[index.column()].CheckBox)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TvnxGridModel::Escribir(int row, const QString& campo, const QVariant& valor)
{
    // Writes go through the current row: the source first moves to that row, then enters edit if
    // it is not editing. Answers false when the source cannot be modified, after the row has
    // already moved.
    if (!FDataSource || !FDataSource->active())
        return false;
    if (FDataSource->currentRow() != row)
        FDataSource->setCurrentRow(row);
    if (!FDataSource->editing()) {
        if (!FDataSource->canModify())
            return false;
        FDataSource->edit();
    }
    FDataSource->setFieldValue(campo, valor);
    return true;
}

bool TvnxGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return Escribir(index.row(), FColumnas[index.column()].Campo, value);
}

bool TvnxGridModel::Alternar(const QModelIndex& index)
{
    if (!index.isValid() || FSoloLectura)
        return false;
    const TvnxColumnaGrid& columna = FColumnas[index.column()];
    if (!columna.CheckBox || columna.SoloLectura)
        return false;
    // Example: with ValorMarcado S and ValorDesmarcado N, S writes N; N, empty or any other value
    // writes S.
    const bool marcado = FDataSource->value(index.row(), columna.Campo).toString() == columna.ValorMarcado;
    return Escribir(index.row(), columna.Campo, marcado ? columna.ValorDesmarcado : columna.ValorMarcado);
}

// ---- Grid ------------------------------------------------------------------------

TvnxCustomDBGrid::TvnxCustomDBGrid(QWidget* parent) : QTableView(parent), FModelo(new TvnxGridModel(this))
{
    // The header is set first, so title clicks and title images work on the grid's own header.
    setHorizontalHeader(new TvnxGridHeader(this));
    setModel(FModelo);
    // The delegate is made with the grid as parent; createEditor finds the grid through it.
    setItemDelegate(new TvnxGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The vertical header is the row indicator, fixed at AnchoIndicador pixels.
    verticalHeader()->setFixedWidth(AnchoIndicador);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Titles become clickable only through setTitleButtons.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The proportions decide the widths, however narrow.
    horizontalHeader()->setMinimumSectionSize(1);
    AplicarColorVnx(this, true);

    FTmrAjustarCliente.setInterval(IntervaloAjuste);
    FTmrLanzarAjustarCliente.setInterval(IntervaloAjuste);
    connect(&FTmrAjustarCliente, &QTimer::timeout, this, &TvnxCustomDBGrid::TmrAjustarClienteTimer);
    connect(&FTmrLanzarAjustarCliente, &QTimer::timeout, this, &TvnxCustomDBGrid::TmrLanzarAjustarClienteTimer);
    // While TitleButtons is on, a click on a title reports that column's field to
    // OnTitleButtonClick.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int columna) {
        if (FTitleButtons && OnTitleButtonClick && columna >= 0 && columna < FModelo->Columnas().size())
            OnTitleButtonClick(this, FModelo->Columnas()[columna].Campo);
    });
    // After each model reset, the view's current cell goes back to the data source's current row.
    connect(FModelo, &QAbstractItemModel::modelReset, this, &TvnxCustomDBGrid::SeguirFilaActual);
}

TvnxCustomDBGrid::~TvnxCustomDBGrid()
{
    // Drops this grid's pending scroll-back entry and stops both timers, so no timeout reaches a
    // grid being destroyed.
    InfoGrids().remove(objectName());
    FTmrAjustarCliente.stop();
    FTmrLanzarAjustarCliente.stop();
}

void TvnxCustomDBGrid::setDataSource(TvnxDataSource* dataSource)
{
    // The old source's signals to the grid are cut, the model takes the new source, and a state
    // watcher is made afresh for it. Each state change of the source marks the widths, and the
    // scroll position unless a scroll-back is running, to be checked on the next paint.
    if (DataSource())
        disconnect(DataSource(), nullptr, this, nullptr);
    FModelo->setDataSource(dataSource);
    delete FStateVnx;
    FStateVnx = nullptr;
    if (!dataSource)
        return;
    FStateVnx = new TvnxStateChange(this);
    FStateVnx->setDataSource(dataSource);
    FStateVnx->OnStateChange = [this](QObject*) {
        FColumnasAjustadas = false;
        if (!FAjustandoDesplazamiento)
            FDesplazamientoAjustado = false;
    };
    FStateVnx->Loaded();
    connect(dataSource, &TvnxDataSource::currentRowChanged, this, &TvnxCustomDBGrid::SeguirFilaActual);
}

void TvnxCustomDBGrid::SeguirFilaActual()
{
    // Moves the view's current cell to the source's current row, keeping the current column, or
    // the first when there is none. Nothing happens for a row the model does not have.
    TvnxDataSource* ds = DataSource();
    if (!ds || !ds->active() || ds->currentRow() < 0 || ds->currentRow() >= FModelo->rowCount())
        return;
    const int columna = std::max(currentIndex().column(), 0);
    if (currentIndex().row() != ds->currentRow() && columna < FModelo->columnCount())
        setCurrentIndex(FModelo->index(ds->currentRow(), columna));
}

void TvnxCustomDBGrid::setSelected(const QStringList& lineas)
{
    FSelected = lineas;
    ApplySelected();
}

void TvnxCustomDBGrid::setControlType(const QStringList& lineas)
{
    FControlType = lineas;
    ApplySelected();
}

void TvnxCustomDBGrid::ApplySelected()
{
    // Clearing the proportions makes them be taken again from the widths of the new columns.
    FDisplayWidths.clear();
    QVector<TvnxColumnaGrid> columnas;
    for (const QString& linea : FSelected) {
        TvnxColumnaGrid columna = LeerLineaSelected(linea);
        // A ControlType line of the form field;CheckBox;checked value;unchecked value makes that
        // field a check column, with field and kind compared without case. A later matching line
        // overrides an earlier one.
        for (const QString& tipo : FControlType) {
            const QStringList partes = tipo.split(QLatin1Char(';'));
            if (partes.size() >= 4 && partes[0].compare(columna.Campo, Qt::CaseInsensitive) == 0 &&
                partes[1].compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) == 0) {
                columna.CheckBox = true;
                columna.ValorMarcado = partes[2];
                columna.ValorDesmarcado = partes[3];
            }
        }
        columnas.append(columna);
    }
    FModelo->setColumnas(columnas);
    LayoutCambiado();
    // With scaling on, the widths are spread at once, as well as on the next paint.
    if (FAjustarColumnasEnEscalamiento) {
        CapturarProporciones();
        ScaleColWidths();
    }
}

void TvnxCustomDBGrid::CapturarProporciones()
{
    // Proportions are captured once per set of columns; ApplySelected clears them.
    if (!FDisplayWidths.isEmpty())
        return;
    for (const TvnxColumnaGrid& columna : FModelo->Columnas())
        FDisplayWidths.append(columna.Ancho);
}

void TvnxCustomDBGrid::LayoutCambiado()
{
    // Asks for widths and scroll position again on the next paint. The scroll flag stays set while
    // a scroll-back runs, so another one does not start.
    FColumnasAjustadas = false;
    if (!FAjustandoDesplazamiento)
        FDesplazamientoAjustado = false;
}

void TvnxCustomDBGrid::setTitleButtons(bool valor)
{
    FTitleButtons = valor;
    horizontalHeader()->setSectionsClickable(valor);
}

void TvnxCustomDBGrid::setTitleImageList(TvnxImgLst* lista)
{
    FTitleImageList = lista;
    horizontalHeader()->viewport()->update();
}

void TvnxCustomDBGrid::setShowIndicator(bool valor)
{
    verticalHeader()->setVisible(valor);
    LayoutCambiado();
}

bool TvnxCustomDBGrid::ColumnResize() const
{
    // Resizability is read from the first section; setColumnResize sets all sections alike.
    return horizontalHeader()->sectionResizeMode(0) == QHeaderView::Interactive;
}

void TvnxCustomDBGrid::setColumnResize(bool valor)
{
    horizontalHeader()->setSectionResizeMode(valor ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TvnxCustomDBGrid::setNoEditable(bool valor)
{
    FNoEditable = valor;
    setReadOnly(valor);
    AplicarNoEditable(this, valor);
}

void TvnxCustomDBGrid::setReadOnly(bool valor)
{
    FReadOnly = valor;
    FModelo->setSoloLectura(valor);
    // When writable, editing starts on a double click, the platform's edit key or any typed key.
    setEditTriggers(valor ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
}

QString TvnxCustomDBGrid::ActiveField() const
{
    const int columna = currentIndex().column();
    return columna >= 0 && columna < FModelo->columnCount() ? FModelo->Columnas()[columna].Campo : QString();
}

void TvnxCustomDBGrid::setActiveField(const QString& campo)
{
    const int columna = FModelo->ColumnaDeCampo(campo);
    if (columna < 0 || FModelo->rowCount() == 0)
        return;
    // Keeps the current row, or takes the first when there is none.
    setCurrentIndex(FModelo->index(std::max(currentIndex().row(), 0), columna));
}

void TvnxCustomDBGrid::RefreshDisplay()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TvnxCustomDBGrid::ScaleColWidths()
{
    const int n = FModelo->columnCount();
    // Runs only when there is one proportion per column, as CapturarProporciones leaves it.
    if (!FAjustarColumnasEnEscalamiento || n == 0 || FDisplayWidths.size() != n)
        return;
    // Fixed columns hide the horizontal scroll bar, since the spread widths fill the view.
    if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !ColumnResize())
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The room for the columns: the width less the scroll bar and 5 pixels while the vertical bar
    // shows, otherwise less both frames.
    const int disponible = verticalScrollBar()->isVisible()
                               ? width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) - 5
                               : width() - 2 * frameWidth();
    const bool sinBorde = frameShape() == QFrame::NoFrame;
    const bool indicador = ShowIndicator();
    // Example: 3 columns of 100 plus the 10-pixel indicator need 310; against 300 available, the
    // widths are spread again.
    int necesario = (n + (indicador ? 1 : 0)) * AnchoLineaGrid + (indicador ? verticalHeader()->width() : 0);
    for (int i = 0; i < n; ++i)
        necesario += columnWidth(i);
    if (sinBorde)
        necesario -= 4;
    // Left unset when the widths already fit, so the next paint checks again.
    FColumnasAjustadas = necesario != disponible;
    if (!FColumnasAjustadas)
        return;
    const TvnxAnchosRepartidos anchos = RepartirAnchos(disponible, FDisplayWidths, indicador, AnchoLineaGrid, sinBorde);
    // An empty spread, from zero proportions, leaves the widths unchanged.
    if (anchos.Columnas.size() == n) {
        if (indicador)
            verticalHeader()->setFixedWidth(anchos.Indicador);
        for (int i = 0; i < n; ++i)
            setColumnWidth(i, std::max(anchos.Columnas[i], 0));
    }
    FColumnasAjustadas = true;
}

void TvnxCustomDBGrid::AjustarDesplazamientoColsVnx()
{
    // Resizable columns keep the user's scroll position.
    if (ColumnResize())
        return;
    // When the grid is scrolled right, the scroll-back starts one IntervaloAjuste later.
    if (std::max(columnAt(0), 0) != 0)
        FTmrLanzarAjustarCliente.start();
}

void TvnxCustomDBGrid::TmrLanzarAjustarClienteTimer()
{
    FTmrLanzarAjustarCliente.stop();
    const QString nombre = objectName();
    // First half of the scroll-back. With scaling on, an active field and rows, the first column's
    // read-only flag and the active field are saved under the grid's name. The flag is cleared
    // while the current cell moves to column 0, which scrolls the view to the left.
    if (FAjustarColumnasEnEscalamiento && !ActiveField().isEmpty() && FModelo->rowCount() > 0) {
        InfoGrids().insert(nombre, TInfoGridVnx{FModelo->Columnas()[0].SoloLectura, ActiveField()});
        FModelo->setSoloLecturaColumna(0, false);
    }
    const auto info = InfoGrids().find(nombre);
    if (info == InfoGrids().end())
        return;
    // No column-enter event while the grid moves through its columns.
    if (!FOnEnterEvent)
        FOnEnterEvent = OnColEnter;
    OnColEnter = nullptr;
    setActiveField(FModelo->Columnas()[0].Campo);
    FModelo->setSoloLecturaColumna(0, info->FirstColumnReadOnly);
    FActiveField = info->ActiveFieldName;
    InfoGrids().erase(info);
    InfoGrids().squeeze();
    // The saved field comes back one interval later, in TmrAjustarClienteTimer.
    FTmrAjustarCliente.start();
}

void TvnxCustomDBGrid::TmrAjustarClienteTimer()
{
    // Second half of the scroll-back: the current cell returns to the saved field and OnColEnter
    // is restored. The next layout change may then start the scroll check again.
    FTmrAjustarCliente.stop();
    if (!FActiveField.isEmpty())
        setActiveField(FActiveField);
    if (FOnEnterEvent)
        OnColEnter = *FOnEnterEvent;
    FOnEnterEvent.reset();
    FAjustandoDesplazamiento = false;
}

void TvnxCustomDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TvnxDataSource* ds = DataSource();
    // The view's current row becomes the source's current row. OnColEnter runs only when the
    // column changes.
    if (current.isValid() && ds && ds->active() && ds->currentRow() != current.row())
        ds->setCurrentRow(current.row());
    if (current.column() != previous.column() && current.isValid() && OnColEnter)
        OnColEnter(this);
    if (!FCustomEdits.isEmpty())
        ColocarCustomEdit();
}

void TvnxCustomDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A new size asks for widths and scroll position again on the next paint.
    LayoutCambiado();
}

void TvnxCustomDBGrid::paintEvent(QPaintEvent* event)
{
    // Width spreading runs here, on a paint after a layout change has cleared FColumnasAjustadas.
    if (!FColumnasAjustadas && FAjustarColumnasEnEscalamiento) {
        CapturarProporciones();
        ScaleColWidths();
    }
    if (!FDesplazamientoAjustado && FAjustarColumnasEnEscalamiento && std::max(columnAt(0), 0) != 0) {
        // Both flags are set before the call, so later paints during the scroll-back do not start
        // another one.
        FAjustandoDesplazamiento = true;
        FDesplazamientoAjustado = true;
        AjustarDesplazamientoColsVnx();
    }
    QTableView::paintEvent(event);
}

void TvnxCustomDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        SeguirHabilitado(this, FEtiqueta);
    else if (event->type() == QEvent::FontChange && FAjustarColumnasEnEscalamiento)
        // A rescale changes the font: spread the widths again and scroll back.
        AjustarDesplazamientoColsVnx();
}

void TvnxCustomDBGrid::PintarImagenTitulo(QPainter* painter, const QRect& rect, int columna) const
{
    if (!OnCalcTitleImage || columna < 0 || columna >= FModelo->columnCount())
        return;
    TTitleImageAttributes atributos;
    // The owner fills the attributes for the column's field; an image index below 0 means no
    // image.
    OnCalcTitleImage(const_cast<TvnxCustomDBGrid*>(this), FModelo->Columnas()[columna].Campo, atributos);
    if (atributos.ImageIndex < 0 || !FTitleImageList)
        return;
    // The image is taken at the window's scale factor and aligned as the attributes ask, inside
    // the title less 2 pixels on each side.
    const QPixmap imagen = FTitleImageList->GetBitmap(atributos.ImageIndex, FactorEscala(window()));

    if (imagen.isNull())
        return;
    const QRect destino =
        QStyle::alignedRect(layoutDirection(), atributos.Alignment, imagen.size(), rect.adjusted(2, 0, -2, 0));
    // The style may leave its own clip behind; the picture belongs to this title.
    painter->setClipRect(rect);
    painter->drawPixmap(destino, imagen);
}

void TvnxCustomDBGrid::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted, and only with AllowFileDrop on.
    if (AllowFileDrop && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TvnxCustomDBGrid::dragMoveEvent(QDragMoveEvent* event)
{
    if (AllowFileDrop && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TvnxCustomDBGrid::dropEvent(QDropEvent* event)
{
    QStringList archivos;
    // Every dropped URL must be a local file; the list keeps their order.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            return event->ignore(); // one unreadable name: nothing is delivered
        archivos.append(url.toLocalFile());
    }
    // The drop is accepted even when no handler takes the files.
    event->acceptProposedAction();
    if (AllowFileDrop && OnFilesDropped)
        OnFilesDropped(this, archivos);
}

// ---- In-place editors and leaving the grid --------------------------------------------

void TvnxCustomDBGrid::setMultiSelect(bool valor)
{
    FMultiSelect = valor;
    // Whole rows are picked with mouse clicks, through selectionCommand.
    setSelectionMode(valor ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags TvnxCustomDBGrid::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    if (!FMultiSelect)
        return QTableView::selectionCommand(index, event);
    // Records are picked by a click (or the space of the search); moving does not pick.
    if (event && event->type() == QEvent::MouseButtonPress)
        return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
    return QItemSelectionModel::NoUpdate;
}

void TvnxCustomDBGrid::setCustomEdit(const QString& campo, QWidget* editor)
{
    // Edits are keyed by upper-case field name. The edit being replaced is hidden, not deleted,
    // and a null editor removes the field's edit.
    if (QWidget* anterior = FCustomEdits.value(campo.toUpper()))
        anterior->hide();
    FCustomEdits.insert(campo.toUpper(), editor);
    if (!editor)
        return;
    // The edit is reparented to the viewport so it moves with the cells; the detail grid's
    // eventFilter recognises it by that parent.
    editor->setParent(viewport());
    editor->hide();
    // The grid's navigation keys typed in the editor are the grid's.
    editor->installEventFilter(this);
    ColocarCustomEdit();
}

QWidget* TvnxCustomDBGrid::CustomEdit(int columna) const
{
    if (columna < 0 || columna >= FModelo->columnCount())
        return nullptr;
    return FCustomEdits.value(FModelo->Columnas()[columna].Campo.toUpper());
}

QWidget* TvnxCustomDBGrid::EditorCelda(const QModelIndex& celda) const
{
    if (QWidget* custom = CustomEdit(celda.column()))
        return custom;
    // Otherwise the delegate's open editor, when it belongs to that cell.
    return FEditorAbierto && FCeldaEditor == celda ? FEditorAbierto.data() : nullptr;
}

bool TvnxCustomDBGrid::CeldaEditable(const QModelIndex& celda) const
{
    const TvnxDataSource* ds = DataSource();
    // A cell is editable when the grid is writable, the source is active and modifiable, and the
    // model marks the column editable.
    return celda.isValid() && !FReadOnly && ds && ds->active() && ds->canModify() &&
           (FModelo->flags(celda) & Qt::ItemIsEditable);
}

void TvnxCustomDBGrid::EditorCreado(QWidget* editor, const QModelIndex& celda)
{
    FEditorAbierto = editor;
    FCeldaEditor = celda;
}

void TvnxCustomDBGrid::HideEditors()
{
    // The open text editor's content is written to the model before the editor closes.
    if (FEditorAbierto && state() == QAbstractItemView::EditingState) {
        commitData(FEditorAbierto);
        closeEditor(FEditorAbierto, QAbstractItemDelegate::NoHint);
    }
    for (const QPointer<QWidget>& editor : std::as_const(FCustomEdits))
        if (editor)
            editor->hide();
}

void TvnxCustomDBGrid::ColocarCustomEdit()
{
    const QModelIndex actual = currentIndex();
    // Only the current cell's column edit is shown, and only for an editable cell; every other
    // custom edit is hidden.
    QWidget* visible = CeldaEditable(actual) ? CustomEdit(actual.column()) : nullptr;
    for (const QPointer<QWidget>& editor : std::as_const(FCustomEdits))
        if (editor && editor != visible)
            editor->hide();
    if (!visible)
        return;
    // The edit is placed exactly over the cell.
    visible->setGeometry(visualRect(actual));
    visible->show();
}

void TvnxCustomDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Scrolling and resizing move the cell, so the edit moves with it.
    if (!FCustomEdits.isEmpty())
        ColocarCustomEdit();
}

void TvnxCustomDBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    ColocarCustomEdit();
}

void TvnxCustomDBGrid::SalirDelGrid(bool adelante)
{
    // The next control of the window in tab order that is not part of the grid.
    QWidget* w = this;
    // The count bounds the walk along the focus chain. Reaching the grid again means no other
    // control can take focus.
    for (int vueltas = 0; vueltas < 1000; ++vueltas) {
        w = adelante ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return;
        // Children of the grid, such as its editors, and widgets of other windows are skipped.
        if (isAncestorOf(w) || w->window() != window())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(adelante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// ---- Incremental search ----------------------------------------------------------------

namespace {

TvnxDBGrid::TRelojBusqueda& RelojBusqueda()
{
    static TvnxDBGrid::TRelojBusqueda reloj;
    return reloj;
}

qint64 Ahora()
{
    // Milliseconds from the injected clock when one is set, otherwise from a timer started on
    // first use.
    if (RelojBusqueda())
        return RelojBusqueda()();
    static QElapsedTimer reloj;
    if (!reloj.isValid())
        reloj.start();
    return reloj.elapsed();
}

// One moment for all the grids of the program: the last search keystroke.
std::optional<qint64> gUltimaTeclaBusqueda;

bool EsOContiene(const QString& aCampo, const char* aNombre)
{
    return aCampo.contains(QLatin1String(aNombre), Qt::CaseInsensitive);
}

} // namespace

void TvnxDBGrid::EstablecerRelojBusqueda(TRelojBusqueda aReloj)
{
    RelojBusqueda() = std::move(aReloj);
    // After a clock change, the next keystroke starts a new search.
    gUltimaTeclaBusqueda.reset();
}

void TvnxDBGrid::PrepararBusqueda()
{
    // The search runs on the column that is current when the key is typed.
    FNomCampoBusqInc = ActiveField();
}

void TvnxDBGrid::ProcessSearchKey(QChar Key)
{
    // Backspace and Escape clear the typed text.
    if (Key == QChar(8) || Key == QChar(27)) {
        FSearchText.clear();
        return;
    }
    // Control characters and characters above 255 are ignored.
    if (Key.unicode() < 32 || Key.unicode() > 255)
        return;
    const qint64 ahora = Ahora();
    // A pause longer than PausaBusqueda since the last search keystroke, in any grid, starts the
    // text afresh.
    if (!gUltimaTeclaBusqueda || ahora - *gUltimaTeclaBusqueda > PausaBusqueda)
        FSearchText.clear();
    TvnxDataSource* ds = DataSource();
    // In multi-select, Space at the start of a search toggles the selection of the current row
    // instead of searching. It does not count as a search keystroke.
    if (Key == QLatin1Char(' ') && MultiSelect() && FSearchText.isEmpty() && ds && ds->rowCount() > 0) {
        const QModelIndex fila = Modelo()->index(std::max(ds->currentRow(), 0), 0);
        selectionModel()->select(fila, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        return;
    }
    gUltimaTeclaBusqueda = ahora;
    // At LongitudBusqueda characters, further keys are ignored.
    if (FSearchText.size() >= LongitudBusqueda)
        return;
    const QString nuevo = FSearchText + Key;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored when the function ends, by whatever path.
    struct Cursor {
        ~Cursor() { QGuiApplication::restoreOverrideCursor(); }
    } restaurar;
    PrepararBusqueda();
    // The text grows only when Localizar accepts it. Example: G is found, then X is typed and no
    // value starts with GX. The text stays G, so the next key tries G plus that key.
    if (Localizar(nuevo))
        FSearchText = nuevo;
}

bool TvnxDBGrid::Localizar(const QString& aNuevo)
{
    // The search depends on the name of the active field. Fields whose names contain FOLIO or
    // POLIZA, when the text is a folio, and fields whose names contain CUENTA_JT or NUMERO are
    // searched exactly or in another field, and accept the text even with no match. Any other
    // field is searched by case-insensitive prefix and accepts the text only on a match.
    TvnxDataSource* ds = DataSource();
    const QString campo = FNomCampoBusqInc;
    const auto ir = [ds](int fila) {
        if (fila >= 0)
            ds->setCurrentRow(fila);
        return fila >= 0;
    };
    // Example: on a FOLIO column, typing a12 searches for A00000012.
    if (EsOContiene(campo, "FOLIO") && EsFolioValido(aNuevo)) {
        ir(LocalizarFila(ds, campo, NormalizarFolio(aNuevo), true, false));
        return true;
    }
    if (EsOContiene(campo, "POLIZA") && EsFolioValido(aNuevo)) {
        ir(LocalizarFila(ds, campo, NormalizarFolio(aNuevo), true, false));
        return true;
    }
    if (EsOContiene(campo, "CUENTA_JT")) {
        // CUENTA_JT columns search CUENTA_PT by prefix.
        ir(LocalizarFila(ds, QStringLiteral("CUENTA_PT"), aNuevo, true, true));
        return true;
    }
    if (!EsOContiene(campo, "NUMERO"))
        return ir(LocalizarFila(ds, campo, aNuevo, true, true));
    // NUMERO columns search the field NUMERO exactly, case included.
    ir(LocalizarFila(ds, QStringLiteral("NUMERO"), aNuevo, false, false));
    return true;
}

void TvnxDBGrid::keyPressEvent(QKeyEvent* event)
{
    const bool horizontal = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    // With UsarScrollHrz, the arrows scroll one step instead of changing column.
    if (horizontal && UsarScrollHrz) {
        horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                          : QAbstractSlider::SliderSingleStepAdd);
        event->accept();
        return;
    }
    TvnxDataSource* ds = DataSource();
    const QString texto = event->text();
    // Outside browse state, without a source, or for a key with no single character, the base grid
    // handles the key.
    if (!ds || ds->state() != TvnxEstadoDataset::Browse || texto.size() != 1)
        return TvnxCustomDBGrid::keyPressEvent(event);
    // In browse state typing searches; it never starts editing.
    event->accept();
    // Return and Enter carry one character, so they arrive here and go to OnEnterKey instead of
    // the search.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (OnEnterKey)
            OnEnterKey(this);
        return;
    }
    ProcessSearchKey(texto[0]);
}

// ---- Detail grid -------------------------------------------------------------------

TvnxDBGridDetalle::TvnxDBGridDetalle(QWidget* parent)
    : TvnxCustomDBGrid(parent)
    , FImageList(new TvnxSelImgLst16(this))
    , FPopupMenuStd(new QMenu(this))
{
    // Enter moves to the next cell. There is no indicator, the columns are fixed and there is no
    // horizontal scroll bar.
    setKeyOptions(KeyOptions() | dgEnterToTab);
    setShowIndicator(false);
    setColumnResize(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FMenuItemInsertar = FPopupMenuStd->addAction(QString::fromUtf8("&Insertar renglón"));
    // Each item carries its help number in the HelpContext property.
    FMenuItemInsertar->setProperty("HelpContext", 1053);
    connect(FMenuItemInsertar, &QAction::triggered, this, [this] {
        // Append and remove act only on an active data source.
        if (DataSource() && DataSource()->active())
            DataSource()->append();
    });
    FMenuItemEliminar = FPopupMenuStd->addAction(QString::fromUtf8("&Eliminar renglón"));
    FMenuItemEliminar->setProperty("HelpContext", 1054);
    connect(FMenuItemEliminar, &QAction::triggered, this, [this] {
        if (DataSource() && DataSource()->active())
            DataSource()->remove();
    });
    FMenuItemSep = FPopupMenuStd->addSeparator();
    FMenuItemQueEsEsto = FPopupMenuStd->addAction(QString::fromUtf8("¿&Qué es esto?"));
    FMenuItemQueEsEsto->setIcon(FImageList->GetIcon(0));
    FMenuItemQueEsEsto->setProperty("HelpContext", 1384);
    connect(FMenuItemQueEsEsto, &QAction::triggered, this, [this] { MostrarAyudaContextual(this, window()); });
    connect(FPopupMenuStd, &QMenu::aboutToShow, this, &TvnxDBGridDetalle::PopupMenuStdPopup);
}

void TvnxDBGridDetalle::Inicializa()
{
    // Without a special menu, the standard one answers right clicks.
    if (!PopupMenuEsp)
        FPopupMenu = FPopupMenuStd;
}

void TvnxDBGridDetalle::PopupMenuStdPopup()
{
    // Items are enabled as the menu opens. Insert needs focus and permission to insert; delete
    // also needs at least one row.
    FMenuItemInsertar->setEnabled(hasFocus() && PuedeInsertar());
    FMenuItemEliminar->setEnabled(hasFocus() && PuedeBorrar() && DataSource()->rowCount() > 0);
}

// ---- Detail grid: keyboard -----------------------------------------------------------

bool TvnxDBGridDetalle::PuedeInsertar() const
{
    const TvnxDataSource* ds = DataSource();
    // Needs dgAllowInsert, a writable grid and an active, modifiable source.
    return (KeyOptions() & dgAllowInsert) && !ReadOnly() && ds && ds->active() && ds->canModify();
}

bool TvnxDBGridDetalle::PuedeBorrar() const
{
    const TvnxDataSource* ds = DataSource();
    return (KeyOptions() & dgAllowDelete) && !ReadOnly() && ds && ds->active() && ds->canModify();
}

bool TvnxDBGridDetalle::EnBrowse() const
{
    return DataSource() && DataSource()->state() == TvnxEstadoDataset::Browse;
}

bool TvnxDBGridDetalle::EnInsert() const
{
    return DataSource() && DataSource()->state() == TvnxEstadoDataset::Insert;
}

int TvnxDBGridDetalle::Registros() const
{
    // A row being inserted is not a record until it is posted.
    const TvnxDataSource* ds = DataSource();
    // Example: 3 rows while inserting count as 2 records.
    return ds ? ds->rowCount() - (EnInsert() ? 1 : 0) : 0;
}

bool TvnxDBGridDetalle::Vacio() const
{
    return !DataSource() || DataSource()->rowCount() == 0;
}

bool TvnxDBGridDetalle::EnFinal() const
{
    const TvnxDataSource* ds = DataSource();
    // True also without a source or without rows, so the last-row rules apply to an empty grid.
    return !ds || ds->rowCount() == 0 || ds->currentRow() >= ds->rowCount() - 1;
}

bool TvnxDBGridDetalle::CampoSalidaVacio() const
{
    // A non-editable exit column never counts as empty, so no new row is treated as unsaved.
    if (!bCampoSalidaEdit)
        return false;
    // The text is taken from what the user sees: first the exit column's custom edit, then the
    // open text editor in the exit column of the current row, then the stored value.
    QString texto;
    if (auto* linea = qobject_cast<QLineEdit*>(ACustomEdit.data()))
        texto = linea->text();
    else if (auto* combo = qobject_cast<QComboBox*>(ACustomEdit.data()))
        texto = combo->currentText();
    else if (QWidget* abierto = EditorCelda(Modelo()->index(Fila(), AColSalida)); qobject_cast<QLineEdit*>(abierto))
        texto = static_cast<QLineEdit*>(abierto)->text();
    else if (DataSource())
        texto = DataSource()->currentValue(ACampoSalida).toString();
    return texto.trimmed().isEmpty();
}

bool TvnxDBGridDetalle::HayFilaNuevaSinGuardar() const
{
    // A new last row whose exit field is still blank; the key rules cancel such a row instead of
    // posting it.
    return EnInsert() && CampoSalidaVacio() && EnFinal();
}

void TvnxDBGridDetalle::Salir(bool adelante)
{
    HideEditors();
    SalirDelGrid(adelante);
}

void TvnxDBGridDetalle::Cancelar()
{
    HideEditors();
    if (DataSource() && DataSource()->editing())
        DataSource()->cancel();
}

void TvnxDBGridDetalle::DefVars()
{
    // Works out the key table's settings. The exit field is CampoSalida or the first column, and
    // the last field is UltimoCampo or the last column. The grid is edit-only when neither insert
    // nor delete is allowed. Column numbers are looked up only when CampoSalida is set; otherwise
    // the exit column is 0 and the last column -1, which no cell has. TeclaDetalle calls this
    // while bDefVars is unset.
    const QVector<TvnxColumnaGrid>& columnas = Modelo()->Columnas();
    bCampoSalida = !CampoSalida.isEmpty();
    ACampoSalida = bCampoSalida ? CampoSalida : (columnas.isEmpty() ? QString() : columnas.first().Campo);
    bUltimoCampo = !UltimoCampo.isEmpty();
    AUltimoCampo = bUltimoCampo ? UltimoCampo : (columnas.isEmpty() ? QString() : columnas.last().Campo);
    bSoloEdit = !(KeyOptions() & dgAllowInsert) && !(KeyOptions() & dgAllowDelete);
    AColSalida = 0;
    AUltimaCol = -1;
    if (bCampoSalida) {
        for (int i = 0; i < columnas.size(); ++i) {
            if (columnas[i].Campo.compare(CampoSalida, Qt::CaseInsensitive) == 0)
                AColSalida = i;
            if (columnas[i].Campo.compare(UltimoCampo, Qt::CaseInsensitive) == 0)
                AUltimaCol = i;
        }
    }
    // Whether the exit column can be typed into; its custom edit, if any.
    const bool editable = !ReadOnly() && AColSalida < columnas.size() && !columnas[AColSalida].SoloLectura &&
                          !columnas[AColSalida].CheckBox;
    ACustomEdit = CustomEdit(AColSalida);
    bCampoSalidaEdit = editable;
    bDefVars = true;
}

bool TvnxDBGridDetalle::TeclaTab(bool shift)
{
    // True when the key is handled here; false lets MoverCelda step to the next or previous cell.
    // Tab leaves an empty grid in browse, at the exit column when CampoSalida is set. On a blank
    // new last row it cancels the row and, without Shift, leaves. Shift+Tab in the first cell in
    // browse leaves backwards.
    const bool primeraCelda = Columna() == 0 && Fila() <= 0;
    if (bCampoSalida) {
        if (Columna() == AColSalida && Vacio() && EnBrowse())
            return Salir(!shift), true;
        if (HayFilaNuevaSinGuardar()) {
            // Before the exit column, a blank new row still moves from cell to cell.
            if (Columna() < AColSalida)
                return false;
            Cancelar();
            if (!shift)
                Salir(true);
            return true;
        }
        if (shift && EnBrowse() && primeraCelda)
            return Salir(false), true;
        // Edit-only grids leave at their ends: backwards from the exit cell of the first row,
        // forwards from the last column of the last row.
        if (bSoloEdit && shift && Fila() == 0 && Columna() == AColSalida)
            return Salir(false), true;
        if (bSoloEdit && !shift && Fila() == Modelo()->rowCount() - 1 && Columna() == AUltimaCol)
            return Salir(true), true;
    } else {
        if (Vacio() && EnBrowse())
            return Salir(!shift), true;
        if (HayFilaNuevaSinGuardar()) {
            Cancelar();
            if (!shift)
                Salir(true);
            return true;
        }
        if (shift && EnBrowse() && primeraCelda)
            return Salir(false), true;
    }
    // Shift+Tab in the first cell of a new, only row cancels that row and leaves backwards.
    if (shift && EnInsert() && Registros() == 0 && primeraCelda)
        return Cancelar(), Salir(false), true;
    return false;
}

bool TvnxDBGridDetalle::TeclaEnter(bool shift)
{
    // Enter leaves an empty grid in browse, and cancels a blank new row and leaves, backwards with
    // Shift. With CampoSalida set, a blank row before the exit column moves on and edit-only grids
    // leave at their ends. Without CampoSalida, Shift+Enter in the first cell in browse leaves
    // backwards. False lets keyPressEvent step a cell when dgEnterToTab is set.
    if (bCampoSalida) {
        if (Columna() == AColSalida && Vacio() && EnBrowse())
            return Salir(!shift), true;
        if (HayFilaNuevaSinGuardar()) {
            if (Columna() < AColSalida)
                return false;
            return Cancelar(), Salir(!shift), true;
        }
        if (bSoloEdit && shift && Fila() == 0 && Columna() == AColSalida)
            return Salir(false), true;
        if (bSoloEdit && !shift && Fila() == Modelo()->rowCount() - 1 && Columna() == AUltimaCol)
            return Salir(true), true;
        return false;
    }
    if (Vacio() && EnBrowse())
        return Salir(!shift), true;
    if (HayFilaNuevaSinGuardar())
        return Cancelar(), Salir(!shift), true;
    if (shift && EnBrowse() && Columna() == 0 && Fila() <= 0)
        return Salir(false), true;
    return false;
}

bool TvnxDBGridDetalle::TeclaVertical(bool arriba)
{
    // Up cancels and leaves backwards from a new, only row, and from the first row or an empty
    // grid in browse. Down cancels a blank new last row and leaves forwards; an edit-only grid
    // leaves from its last row. False leaves the move to the table.
    if (arriba) {
        if (EnInsert() && Registros() == 0 && EnFinal())
            return Cancelar(), Salir(false), true;
        if (EnBrowse() && (Vacio() || Fila() <= 0))
            return Cancelar(), Salir(false), true;
        return false;
    }
    if (HayFilaNuevaSinGuardar())
        return Cancelar(), Salir(true), true;
    if (bSoloEdit && EnFinal())
        return Salir(true), true;
    return false;
}

bool TvnxDBGridDetalle::TeclaEditorCelda(QKeyEvent* event)
{
    const QModelIndex celda = currentIndex();
    // A non-editable cell gives the key back. For an editable cell the key is always consumed, and
    // it opens the cell's combo box or calculator edit by sending the edit the key again.
    if (!CeldaEditable(celda))
        return false;
    QWidget* editor = EditorCelda(celda);
    if (editor && editor->isVisible() &&
        (qobject_cast<TvnxDBComboBox*>(editor) || qobject_cast<TvnxDBEditCalc*>(editor))) {
        editor->setFocus();
        // Alt+arrow as the system key it is; F4 as a plain key.
        const bool f4 = event->key() == Qt::Key_F4;
        QKeyEvent tecla(QEvent::KeyPress, event->key(), f4 ? Qt::NoModifier : Qt::AltModifier);
        QApplication::sendEvent(editor, &tecla);
    }
    return true;
}

void TvnxDBGridDetalle::MoverCelda(bool adelante)
{
    // Steps through the cells row by row and leaves the grid past either end. Example with 3
    // columns and 2 rows: forward from row 0, column 2 goes to row 1, column 0; forward from row
    // 1, column 2 leaves forwards.
    const int columnas = Modelo()->columnCount();
    const int filas = Modelo()->rowCount();
    const int col = Columna();
    const int fila = Fila();
    if (columnas == 0)
        return Salir(adelante);
    if (filas == 0) {
        // No rows: the current column still moves, and leaves at either end.
        if (adelante ? col >= columnas - 1 : col <= 0)
            return Salir(adelante);
        // FColumnaSinFilas holds the column while there is no cell to make current.
        FColumnaSinFilas = col + (adelante ? 1 : -1);
        return;
    }
    QModelIndex destino;
    if (adelante)
        destino = col < columnas - 1 ? Modelo()->index(fila, col + 1)
                                     : (fila < filas - 1 ? Modelo()->index(fila + 1, 0) : QModelIndex());
    else
        destino = col > 0 ? Modelo()->index(fila, col - 1)
                          : (fila > 0 ? Modelo()->index(fila - 1, columnas - 1) : QModelIndex());
    if (!destino.isValid())
        return Salir(adelante);
    // Open editors are closed, the text editor's value written, before the current cell moves.
    HideEditors();
    setCurrentIndex(destino);
}

bool TvnxDBGridDetalle::TeclaDetalle(QKeyEvent* event)
{
    // The key table of the detail grid: true when the key has been dealt with, false when the
    // caller's default should run. The keypad flag is ignored.
    if (!bDefVars)
        DefVars();
    const auto modificadores = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modificadores & Qt::ShiftModifier;
    const bool ctrl = modificadores & Qt::ControlModifier;
    const bool alt = modificadores & Qt::AltModifier;
    TvnxDataSource* ds = DataSource();
    switch (event->key()) {
    case Qt::Key_Tab: return TeclaTab(shift);
    case Qt::Key_Backtab: return TeclaTab(true);
    case Qt::Key_Return:
    case Qt::Key_Enter: return TeclaEnter(shift);
    case Qt::Key_Escape:
        // Escape closes an open editor without writing it and cancels the edit or insert. It is
        // consumed in any state.
        if (ds && ds->editing()) {
            if (QWidget* abierto = EditorCelda(currentIndex()); abierto && state() == QAbstractItemView::EditingState)
                QTableView::closeEditor(abierto, QAbstractItemDelegate::RevertModelCache);
            ds->cancel();
        }
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Paging, or Ctrl+Home and Ctrl+End, away from a row being inserted cancels the row first;
        // then the table moves.
        if ((modificadores == Qt::NoModifier || modificadores == Qt::ControlModifier) && EnInsert())
            Cancelar();
        return false;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl && EnInsert())
            Cancelar();
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return alt ? TeclaEditorCelda(event) : TeclaVertical(event->key() == Qt::Key_Up);
    case Qt::Key_F4: return modificadores == Qt::NoModifier && TeclaEditorCelda(event);
    case Qt::Key_Insert:
        // Ctrl+Insert in browse appends a row and puts the current cell in its first column.
        // Insert is consumed either way.
        if (ctrl && EnBrowse() && PuedeInsertar()) {
            ds->append();
            setCurrentIndex(Modelo()->index(ds->currentRow(), 0));
        }
        return true;
    case Qt::Key_Delete:
        // Plain Delete goes to the editor or the table. Ctrl+Delete removes the current row in
        // browse when allowed.
        if (!ctrl)
            return false;
        if (PuedeBorrar() && !Vacio() && EnBrowse())
            ds->remove();
        return true;
    // The menu key is consumed in browse.
    case Qt::Key_Menu: return EnBrowse();
    case Qt::Key_F6:
        // F6 leaves the grid, forwards, or backwards with Shift, cancelling a blank new row first.
        // While another edit is under way it is not handled.
        if (Vacio() && EnBrowse())
            Salir(!shift);
        else if (HayFilaNuevaSinGuardar())
            Cancelar(), Salir(!shift);
        else if (EnBrowse())
            Salir(!shift);
        else
            return false;
        return true;
    default: return false;
    }
}

bool TvnxDBGridDetalle::event(QEvent* event)
{
    // Tab and Shift+Tab are the grid's, before the window moves the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab) {
            if (!TeclaDetalle(tecla))
                MoverCelda(tecla->key() == Qt::Key_Tab && !(tecla->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return TvnxCustomDBGrid::event(event);
}

void TvnxDBGridDetalle::keyPressEvent(QKeyEvent* event)
{
    // Keys the table handles go no further.
    if (TeclaDetalle(event)) {
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (KeyOptions() & dgEnterToTab)) {
        event->accept();
        MoverCelda(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    // A character typed on a column with a custom edit goes into that edit.
    QWidget* custom = CustomEdit(currentIndex().column());
    // Only printable characters are forwarded. The edit takes focus first, so the first character
    // goes into it.
    if (custom && custom->isVisible() && !event->text().isEmpty() && event->text()[0].isPrint()) {
        custom->setFocus();
        QKeyEvent copia(event->type(), event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(custom, &copia);
        return;
    }
    TvnxCustomDBGrid::keyPressEvent(event);
}

bool TvnxDBGridDetalle::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed in a custom edit, recognised as a child of the viewport, that move from or leave
    // the cell are handed to the grid.
    const bool custom = event->type() == QEvent::KeyPress && watched->isWidgetType() &&
                        static_cast<QWidget*>(watched)->parentWidget() == viewport();
    if (custom) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        switch (tecla->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_F6: {
            // Leaving the edit writes what was typed into the field.
            setFocus();
            QKeyEvent copia(tecla->type(), tecla->key(), tecla->modifiers(), tecla->text());
            // Tab goes through event(), where this grid handles Tab; the other keys go through
            // keyPressEvent.
            if (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab)
                this->event(&copia);
            else
                keyPressEvent(&copia);
            return true;
        }
        default: break;
        }
    }
    return TvnxCustomDBGrid::eventFilter(watched, event);
}

void TvnxDBGridDetalle::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab or Enter in the text editor: the cell is written, then the key table decides.
    const bool siguiente = hint == QAbstractItemDelegate::EditNextItem;
    const bool anterior = hint == QAbstractItemDelegate::EditPreviousItem;
    const bool enviar = hint == QAbstractItemDelegate::SubmitModelCache;
    // The base view gets no move hint, so only the key table and MoverCelda decide where the
    // current cell goes.
    TvnxCustomDBGrid::closeEditor(editor, siguiente || anterior ? QAbstractItemDelegate::NoHint : hint);
    if (siguiente || anterior) {
        // The synthetic key takes the keyboard's modifiers at this moment.
        QKeyEvent tecla(QEvent::KeyPress, anterior ? Qt::Key_Backtab : Qt::Key_Tab, QApplication::keyboardModifiers());
        if (!TeclaDetalle(&tecla))
            MoverCelda(siguiente);
    } else if (enviar) {
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Return, QApplication::keyboardModifiers());
        keyPressEvent(&tecla);
    }
}

void TvnxDBGridDetalle::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    TvnxCustomDBGrid::currentChanged(current, previous);
    // FColumnaSinFilas follows the current column.
    if (current.isValid())
        FColumnaSinFilas = current.column();
}


void TvnxDBGridDetalle::mousePressEvent(QMouseEvent* event)
{
    TvnxDataSource* ds = DataSource();
    // A right click in browse opens the menu at the pointer without moving the current cell, and
    // highlights the menu's first enabled item. Otherwise the base view handles the press.
    if (event->button() != Qt::RightButton || !ds || ds->state() != TvnxEstadoDataset::Browse)
        return TvnxCustomDBGrid::mousePressEvent(event);
    // The current cell stays where it is.
    if (!FPopupMenu || FPopupMenu->actions().isEmpty())
        return;
    FPopupMenu->popup(event->globalPosition().toPoint());
    for (QAction* item : FPopupMenu->actions()) {
        if (!item->isSeparator() && item->isEnabled()) {
            FPopupMenu->setActiveAction(item);
            break;
        }
    }
}
