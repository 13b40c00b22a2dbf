/*
 * Builds and attaches the standard context menus. A menu is attached by storing its pointer in a
 * dynamic property of the control and installing the menu as that control's event filter. A
 * context-menu event then reaches eventFilter, which calls PopupPara to remember the control in
 * FEditControl, let OnPopupEvent enable the items for it, and pop up. Item actions work on
 * FEditControl: either a QLineEdit, whose undo, cut and paste go through ClipboardRules when the
 * edit also derives from it, or a read-only QPlainTextEdit. AsignarMenusContextuales reuses the
 * form's existing menus, and AbrirCalculadoraEstandar starts the first system calculator it finds.
 */
#include "vnxMenus.h"

#include "Platform.h"
#include "vnxAyuda.h"
#include "vnxDialogos.h"
#include "vnxDBEdit.h"
#include "vnxDBEditCalc.h"
#include "vnxEdit.h"
#include "vnxImgLst.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

// Both AsignarPopupMenu and eventFilter read this property, so a menu reacts only on controls
// whose property still points at it.
const char* const PropiedadMenu = "vnxPopupMenu";


// Where the system keeps its desktop calculator: the Windows calculator, or on
// other systems the first desktop calculator that is installed.
QStringList ProgramasCalculadora()
{
#ifdef _WIN32
    return {QStringLiteral("Calc.exe")};
#else
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
            QStringLiteral("galculator"), QStringLiteral("qalculate-qt"), QStringLiteral("qalculate-gtk"),
            QStringLiteral("xcalc")};
#endif
}

// The calculator messages break their lines with a lone CR, which only the
// Windows label shows as a new line; everywhere a CR LF does.
void ErrorCalculadora(QWidget* owner, QString texto)
{
    // The lookahead leaves existing pairs alone: a lone CR becomes CR LF, while a CR already
    // followed by LF stays as is.
    MensajeError(owner, texto.replace(QRegularExpression(QStringLiteral("\r(?!\n)")), QStringLiteral("\r\n")));
}

bool PropiedadVerdadera(QObject* objeto, const char* nombre)
{
    const QVariant valor = objeto->property(nombre);
    // An absent property counts as false.
    return valor.isValid() && valor.toBool();
}

void EnviarSuprimir(QWidget* control)
{
    // Press and release are sent synchronously to the control itself, as a real Delete key would
    // arrive, so the control's own key handling does the deletion.
    QKeyEvent abajo(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(control, &abajo);
    QKeyEvent arriba(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(control, &arriba);
}

} // namespace

TvnxPopupMenuBase::TvnxPopupMenuBase(TvnxVarianteMenu variante, QWidget* owner) : QMenu(owner), FVariante(variante)
{
    // Variant A shares one image list per form; variant B keeps its own.
    if (variante == TvnxVarianteMenu::A && owner) {
        // Looked up among the owner's direct children and created as its child, so every variant A
        // menu of a form reuses one list that outlives each menu.
        FImagenes = owner->findChild<TvnxEdtImgLst16*>(QString(), Qt::FindDirectChildrenOnly);
        if (!FImagenes)
            FImagenes = new TvnxEdtImgLst16(owner);
    } else {
        // Owned by the menu, so it is deleted with it.
        FImagenes = new TvnxEdtImgLst16(this);
    }
}

QAction* TvnxPopupMenuBase::AgregarItem(const QString& caption, int imagen, int contextoA, int contextoB,
                                        void (TvnxPopupMenuBase::*accion)())
{
    QAction* item = addAction(caption);
    // A negative image index leaves the item without an icon.
    if (imagen >= 0)
        item->setIcon(FImagenes->GetIcon(imagen));
    // Each item is given both help numbers; the menu's variant picks which one is stored.
    item->setProperty("HelpContext", FVariante == TvnxVarianteMenu::A ? contextoA : contextoB);
    connect(item, &QAction::triggered, this, accion);
    return item;
}

void TvnxPopupMenuBase::PopupPara(QWidget* control, const QPoint& global)
{
    FEditControl = control;
    // Items are enabled for this control before the menu is shown.
    OnPopupEvent();
    popup(global);
    // Opened with the first usable item highlighted, as if Down had been pressed.
    for (QAction* item : actions()) {
        if (!item->isSeparator() && item->isEnabled() && item->isVisible()) {
            setActiveAction(item);
            break;
        }
    }
}

QWidget* TvnxPopupMenuBase::GetFormaPadre() const
{
    // Starts at the menu's owner; returns null when no ancestor is a window.
    for (QObject* o = parent(); o; o = o->parent()) {
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            return static_cast<QWidget*>(o);
    }
    return nullptr;
}

void TvnxPopupMenuBase::QueEsEsto()
{
    MostrarAyudaContextual(FEditControl, GetFormaPadre());
}

bool TvnxPopupMenuBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && watched->isWidgetType() &&
        watched->property(PropiedadMenu).value<QObject*>() == this) {
        auto* control = static_cast<QWidget*>(watched);
        PopupPara(control, static_cast<QContextMenuEvent*>(event)->globalPos());
        // Consumed, so the control's own context menu does not appear as well.
        return true;
    }
    return QMenu::eventFilter(watched, event);
}

