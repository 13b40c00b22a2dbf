#pragma once
// The suite's data grids: rows of a data source in columns given by `Selected`
// lines, string fields shown as check boxes by `ControlType`, title buttons and
// title images, column widths spread proportionally over the visible width and
// spread again whenever the size changes, a scroll-back to the first column
// after a rescale, the shared enabling and colour rules, and file dropping.
#include "vnxDataSource.h"
#include "vnxImgLst.h"
#include "vnxStateChange.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <optional>


// One column: a `Selected` line ("field\twidth\ttitle\tT|F") plus its check box.
struct TvnxColumnaGrid {
    QString Campo;
    int Ancho = 0;
    QString Titulo;
    bool SoloLectura = false;
    bool CheckBox = false;
    QString ValorMarcado;
    QString ValorDesmarcado;
};

TvnxColumnaGrid LeerLineaSelected(const QString& linea);

// Widths for the data columns spread over `disponible` pixels in proportion to
// `proporciones`: each Round(disponible × p ÷ Σp) (ties to even), the indicator
// column exactly 10 pixels; when the total with the grid lines exceeds the
// available width, every data column gives up an equal share of the excess
// and the last one the remainder. Empty when the proportions add up to 0.
struct TvnxAnchosRepartidos {
    int Indicador = 0;
    QVector<int> Columnas;
};
TvnxAnchosRepartidos RepartirAnchos(int disponible, const QVector<int>& proporciones, bool indicador, int anchoLinea,
                                    bool sinBorde);

// The cells of a grid over a data source.
class TvnxGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TvnxGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    TvnxDataSource* DataSource() const { return FDataSource; }
    void setDataSource(TvnxDataSource* dataSource);
    const QVector<TvnxColumnaGrid>& Columnas() const { return FColumnas; }
    void setColumnas(const QVector<TvnxColumnaGrid>& columnas);
    void setSoloLecturaColumna(int columna, bool valor) { FColumnas[columna].SoloLectura = valor; }
    void setSoloLectura(bool valor) { FSoloLectura = valor; }
    int ColumnaDeCampo(const QString& campo) const;

    // The other of the check box's two values into the field; false when the
    // cell cannot be changed.
    bool Alternar(const QModelIndex& index);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    bool Escribir(int row, const QString& campo, const QVariant& valor);

    QPointer<TvnxDataSource> FDataSource;
    QVector<TvnxColumnaGrid> FColumnas;
    bool FSoloLectura = false;
};

