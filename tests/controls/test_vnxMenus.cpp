// The standard context menus, what-is-this help, Ctrl+S, the calculator item
// and Enter as Tab.
#include "vnxAyuda.h"
#include "vnxButton.h"
#include "vnxDBEdit.h"
#include "vnxDBGrid.h"
#include "vnxEdit.h"
#include "vnxEnterAsTab.h"
#include "vnxMemDataSource.h"
#include "vnxMenus.h"
#include "vnxTestApp.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Holds one TvnxEdit, TvnxLabel and TvnxButton, which receive the standard menus, and one plain
// QLineEdit, which does not. The constructor assigns the menus for the chosen variant.
struct FormaMenus {
    QWidget forma;
    TvnxEdit* edit = new TvnxEdit(&forma);
    TvnxLabel* etiqueta = new TvnxLabel(QStringLiteral("Nombre:"), &forma);
    TvnxButton* boton = new TvnxButton(QStringLiteral("&Aceptar"), &forma);
    QLineEdit* simple = new QLineEdit(&forma);

    explicit FormaMenus(TvnxVarianteMenu variante = TvnxVarianteMenu::A)
    {
        edit->setGeometry(10, 10, 150, 22);
        etiqueta->setGeometry(10, 40, 150, 22);
        boton->setGeometry(10, 70, 75, 22);
        simple->setGeometry(10, 100, 150, 22);
        AsignarMenusContextuales(&forma, variante);
    }
    // findChild returns the first matching child; the tests below check that the form owns only
    // one edit menu.
    TvnxEditPopupMenu* MenuEdicion() { return forma.findChild<TvnxEditPopupMenu*>(); }
    TvnxQueEsEstoPopupMenu* MenuAyuda() { return forma.findChild<TvnxQueEsEstoPopupMenu*>(); }
};

// Compares the full text, including the & mnemonic marker. Returns nullptr when no action matches.
QAction* Item(QMenu* menu, const QString& texto)
{
    for (QAction* a : menu->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}

// Gives each separator as "-", so a whole menu layout can be compared as one list.
QStringList Textos(QMenu* menu)
{
    QStringList textos;
    for (QAction* a : menu->actions())
        textos << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return textos;
}

void ClicDerecho(QWidget* control)
{
    // sendEvent delivers the context-menu event at once, so the menu is already shown when this
    // returns.
    QContextMenuEvent evento(QContextMenuEvent::Mouse, QPoint(3, 3), control->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(control, &evento);
}

// Runs `accion` and returns the texts of the labels of the modal box it opens,
// closing the box; empty when none opened.
QString TextoDelCuadroModal(const std::function<void()>& accion)
{
    // accion blocks while a modal box runs its own event loop. The timer fires inside that loop
    // every 10 ms, gathers the text of every label, and closes the box. If no modal opens, the
    // result stays empty.
    QString texto;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            for (QLabel* l : modal->findChildren<QLabel*>())
                texto += l->text();
            modal->reject();
        }
    });
    vigia.start();
    accion();
    return texto;
}

} // namespace

TEST(AsignarMenusContextuales, EditMenuForEditsHelpMenuForLabelsAndButtons)
{
    FormaMenus f;
    TvnxEditPopupMenu* edicion = f.MenuEdicion();
    TvnxQueEsEstoPopupMenu* ayuda = f.MenuAyuda();
    ASSERT_NE(edicion, nullptr);
    ASSERT_NE(ayuda, nullptr);
    EXPECT_EQ(PopupMenuDe(f.edit), edicion);
    EXPECT_EQ(PopupMenuDe(f.etiqueta), ayuda);
    EXPECT_EQ(PopupMenuDe(f.boton), ayuda);
    EXPECT_EQ(PopupMenuDe(f.simple), nullptr) << "a control without PopupMenuStd keeps its own menu";

    // With PopupMenuStd off on the edit and PopupMenuCtx off on the button, reassigning gives the
    // button the edit menu. The existing menus are reused rather than created again.
    f.edit->PopupMenuStd = false;
    f.boton->PopupMenuCtx = false;
    AsignarMenusContextuales(&f.forma, TvnxVarianteMenu::A);
    EXPECT_EQ(f.forma.findChildren<TvnxEditPopupMenu*>().size(), 1) << "the form's menus are reused";
    EXPECT_EQ(PopupMenuDe(f.boton), edicion);

    EXPECT_EQ(Textos(edicion),
              QStringList({"&Deshacer", "-", "Cor&tar", "&Copiar", "&Pegar", "-", "Borr&ar", "&Seleccionar todo", "-",
                           "Ca&lculadora", QString::fromUtf8("¿&Qué es esto?")}));
    EXPECT_EQ(Textos(ayuda), QStringList({QString::fromUtf8("¿&Qué es esto?")}));
    for (QAction* a : edicion->actions())
        EXPECT_EQ(a->icon().isNull(), a->isSeparator() || a->text() == "&Seleccionar todo") << a->text().toStdString();
    EXPECT_FALSE(ayuda->actions()[0]->icon().isNull());
}