void AsignarPopupMenu(QWidget* control, TvnxPopupMenuBase* menu)
{
    // The previous menu stops filtering this control; a null menu only detaches.
    if (TvnxPopupMenuBase* anterior = PopupMenuDe(control))
        control->removeEventFilter(anterior);
    control->setProperty(PropiedadMenu, QVariant::fromValue<QObject*>(menu));
    // The control must send QContextMenuEvent for the filter to catch it.
    control->setContextMenuPolicy(Qt::DefaultContextMenu);
    if (menu)
        control->installEventFilter(menu);
}

TvnxPopupMenuBase* PopupMenuDe(QWidget* control)
{
    return qobject_cast<TvnxPopupMenuBase*>(control->property(PropiedadMenu).value<QObject*>());
}

TvnxEditPopupMenu::TvnxEditPopupMenu(TvnxVarianteMenu variante, QWidget* owner) : TvnxPopupMenuBase(variante, owner)
{
    using Base = TvnxPopupMenuBase;
    // AgregarItem takes base-class member pointers; the cast lets it accept these slots, which are
    // only invoked on this object.
    auto accion = [](void (TvnxEditPopupMenu::*f)()) { return static_cast<void (Base::*)()>(f); };
    FItemDeshacer = AgregarItem(QStringLiteral("&Deshacer"), 0, 1107, 1057, accion(&TvnxEditPopupMenu::Deshacer));
    addSeparator();
    FItemCortar = AgregarItem(QStringLiteral("Cor&tar"), 1, 1108, 1058, accion(&TvnxEditPopupMenu::Cortar));
    FItemCopiar = AgregarItem(QStringLiteral("&Copiar"), 2, 1109, 1059, accion(&TvnxEditPopupMenu::Copiar));
    FItemPegar = AgregarItem(QStringLiteral("&Pegar"), 3, 1110, 1060, accion(&TvnxEditPopupMenu::Pegar));
    addSeparator();
    FItemBorrar = AgregarItem(QStringLiteral("Borr&ar"), 4, 1111, 1061, accion(&TvnxEditPopupMenu::Borrar));
    FItemSelTodo = AgregarItem(QStringLiteral("&Seleccionar todo"), -1, 1112, 1062, accion(&TvnxEditPopupMenu::SelTodo));
    addSeparator();
    FItemCalc = AgregarItem(QStringLiteral("Ca&lculadora"), 5, 1380, 1230, accion(&TvnxEditPopupMenu::Calc));
    FItemQueEsEsto = AgregarItem(QString::fromUtf8("¿&Qué es esto?"), 6, 1384, 1234, &TvnxPopupMenuBase::QueEsEsto);

    // Ctrl+S selects all in whatever edit of the window has the focus.
    FActSelTodo = new QAction(this);
    FActSelTodo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Added to the owner rather than to the menu so the shortcut belongs to the owner's window,
    // where it fires while the menu is closed.
    FActSelTodo->setShortcutContext(Qt::WindowShortcut);
    connect(FActSelTodo, &QAction::triggered, this, &TvnxEditPopupMenu::SelTodoExecute);
    if (owner)
        owner->addAction(FActSelTodo);
}

QLineEdit* TvnxEditPopupMenu::Edicion() const
{
    return qobject_cast<QLineEdit*>(FEditControl.data());
}

void TvnxEditPopupMenu::OnPopupEvent()
{
    // A read-only memo (the detail windows' text) can be copied and selected.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(FEditControl.data())) {
        // Only copying a selection and selecting non-empty text are offered.
        for (QAction* item : {FItemDeshacer, FItemCortar, FItemPegar, FItemBorrar})
            item->setEnabled(false);
        FItemCopiar->setEnabled(memo->textCursor().hasSelection());
        FItemSelTodo->setEnabled(!memo->document()->isEmpty());
        return;
    }
    // Any control that is neither a memo nor a QLineEdit leaves only Calculadora and Qué es esto
    // enabled.
    QLineEdit* edit = Edicion();
    const QMimeData* portapapeles = QApplication::clipboard()->mimeData();
    FItemDeshacer->setEnabled(edit && edit->isUndoAvailable());
    FItemCortar->setEnabled(edit && edit->hasSelectedText());
    FItemCopiar->setEnabled(edit && edit->hasSelectedText());
    // The clipboard may hold no data at all, hence the null check.
    FItemPegar->setEnabled(edit && portapapeles && portapapeles->hasText());
    FItemBorrar->setEnabled(edit != nullptr);
    FItemSelTodo->setEnabled(edit && !edit->text().isEmpty());
}

void TvnxEditPopupMenu::Deshacer()
{
    // Edits that also derive from ClipboardRules handle undo themselves; plain edits use
    // QLineEdit's own.
    if (auto* reglas = dynamic_cast<ClipboardRules*>(Edicion()))
        reglas->Deshacer();
    else if (QLineEdit* edit = Edicion())
        edit->undo();
}

