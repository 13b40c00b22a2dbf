// A window's bars in the user's settings: one sub-key per bar of a main
// window, nothing for a window without bars or when bars are left out.
#include "TxmlRegistry.h"
#include "vnxDatosForma.h"
#include "vnxTestApp.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Tells whether the window's key, or one of its bar sub-keys, is present under the current user;
// the tests use the answer to check what a save did or did not write.
bool ExisteClave(const QString& clave)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    return registro.OpenKey(clave, false);
}

// The stored bar values the tests compare. The other values of a bar key are only checked to
// exist, inside Leer.
struct Valores {
    int estilo, x, y, renglon, flotanteX, estiloBotones;
    bool unaEnRenglon, visible;
};

// Opens one bar key and reads its values back. A missing key or any of the eleven expected value
// names fails the test without stopping it, and the reading still goes on.
Valores Leer(const QString& clave)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    EXPECT_TRUE(registro.OpenKey(clave, false)) << clave.toStdString();
    // Names with accented letters go through fromUtf8 so that they match the stored names exactly.
    for (const char* nombre : {"Estilo actual", "Posición en X", "Posición en Y", "Una en renglón", "Renglón",
                               "Flotante en X", "Flotante en Y", "Longitud flotante", "Altura flotante", "Estilo",
                               "Visible"})
        EXPECT_TRUE(registro.ValueExists(QString::fromUtf8(nombre))) << nombre;
    return {registro.ReadInteger("Estilo actual"), registro.ReadInteger(QString::fromUtf8("Posición en X")),
            registro.ReadInteger(QString::fromUtf8("Posición en Y")), registro.ReadInteger(QString::fromUtf8("Renglón")),
            registro.ReadInteger("Flotante en X"), registro.ReadInteger("Estilo"),
            registro.ReadBool(QString::fromUtf8("Una en renglón")), registro.ReadBool("Visible")};
}

} // namespace

// One main window with a menu bar, two top toolbars split by a row break, and a hidden toolbar
// docked on the left; the bars are indexed 0 to 3 in that order.
TEST(GuardarBarrasForma, EveryBarOfAMainWindowUnderItsOwnKey)
{
    QMainWindow ventana;
    ventana.setWindowTitle("Captura de ventas");
    ventana.menuBar()->addMenu("&Archivo");
    auto* herramientas = ventana.addToolBar("Herramientas");
    herramientas->addAction("Nuevo");
    herramientas->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ventana.addToolBarBreak();
    auto* segunda = ventana.addToolBar("Formato");
    segunda->addAction("Negrita");
    auto* lateral = new QToolBar("Lateral", &ventana);
    lateral->addAction("Buscar");
    ventana.addToolBar(Qt::LeftToolBarArea, lateral);
    lateral->hide();
    ventana.resize(500, 300);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));

    // The window's key is taken once and used as the parent of every bar sub-key checked below.
    const QString clave = ClaveForma(&ventana);
    // With true the window's own key is written but no bar sub-key is, as the message at the check
    // below states.
    GuardarDatosForma(&ventana, true);
    EXPECT_TRUE(ExisteClave(clave));
    EXPECT_FALSE(ExisteClave(clave + "\\" + NombreBarra(0))) << "bars left out when asked";

    // The same window is saved again with false, which now adds one sub-key per bar under the same
    // window key.
    GuardarDatosForma(&ventana, false);
    // Bar sub-key names depend only on the index: 0 is the menu bar, 1 the first toolbar, and
    // index 3 gets the generic name "Barra 3".
    EXPECT_EQ(NombreBarra(0), QString::fromUtf8("Barra de menús"));
    EXPECT_EQ(NombreBarra(1), "Barra de herramientas");
    EXPECT_EQ(NombreBarra(3), "Barra 3");
    const Valores menu = Leer(clave + "\\" + NombreBarra(0));
    EXPECT_EQ(menu.estilo, 2);
    EXPECT_TRUE(menu.visible);
    const Valores primera = Leer(clave + "\\" + NombreBarra(1));
    // Style 2 is shared by the menu bar and the top toolbar; the left-docked bar checked below
    // gets 1.
    EXPECT_EQ(primera.estilo, 2) << "docked at the top";
    EXPECT_EQ(primera.x, herramientas->x());
    EXPECT_EQ(primera.y, herramientas->y());
    EXPECT_EQ(primera.renglon, 0);
    EXPECT_EQ(primera.estiloBotones, int(Qt::ToolButtonTextOnly));
    // A docked bar stores 0 as its floating X position.
    EXPECT_EQ(primera.flotanteX, 0);
    const Valores formato = Leer(clave + "\\" + NombreBarra(2));
    // The addToolBarBreak call between the two top toolbars puts "Formato" on row 1 instead of row
    // 0.
    EXPECT_EQ(formato.renglon, 1) << "after the break, on the second row";
    EXPECT_TRUE(formato.unaEnRenglon);
    const Valores oculta = Leer(clave + "\\" + NombreBarra(3));
    EXPECT_EQ(oculta.estilo, 1) << "docked on the left";
    // The side bar was hidden before the window was shown, so it is saved with Visible false.
    EXPECT_FALSE(oculta.visible);
}

// Neither a plain widget nor a main window without bars leaves the window's key behind, so saving
// the bars writes no key at all when there is nothing to save.
TEST(GuardarBarrasForma, AWindowWithoutBarsWritesNothing)
{
    QWidget forma;
    forma.setWindowTitle("Sin barras");
    GuardarBarrasForma(&forma);
    EXPECT_FALSE(ExisteClave(ClaveForma(&forma)));
    QMainWindow vacia;
    vacia.setWindowTitle("Principal sin barras");
    GuardarBarrasForma(&vacia);
    EXPECT_FALSE(ExisteClave(ClaveForma(&vacia)));
}
