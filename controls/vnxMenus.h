#pragma once
// The standard context menus every dialog hands out to its controls: the edit
// menu (undo, cut, copy, paste, delete, select all, calculator, what-is-this)
// and the help-only menu. Two variants differ in their help context numbers:
// A for the library's dialog template and detail windows, B for the
// converter's own dialog template.
#include <QAction>
#include <QMenu>
#include <QPointer>

class QLineEdit;
class TvnxEdtImgLst16;

enum class TvnxVarianteMenu { A, B };

// What both menus share: the control they were opened on, how they are
// attached to a control and how they pop up.
class TvnxPopupMenuBase : public QMenu {
    Q_OBJECT
public:
    TvnxPopupMenuBase(TvnxVarianteMenu variante, QWidget* owner);

    // Shows the menu for `control` at a screen position, enabling its items
    // for that control and highlighting the first enabled item.
    void PopupPara(QWidget* control, const QPoint& global);
    QWidget* EditControl() const { return FEditControl; }
    // The window the menu belongs to: the first window up the owner chain.
    QWidget* GetFormaPadre() const;
    TvnxVarianteMenu Variante() const { return FVariante; }

    void QueEsEsto();

protected:
    virtual void OnPopupEvent() {}
    QAction* AgregarItem(const QString& caption, int imagen, int contextoA, int contextoB, void (TvnxPopupMenuBase::*accion)());
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> FEditControl;

private:
    TvnxVarianteMenu FVariante;
    TvnxEdtImgLst16* FImagenes;
};

class TvnxEditPopupMenu : public TvnxPopupMenuBase {
    Q_OBJECT
public:
    TvnxEditPopupMenu(TvnxVarianteMenu variante, QWidget* owner);

    // Item actions: on the control the menu was opened on.
    void Deshacer();
    void Cortar();
    void Copiar();
    void Pegar();
    void Borrar();
    void SelTodo();
    void Calc();
    // The Ctrl+S action: select all in the focused edit, if it is one.
    void SelTodoExecute();

    QAction* ActSelTodo() const { return FActSelTodo; }

protected:
    void OnPopupEvent() override;

private:
    QLineEdit* Edicion() const;

    QAction* FItemDeshacer;
    QAction* FItemCortar;
    QAction* FItemCopiar;
    QAction* FItemPegar;
    QAction* FItemBorrar;
    QAction* FItemSelTodo;
    QAction* FItemCalc;
    QAction* FItemQueEsEsto;
    QAction* FActSelTodo;
};

class TvnxQueEsEstoPopupMenu : public TvnxPopupMenuBase {
    Q_OBJECT
public:
    TvnxQueEsEstoPopupMenu(TvnxVarianteMenu variante, QWidget* owner);
};

// Makes `menu` the control's context menu (replacing any standard one).
void AsignarPopupMenu(QWidget* control, TvnxPopupMenuBase* menu);
// The menu attached to a control, or null.
TvnxPopupMenuBase* PopupMenuDe(QWidget* control);

// Creates the form's two menus if it has none yet and gives every control of
// the form whose PopupMenuStd is true the help-only menu (PopupMenuCtx true)
// or the edit menu.
void AsignarMenusContextuales(QWidget* forma, TvnxVarianteMenu variante);

// The system's standard calculator: started when found, else an error box.
void AbrirCalculadoraEstandar(QWidget* owner);
