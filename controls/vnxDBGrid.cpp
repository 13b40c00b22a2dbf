#include "vnxDBGrid.h"

#include "vnxAyuda.h"
#include "vnxColores.h"

#include "vnxEscalamiento.h"
#include "vnxImgLst.h"

#include <QApplication>
#include <QDropEvent>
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
constexpr int AnchoIndicador = 10;
constexpr int IntervaloAjuste = 100;

// Grids between the two halves of a scroll-back, by component name.
QHash<QString, TInfoGridVnx>& InfoGrids()
{
    static QHash<QString, TInfoGridVnx> info;
    return info;
}

class TvnxGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant marca = index.data(Qt::CheckStateRole);
        if (!marca.isValid())
            return QStyledItemDelegate::paint(painter, option, index);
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
        auto* modelo = static_cast<TvnxGridModel*>(model);
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint()))
                modelo->Alternar(index);
            return true;
        }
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
        if (index.data(Qt::CheckStateRole).isValid())
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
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
        QHeaderView::paintSection(painter, rect, logicalIndex);
        FGrid->PintarImagenTitulo(painter, rect, logicalIndex);
    }

private:
    TvnxCustomDBGrid* FGrid;
};

// ---- Columns and widths ----------------------------------------------------------

TvnxColumnaGrid LeerLineaSelected(const QString& linea)
{
    const QStringList partes = linea.split(QLatin1Char('\t'));
    TvnxColumnaGrid columna;
    columna.Campo = partes.value(0);
    columna.Ancho = partes.value(1).trimmed().toInt();
    columna.Titulo = partes.value(2);
    columna.SoloLectura = partes.value(3).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    return columna;
}

TvnxAnchosRepartidos RepartirAnchos(int disponible, const QVector<int>& proporciones, bool indicador, int anchoLinea,
                                    bool sinBorde)
{
    TvnxAnchosRepartidos anchos;
    qint64 suma = 0;
    for (int p : proporciones)
        suma += p;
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
    total += (n + (indicador ? 1 : 0)) * anchoLinea - (sinBorde ? 4 : 0);
    if (total > disponible) {
        const int exceso = total - disponible;
        for (int& ancho : anchos.Columnas)
            ancho -= exceso / n;
        anchos.Columnas.last() -= exceso % n;
    }
    return anchos;
}

// ---- Model -----------------------------------------------------------------------

void TvnxGridModel::setDataSource(TvnxDataSource* dataSource)
{
    beginResetModel();
    if (FDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &TvnxDataSource::rowsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
        connect(dataSource, &TvnxDataSource::valueChanged, this, [this](int row, const QString& campo) {
            const int columna = ColumnaDeCampo(campo);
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
    if (orientation == Qt::Vertical)
        return QString();
    return section >= 0 && section < FColumnas.size() ? FColumnas[section].Titulo : QString();
}

Qt::ItemFlags TvnxGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && !FSoloLectura && !FColumnas[index.column()].SoloLectura && !FColumnas[index.column()].CheckBox)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TvnxGridModel::Escribir(int row, const QString& campo, const QVariant& valor)
{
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
    const bool marcado = FDataSource->value(index.row(), columna.Campo).toString() == columna.ValorMarcado;
    return Escribir(index.row(), columna.Campo, marcado ? columna.ValorDesmarcado : columna.ValorMarcado);
}

// ---- Grid ------------------------------------------------------------------------

TvnxCustomDBGrid::TvnxCustomDBGrid(QWidget* parent) : QTableView(parent), FModelo(new TvnxGridModel(this))
{
    setHorizontalHeader(new TvnxGridHeader(this));
    setModel(FModelo);
    setItemDelegate(new TvnxGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setFixedWidth(AnchoIndicador);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int columna) {
        if (FTitleButtons && OnTitleButtonClick && columna >= 0 && columna < FModelo->Columnas().size())
            OnTitleButtonClick(this, FModelo->Columnas()[columna].Campo);
    });
    connect(FModelo, &QAbstractItemModel::modelReset, this, &TvnxCustomDBGrid::SeguirFilaActual);
}

TvnxCustomDBGrid::~TvnxCustomDBGrid()
{
    InfoGrids().remove(objectName());
    FTmrAjustarCliente.stop();
    FTmrLanzarAjustarCliente.stop();
}

void TvnxCustomDBGrid::setDataSource(TvnxDataSource* dataSource)
{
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
    FDisplayWidths.clear();
    QVector<TvnxColumnaGrid> columnas;
    for (const QString& linea : FSelected) {
        TvnxColumnaGrid columna = LeerLineaSelected(linea);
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
    if (FAjustarColumnasEnEscalamiento) {
        CapturarProporciones();
        ScaleColWidths();
    }
}

void TvnxCustomDBGrid::CapturarProporciones()
{
    if (!FDisplayWidths.isEmpty())
        return;
    for (const TvnxColumnaGrid& columna : FModelo->Columnas())
        FDisplayWidths.append(columna.Ancho);
}

void TvnxCustomDBGrid::LayoutCambiado()
{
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
    if (!FAjustarColumnasEnEscalamiento || n == 0 || FDisplayWidths.size() != n)
        return;
    if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !ColumnResize())
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int disponible = verticalScrollBar()->isVisible()
                               ? width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) - 5
                               : width() - 2 * frameWidth();
    const bool sinBorde = frameShape() == QFrame::NoFrame;
    const bool indicador = ShowIndicator();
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
    if (ColumnResize())
        return;
    if (std::max(columnAt(0), 0) != 0)
        FTmrLanzarAjustarCliente.start();
}