TEST(AsignarMenusContextuales, HelpContextsOfBothVariants)
{
    const QStringList items{"&Deshacer", "Cor&tar", "&Copiar", "&Pegar", "Borr&ar", "&Seleccionar todo",
                            "Ca&lculadora", QString::fromUtf8("¿&Qué es esto?")};
    // Each list gives the HelpContext of the items in the order of items. The last one, for
    // what-is-this, is also the one on the help menu.
    const QList<int> contextosA{1107, 1108, 1109, 1110, 1111, 1112, 1380, 1384};
    const QList<int> contextosB{1057, 1058, 1059, 1060, 1061, 1062, 1230, 1234};
    for (auto [variante, contextos] : {std::pair{TvnxVarianteMenu::A, contextosA}, std::pair{TvnxVarianteMenu::B, contextosB}}) {
        FormaMenus f(variante);
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(Item(f.MenuEdicion(), items[i])->property("HelpContext").toInt(), contextos[i]) << items[i].toStdString();
        EXPECT_EQ(f.MenuAyuda()->actions()[0]->property("HelpContext").toInt(), contextos.last());
    }
}

TEST(TvnxPopupMenus, RightClickOnALabelShowsOnlyWhatIsThis)
{
    FormaMenus f;
    f.forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.forma));
    ClicDerecho(f.etiqueta);
    EXPECT_TRUE(f.MenuAyuda()->isVisible());
    EXPECT_FALSE(f.MenuEdicion()->isVisible());
    // EditControl records the control the menu was opened on, which is what the item actions work
    // on.
    EXPECT_EQ(f.MenuAyuda()->EditControl(), f.etiqueta);
    EXPECT_EQ(f.MenuAyuda()->activeAction(), f.MenuAyuda()->actions()[0]) << "first item highlighted";
    f.MenuAyuda()->hide();
}

TEST(TvnxPopupMenus, BrowseGridWithPopupMenuCtxGetsTheHelpMenu)
{
    FormaMenus f;
    auto* grdDetalles = new TvnxDBGrid(&f.forma);
    grdDetalles->PopupMenuCtx = true;
    grdDetalles->setGeometry(200, 10, 200, 100);
    AsignarMenusContextuales(&f.forma, TvnxVarianteMenu::A);
    f.forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.forma));
    // The right-click lands on the viewport, but the menu's EditControl is the grid itself.
    ClicDerecho(grdDetalles->viewport());
    EXPECT_TRUE(f.MenuAyuda()->isVisible());
    EXPECT_EQ(f.MenuAyuda()->EditControl(), grdDetalles);
    f.MenuAyuda()->hide();
}

TEST(TvnxPopupMenus, EditItemsAreEnabledByTheStateOfTheControl)
{
    FormaMenus f;
    f.forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.forma));
    TvnxEditPopupMenu* menu = f.MenuEdicion();
    const auto habilitados = [&] {
        QStringList lista;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                lista << a->text();
        return lista;
    };

    // With an empty edit and an empty clipboard, only Borrar, Calculadora and what-is-this are
    // enabled. Borrar is enabled even with no text.
    QApplication::clipboard()->clear();
    ClicDerecho(f.edit);
    EXPECT_EQ(habilitados(), QStringList({"Borr&ar", "Ca&lculadora", QString::fromUtf8("¿&Qué es esto?")}));
    EXPECT_EQ(menu->activeAction()->text(), "Borr&ar") << "the first enabled item is highlighted";
    menu->hide();

    // Typing gives something to undo, selecting two characters enables cut and copy, and clipboard
    // text enables paste.
    QTest::keyClicks(f.edit, "hola");
    f.edit->setSelection(0, 2);
    QApplication::clipboard()->setText("x");
    ClicDerecho(f.edit);
    EXPECT_EQ(habilitados(), QStringList({"&Deshacer", "Cor&tar", "&Copiar", "&Pegar", "Borr&ar", "&Seleccionar todo",
                                          "Ca&lculadora", QString::fromUtf8("¿&Qué es esto?")}));
    menu->hide();

    // The button gets the edit menu but is not an edit, so only the calculator and help items stay
    // enabled.
    f.boton->PopupMenuCtx = false;
    AsignarMenusContextuales(&f.forma, TvnxVarianteMenu::A);
    ClicDerecho(f.boton);
    EXPECT_EQ(habilitados(), QStringList({"Ca&lculadora", QString::fromUtf8("¿&Qué es esto?")})) << "not an edit";
    menu->hide();
}