void TvnxEditPopupMenu::Cortar()
{
    if (auto* reglas = dynamic_cast<ClipboardRules*>(Edicion()))
        reglas->Cortar();
    else if (QLineEdit* edit = Edicion())
        edit->cut();
}

void TvnxEditPopupMenu::Copiar()
{
    if (QLineEdit* edit = Edicion())
        edit->copy();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(FEditControl.data()))
        memo->copy();
}

void TvnxEditPopupMenu::Pegar()
{
    if (auto* reglas = dynamic_cast<ClipboardRules*>(Edicion()))
        reglas->Pegar();
    else if (QLineEdit* edit = Edicion())
        edit->paste();
}

void TvnxEditPopupMenu::Borrar()
{
    QLineEdit* edit = Edicion();
    // Any of three property spellings set to true blocks deletion.
    if (!edit || PropiedadVerdadera(edit, "ReadOnly") || PropiedadVerdadera(edit, "readOnly") ||
        PropiedadVerdadera(edit, "NoEditable"))
        return;
    if (!edit->hasSelectedText()) {
        EnviarSuprimir(edit);
        return;
    }
    // With "abcdef" and "cd" selected, the cursor moves to 2 (dropping the selection) and two
    // Deletes remove c and d, each through the control's key handling.
    const int n = int(edit->selectedText().size());
    edit->setCursorPosition(edit->selectionStart());
    auto* datos = qobject_cast<TvnxDBEdit*>(edit);
    for (int i = 0; i < n; ++i) {
        EnviarSuprimir(edit);
        // A bound edit whose row could not be put into edit mode takes no more keys.
        if (datos && datos->DataSource() && datos->DataSource()->active() && !datos->DataSource()->editing())
            break;
    }
}

void TvnxEditPopupMenu::SelTodo()
{
    if (QLineEdit* edit = Edicion())
        edit->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(FEditControl.data()))
        memo->selectAll();
}

void TvnxEditPopupMenu::SelTodoExecute()
{
    // Acts on the focused widget, since the shortcut fires without the menu ever opening.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        edit->selectAll();
}

void TvnxEditPopupMenu::Calc()
{
    // The library's menu opens our own calculator on a calculator edit.
    if (auto* calc = qobject_cast<TvnxDBEditCalc*>(FEditControl.data()); calc && Variante() == TvnxVarianteMenu::A) {
        calc->BtnClick();
        return;
    }
    AbrirCalculadoraEstandar(GetFormaPadre());
}

TvnxQueEsEstoPopupMenu::TvnxQueEsEstoPopupMenu(TvnxVarianteMenu variante, QWidget* owner)
    : TvnxPopupMenuBase(variante, owner)
{
    AgregarItem(QString::fromUtf8("¿&Qué es esto?"), 6, 1384, 1234, &TvnxPopupMenuBase::QueEsEsto);
}

void AsignarMenusContextuales(QWidget* forma, TvnxVarianteMenu variante)
{
    // Existing menus among the form's direct children are reused, so a second call creates none.
    auto* edicion = forma->findChild<TvnxEditPopupMenu*>(QString(), Qt::FindDirectChildrenOnly);
    if (!edicion)
        edicion = new TvnxEditPopupMenu(variante, forma);
    auto* ayuda = forma->findChild<TvnxQueEsEstoPopupMenu*>(QString(), Qt::FindDirectChildrenOnly);
    if (!ayuda)
        ayuda = new TvnxQueEsEstoPopupMenu(variante, forma);
    // findChildren is recursive, so controls nested in panels are covered; controls without
    // PopupMenuStd keep their menu.
    for (QWidget* control : forma->findChildren<QWidget*>()) {
        if (PropiedadVerdadera(control, "PopupMenuStd"))
            AsignarPopupMenu(control, PropiedadVerdadera(control, "PopupMenuCtx") ? static_cast<TvnxPopupMenuBase*>(ayuda)
                                                                                  : edicion);
    }
}

void AbrirCalculadoraEstandar(QWidget* owner)
{
    for (const QString& programa : ProgramasCalculadora()) {
        const std::string ruta = qm::platform::findInPath(programa.toStdString());
        // Candidates are tried in order; the first one found in the path is started, and the
        // search ends there even if starting fails.
        if (ruta.empty())
            continue;
        if (!qm::platform::startDetached(ruta))
            ErrorCalculadora(owner, QString::fromUtf8(
                "No es posible abrir la calculadora estándar de Windows.\rVerifique que el archivo \"Calc.exe\" no se "
                "encuentre dañado y que éste sea el correcto."));
        return;
    }
    ErrorCalculadora(owner, QString::fromUtf8(
        "No es posible encontrar la calculadora estándar de Windows.\rVerifique que el archivo \"Calc.exe\" exista o "
        "se encuentre disponible en la ruta de acceso a los archivos."));
}