void TvnxCustomDBGrid::TmrLanzarAjustarClienteTimer()
{
    FTmrLanzarAjustarCliente.stop();
    const QString nombre = objectName();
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
    FTmrAjustarCliente.start();
}

void TvnxCustomDBGrid::TmrAjustarClienteTimer()
{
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
    if (current.isValid() && ds && ds->active() && ds->currentRow() != current.row())
        ds->setCurrentRow(current.row());
    if (current.column() != previous.column() && current.isValid() && OnColEnter)
        OnColEnter(this);
}

void TvnxCustomDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    LayoutCambiado();
}

void TvnxCustomDBGrid::paintEvent(QPaintEvent* event)
{
    if (!FColumnasAjustadas && FAjustarColumnasEnEscalamiento) {
        CapturarProporciones();
        ScaleColWidths();
    }
    if (!FDesplazamientoAjustado && FAjustarColumnasEnEscalamiento && std::max(columnAt(0), 0) != 0) {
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
    OnCalcTitleImage(const_cast<TvnxCustomDBGrid*>(this), FModelo->Columnas()[columna].Campo, atributos);
    if (atributos.ImageIndex < 0 || !FTitleImageList)
        return;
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
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            return event->ignore(); // one unreadable name: nothing is delivered
        archivos.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    if (AllowFileDrop && OnFilesDropped)
        OnFilesDropped(this, archivos);
}

// ---- Detail grid -------------------------------------------------------------------

TvnxDBGridDetalle::TvnxDBGridDetalle(QWidget* parent)
    : TvnxCustomDBGrid(parent)
    , FImageList(new TvnxSelImgLst16(this))
    , FPopupMenuStd(new QMenu(this))
{
    setShowIndicator(false);
    setColumnResize(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FMenuItemInsertar = FPopupMenuStd->addAction(QString::fromUtf8("&Insertar renglón"));
    FMenuItemInsertar->setProperty("HelpContext", 1053);
    connect(FMenuItemInsertar, &QAction::triggered, this, [this] {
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
    if (!PopupMenuEsp)
        FPopupMenu = FPopupMenuStd;
}

void TvnxDBGridDetalle::PopupMenuStdPopup()
{
    TvnxDataSource* ds = DataSource();
    const bool modificable = hasFocus() && ds && ds->active() && ds->canModify() && !ReadOnly();
    FMenuItemInsertar->setEnabled(modificable);
    FMenuItemEliminar->setEnabled(modificable && ds->rowCount() > 0);
}

void TvnxDBGridDetalle::mousePressEvent(QMouseEvent* event)
{
    TvnxDataSource* ds = DataSource();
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