TEST(TvnxPopupMenus, ItemActionsActOnTheControlTheMenuWasOpenedOn)
{
    FormaMenus f;
    TvnxEditPopupMenu* menu = f.MenuEdicion();
    // As the user does it: open the menu on the edit, then choose.
    const auto elegir = [&](const char* item) {
        ClicDerecho(f.edit);
        menu->hide();
        Item(menu, item)->trigger();
    };
    f.edit->setText("abcdef");
    // Selects "bc" (start 1, length 2).
    f.edit->setSelection(1, 2);
    elegir("&Copiar");
    EXPECT_EQ(QApplication::clipboard()->text(), "bc");
    elegir("Cor&tar");
    EXPECT_EQ(f.edit->text(), "adef");
    elegir("&Deshacer");
    EXPECT_EQ(f.edit->text(), "abcdef");
    f.edit->setCursorPosition(6);
    // The earlier Cut left "bc" on the clipboard, and with the cursor at the end the paste appends
    // it.
    elegir("&Pegar");
    EXPECT_EQ(f.edit->text(), "abcdefbc");
    elegir("&Seleccionar todo");
    EXPECT_EQ(f.edit->selectedText(), "abcdefbc");

    // A numeric edit refuses the pasted "bc" through its own paste rule.
    f.edit->TipoEdit().setTeTipo(teNumerico);
    f.edit->setText("12");
    f.edit->setCursorPosition(2);
    elegir("&Pegar");
    EXPECT_EQ(f.edit->text(), "12") << "the edit's own paste rule applies";
}

TEST(TvnxPopupMenus, DeleteItem)
{
    FormaMenus f;
    TvnxEditPopupMenu* menu = f.MenuEdicion();
    QAction* borrar = Item(menu, "Borr&ar");
    f.edit->setText("abcdef");
    ClicDerecho(f.edit);
    menu->hide();

    // With no selection, one Delete at position 2 removes 'c'. Selecting "bde" (1, 3) then leaves
    // "af".
    f.edit->setCursorPosition(2);
    borrar->trigger();
    EXPECT_EQ(f.edit->text(), "abdef") << "no selection: one Delete";
    f.edit->setSelection(1, 3);
    borrar->trigger();
    EXPECT_EQ(f.edit->text(), "af") << "the selection, one Delete per character";

    f.edit->setNoEditable(true);
    f.edit->selectAll();
    borrar->trigger();
    EXPECT_EQ(f.edit->text(), "af") << "Borrar on a NoEditable edit does nothing";

    // A bound edit whose row cannot be edited stops after the first key.
    MemDataSource datos({"NOMBRE"}, {TvnxTipoCampo::Texto}, {{QString("Ana")}});
    datos.Modificable = false;
    auto* dbEdit = new TvnxDBEdit(&f.forma);
    dbEdit->setDataSource(&datos);
    dbEdit->setDataField("NOMBRE");
    AsignarPopupMenu(dbEdit, menu);
    dbEdit->selectAll();
    ClicDerecho(dbEdit);
    menu->hide();
    int teclas = 0;
    // Counts every key press the edit receives. Deleting all of "Ana" would take three, but the
    // action stops after the first one is refused.
    struct Contador : QObject {
        int* n;
        explicit Contador(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++*n;
            return false;
        }
    } contador(&teclas);
    dbEdit->installEventFilter(&contador);
    borrar->trigger();
    EXPECT_EQ(dbEdit->text(), "Ana");
    EXPECT_EQ(teclas, 1);
}

TEST(TvnxPopupMenus, CtrlSSelectsAllInTheFocusedEdit)
{
    FormaMenus f;
    f.forma.show();
    f.forma.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.forma));
    f.edit->setFocus();
    f.edit->setText("texto completo");
    f.edit->setCursorPosition(3);
    // Ctrl+S selects the whole text even with the cursor at 3, and it does so in the plain
    // QLineEdit too.
    QTest::keyClick(f.edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.edit->selectedText(), "texto completo");

    f.simple->setFocus();
    f.simple->setText("otro");
    f.simple->setCursorPosition(0);
    QTest::keyClick(f.simple, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.simple->selectedText(), "otro") << "any edit of the window";
}