struct TTitleImageAttributes {
    int ImageIndex = -1;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A grid's state saved while it is scrolled back to its first column.
struct TInfoGridVnx {
    bool FirstColumnReadOnly = false;
    QString ActiveFieldName;
};

class TvnxCustomDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool NoEditable READ NoEditable WRITE setNoEditable)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool AllowFileDrop MEMBER AllowFileDrop)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
public:
    explicit TvnxCustomDBGrid(QWidget* parent = nullptr);
    ~TvnxCustomDBGrid() override;

    TvnxDataSource* DataSource() const { return FModelo->DataSource(); }
    void setDataSource(TvnxDataSource* dataSource);
    // One line per column: field, width in characters, title, read-only T/F.
    QStringList Selected() const { return FSelected; }
    void setSelected(const QStringList& lineas);
    // "field;CheckBox;checked value;unchecked value" turns a field into a check box.
    QStringList ControlType() const { return FControlType; }
    void setControlType(const QStringList& lineas);
    bool TitleButtons() const { return FTitleButtons; }
    void setTitleButtons(bool valor);
    TvnxImgLst* TitleImageList() const { return FTitleImageList; }
    void setTitleImageList(TvnxImgLst* lista);
    bool ShowIndicator() const { return !verticalHeader()->isHidden(); }
    void setShowIndicator(bool valor);
    bool ColumnResize() const;
    void setColumnResize(bool valor);

    QLabel* Etiqueta() const { return FEtiqueta; }
    void setEtiqueta(QLabel* etiqueta) { FEtiqueta = etiqueta; }
    bool NoEditable() const { return FNoEditable; }
    void setNoEditable(bool valor);
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool valor);
    bool AjustarColumnasEscalamientoVnx() const { return FAjustarColumnasEnEscalamiento; }
    void setAjustarColumnasEscalamientoVnx(bool valor) { FAjustarColumnasEnEscalamiento = valor; }

    // Field of the current column; setting it makes that column current.
    QString ActiveField() const;
    void setActiveField(const QString& campo);
    // Repaints the cells and titles (title images are asked for again).
    void RefreshDisplay();
    TvnxGridModel* Modelo() const { return FModelo; }

    void ScaleColWidths();
    void AjustarDesplazamientoColsVnx();

    std::function<void(QObject* Sender, const QString& FieldName)> OnTitleButtonClick;
    std::function<void(QObject* Sender, const QString& Field, TTitleImageAttributes& Attributes)> OnCalcTitleImage;
    std::function<void(QObject* Sender, const QStringList& Archivos)> OnFilesDropped;
    std::function<void(QObject* Sender)> OnColEnter;
    bool AllowFileDrop = false;
    int HelpContext = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TvnxGridHeader;
    void ApplySelected();
    void CapturarProporciones();
    void LayoutCambiado();
    void PintarImagenTitulo(QPainter* painter, const QRect& rect, int columna) const;
    void TmrLanzarAjustarClienteTimer();
    void TmrAjustarClienteTimer();
    void SeguirFilaActual();

    TvnxGridModel* FModelo;
    QStringList FSelected;
    QStringList FControlType;
    bool FTitleButtons = false;
    QPointer<TvnxImgLst> FTitleImageList;

    QVector<int> FDisplayWidths;
    bool FColumnasAjustadas = false;
    bool FDesplazamientoAjustado = false;
    bool FAjustandoDesplazamiento = false;
    TvnxStateChange* FStateVnx = nullptr;
    QString FActiveField;
    std::optional<std::function<void(QObject*)>> FOnEnterEvent;
    QPointer<QLabel> FEtiqueta;
    bool FNoEditable = false;
    bool FReadOnly = false;
    QTimer FTmrAjustarCliente;
    QTimer FTmrLanzarAjustarCliente;
    bool FAjustarColumnasEnEscalamiento = true;
};

// The browse grid; takes part in the context-menu convention.
class TvnxDBGrid : public TvnxCustomDBGrid {
    Q_OBJECT
    Q_PROPERTY(bool PopupMenuStd MEMBER PopupMenuStd)
    Q_PROPERTY(bool PopupMenuCtx MEMBER PopupMenuCtx)
public:
    explicit TvnxDBGrid(QWidget* parent = nullptr) : TvnxCustomDBGrid(parent) {}

    bool PopupMenuStd = true;
    bool PopupMenuCtx = false;
};

// The editable detail grid: no indicator, fixed column sizes, Enter as Tab,
// one click toggles a check box, and its own popup menu (insert, delete,
// what-is-this) unless the window supplies one (PopupMenuEsp).
class TvnxDBGridDetalle : public TvnxCustomDBGrid {
    Q_OBJECT
    Q_PROPERTY(bool PopupMenuEsp MEMBER PopupMenuEsp)
public:
    explicit TvnxDBGridDetalle(QWidget* parent = nullptr);

    QMenu* PopupMenu() const { return FPopupMenu; }
    void setPopupMenu(QMenu* menu) { FPopupMenu = menu; }
    QMenu* PopupMenuPropio() const { return FPopupMenuStd; }
    // Makes the grid's own menu its popup menu, unless the window supplies one.
    virtual void Inicializa();

    bool PopupMenuEsp = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PopupMenuStdPopup();

    TvnxSelImgLst16* FImageList;
    QMenu* FPopupMenuStd;
    QAction* FMenuItemInsertar;
    QAction* FMenuItemEliminar;
    QAction* FMenuItemSep;
    QAction* FMenuItemQueEsEsto;
    QPointer<QMenu> FPopupMenu;
};
