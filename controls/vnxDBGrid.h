#pragma once
// The suite's data grids: rows of a data source in columns given by `Selected`
// lines, string fields shown as check boxes by `ControlType`, title buttons and
// title images, column widths spread proportionally over the visible width and
// spread again whenever the size changes, a scroll-back to the first column
// after a rescale, the shared enabling and colour rules, and file dropping.
#include "vnxDataSource.h"
#include "vnxImgLst.h"
#include "vnxStateChange.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QHash>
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

// Document folios as the incremental search knows them: 1 to 9 characters,
// all digits, or a series of 1 to 3 letters followed by a number (1 to
// 99999999 after one letter, 9999999 after two, 999999 after three; the
// first a letter A-Z, a-y or "_").
bool EsFolioValido(const QString& aTexto);
// A valid folio in 9 characters: the series upper-cased and the number
// left-padded with zeros ("a12" -> "A00000012", "123" -> "000000123").
QString NormalizarFolio(const QString& aTexto);

// The row of a data source whose field holds the text (case-insensitive
// and/or only its beginning when asked); -1 when none does or there is no
// such field.
int LocalizarFila(const TvnxDataSource* aDatos, const QString& aCampo, const QString& aTexto, bool aSinMayusculas,
                  bool aParcial);

// The grid's key options.
enum TvnxKeyOption { dgEnterToTab = 1, dgAllowDelete = 2, dgAllowInsert = 4 };
using TvnxKeyOptions = int;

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
    TvnxKeyOptions KeyOptions() const { return FKeyOptions; }
    void setKeyOptions(TvnxKeyOptions valor) { FKeyOptions = valor; }
    bool MultiSelect() const { return FMultiSelect; }
    void setMultiSelect(bool valor);

    // A control of the window that edits one column in place (a combo box,
    // a calculator edit, ...): placed over the current cell of that column
    // while the cell can be edited, hidden otherwise. The grid takes it as
    // its child; the control stays bound to the field on its own.
    void setCustomEdit(const QString& campo, QWidget* editor);
    QWidget* CustomEdit(int columna) const;
    // The in-place editor of a cell: the column's custom edit, or the open
    // text editor of that very cell; null when there is none.
    QWidget* EditorCelda(const QModelIndex& celda) const;
    // Whether the grid lets the user change the cell.
    bool CeldaEditable(const QModelIndex& celda) const;
    // Closes the open text editor (keeping what was typed) and hides the custom edits.
    void HideEditors();
    // Told by the cell delegate when it opens a text editor.
    void EditorCreado(QWidget* editor, const QModelIndex& celda);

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
    void updateGeometries() override;
    void focusInEvent(QFocusEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    // Moves the focus to the next (previous) control of the window, outside the grid.
    void SalirDelGrid(bool adelante);
    // Shows the current column's custom edit over the current cell, hides the others.
    void ColocarCustomEdit();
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
    // Rows are added or removed from the keyboard only where a window asks for it.
    TvnxKeyOptions FKeyOptions = 0;
    bool FMultiSelect = false;
    QHash<QString, QPointer<QWidget>> FCustomEdits; // by field, upper case
    QPointer<QWidget> FEditorAbierto;
    QPersistentModelIndex FCeldaEditor;
};

// The browse grid: finds rows while the user types (the suite's rules for
// folios, policies and account codes), scrolls sideways with the arrows, and
// takes part in the context-menu convention.
class TvnxDBGrid : public TvnxCustomDBGrid {
    Q_OBJECT
    Q_PROPERTY(bool PopupMenuStd MEMBER PopupMenuStd)
    Q_PROPERTY(bool PopupMenuCtx MEMBER PopupMenuCtx)
    Q_PROPERTY(bool UsarScrollHrz MEMBER UsarScrollHrz)
public:
    explicit TvnxDBGrid(QWidget* parent = nullptr) : TvnxCustomDBGrid(parent) {}

    // One typed character of the incremental search.
    void ProcessSearchKey(QChar Key);
    QString SearchText() const { return FSearchText; }

    // Milliseconds of a steady clock; the search text starts anew after a
    // pause of more than 2 seconds between keystrokes of any grid.
    using TRelojBusqueda = std::function<qint64()>;
    static void EstablecerRelojBusqueda(TRelojBusqueda aReloj); // empty: the system's steady clock
    static constexpr qint64 PausaBusqueda = 2000;
    static constexpr int LongitudBusqueda = 32;

    bool PopupMenuStd = true;
    bool PopupMenuCtx = false;
    bool UsarScrollHrz = true;
    std::function<void(QObject* Sender)> OnEnterKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The field searched: the active column's.
    virtual void PrepararBusqueda();

    QString FSearchText;
    QString FNomCampoBusqInc;

private:
    // Locates the new text by the rules of the searched field; answers
    // whether the search text takes it.
    bool Localizar(const QString& aNuevo);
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
    // Computes the navigation variables (done at the first key press and kept).
    Q_INVOKABLE void DefVars();

    bool PopupMenuEsp = false;
    // Field at which the user leaves the grid, and the last field typed.
    QString CampoSalida;
    QString UltimoCampo;

    // The navigation variables.
    bool bDefVars = false;
    QPointer<QWidget> ACustomEdit;
    bool bCampoSalida = false;
    bool bCampoSalidaEdit = false;
    bool bUltimoCampo = false;
    bool bSoloEdit = false;
    QString ACampoSalida;
    QString AUltimoCampo;
    int AColSalida = 0;
    int AUltimaCol = -1;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PopupMenuStdPopup();
    // The key table; true when it consumed the key.
    bool TeclaDetalle(QKeyEvent* event);
    bool TeclaTab(bool shift);
    bool TeclaEnter(bool shift);
    bool TeclaVertical(bool arriba);
    bool TeclaEditorCelda(QKeyEvent* event);
    // The ordinary Tab of the grid: next (previous) cell, a new row after
    // the last one when rows may be added, out of the grid at its ends.
    void MoverCelda(bool adelante);
    void Salir(bool adelante);
    void Cancelar();
    bool HayFilaNuevaSinGuardar() const;
    bool CampoSalidaVacio() const;
    bool Vacio() const;
    bool EnFinal() const;
    bool EnBrowse() const;
    bool EnInsert() const;
    int Registros() const;
    // The current column, also in a grid without rows.
    int Columna() const { return currentIndex().isValid() ? currentIndex().column() : FColumnaSinFilas; }
    int Fila() const { return currentIndex().row(); }
    bool PuedeInsertar() const;
    bool PuedeBorrar() const;

    TvnxSelImgLst16* FImageList;
    QMenu* FPopupMenuStd;
    QAction* FMenuItemInsertar;
    QAction* FMenuItemEliminar;
    QAction* FMenuItemSep;
    QAction* FMenuItemQueEsEsto;
    QPointer<QMenu> FPopupMenu;
    int FColumnaSinFilas = 0;
};