TEST(MostrarAyudaContextual, AsksTheHelpSystemForTheControlsContext)
{
    QList<int> pedidos;
    // Puts a recorder in place of the help system, so each help request appends its context here.
    EstablecerManejadorAyuda([&](int contexto) { pedidos << contexto; });
    FormaMenus f(TvnxVarianteMenu::B);
    f.etiqueta->HelpContext = 1234;
    ClicDerecho(f.etiqueta);
    f.MenuAyuda()->hide();
    f.MenuAyuda()->actions()[0]->trigger();
    EXPECT_EQ(pedidos, QList<int>({1234}));

    QWidget sinContexto;
    // A control without a help context, or a null control, asks for nothing.
    MostrarAyudaContextual(&sinContexto, &f.forma);
    MostrarAyudaContextual(nullptr, &f.forma);
    EXPECT_EQ(pedidos.size(), 1) << "nothing for a control without a help context";
    // Removing the handler keeps later tests from writing to this test's list after it is gone.
    EstablecerManejadorAyuda({});
}

TEST(AbrirCalculadoraEstandar, NoCalculatorInThePathShowsTheErrorBox)
{
    QTemporaryDir vacio;
    const QByteArray path = qgetenv("PATH");
    // PATH points at an empty folder so the calculator cannot be found. It is put back right after
    // the call, before any expectation.
    qputenv("PATH", vacio.path().toLocal8Bit());
    QWidget forma;
    forma.show();
    const QString texto = TextoDelCuadroModal([&] { AbrirCalculadoraEstandar(&forma); });
    qputenv("PATH", path);
    EXPECT_TRUE(texto.contains(QString::fromUtf8(
        "No es posible encontrar la calculadora estándar de Windows.\r\nVerifique que el archivo \"Calc.exe\" exista o se "
        "encuentre disponible en la ruta de acceso a los archivos.")))
        << texto.toStdString();
}

TEST(AbrirCalculadoraEstandar, TheInstalledCalculatorIsStartedInItsOwnFolder)
{
    QTemporaryDir carpeta;
    const QString marca = carpeta.filePath("iniciada");
#ifdef _WIN32
    // Windows looks for Calc.exe: a small program that writes its folder to
    // "iniciada" beside itself.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(QUILLMAST_CALC_STANDIN), carpeta.filePath("Calc.exe")));
#else
    // The shell script records its working folder with pwd, which shows the folder it was started
    // in.
    QFile programa(carpeta.filePath("xcalc"));
    ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
    programa.write(QStringLiteral("#!/bin/sh\npwd > '%1'\n").arg(marca).toUtf8());
    programa.close();
    programa.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif

    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", carpeta.path().toLocal8Bit());
    QWidget forma;
    const QString texto = TextoDelCuadroModal([&] { AbrirCalculadoraEstandar(&forma); });
    qputenv("PATH", path);
    EXPECT_TRUE(texto.isEmpty()) << texto.toStdString();
    // The calculator has written its folder: the file exists and is not empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marca).size() > 0; }, 60000)) << "the calculator did not run";
    QFile resultado(marca);
    ASSERT_TRUE(resultado.open(QIODevice::ReadOnly));
    // canonicalPath resolves links, so temporary folders reached through a symlink still compare
    // equal.
    EXPECT_EQ(QDir(QString::fromUtf8(resultado.readAll().trimmed())).canonicalPath(), QDir(carpeta.path()).canonicalPath());
}

TEST(TvnxEnterAsTab, EnterMovesOnFromEditsAndPressesButtons)
{
    QDialog dialogo;
    auto* primero = new TvnxEdit(&dialogo);
    auto* segundo = new TvnxEdit(&dialogo);
    auto* aceptar = new TvnxButton(QStringLiteral("&Aceptar"), &dialogo);
    auto* entrtbDlg = new TvnxEnterAsTab(&dialogo);
    primero->move(0, 0);
    segundo->move(0, 30);
    aceptar->move(0, 60);
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    // The TvnxEnterAsTab component has no visible, enabled widget of its own.
    EXPECT_FALSE(entrtbDlg->isVisible());
    EXPECT_FALSE(entrtbDlg->isEnabled());

    QSignalSpy pulsado(aceptar, &QPushButton::clicked);
    primero->setFocus();
    // Return in an edit moves the focus to the next control; it neither clicks the button nor
    // closes the dialog.
    QTest::keyClick(primero, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), segundo);
    EXPECT_EQ(pulsado.count(), 0);
    EXPECT_TRUE(dialogo.isVisible());

    aceptar->setFocus();
    // Return on a focused button clicks it.
    QTest::keyClick(aceptar, Qt::Key_Return);
    EXPECT_EQ(pulsado.count(), 1);

    // With EnterAsTab off, keypad Enter no longer moves the focus.
    entrtbDlg->EnterAsTab = false;
    primero->setFocus();
    QTest::keyClick(primero, Qt::Key_Enter);
    EXPECT_NE(QApplication::focusWidget(), segundo);
}
