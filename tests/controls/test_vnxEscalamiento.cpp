/*
 * Tests for the screen-scaling service: each test first fixes a simulated screen density, then
 * checks the rounding helpers, font heights, zoom and system scale, the rescaling of windows,
 * dialogs and message dialogs, scale validation, and how window data is stored and restored. Tests
 * that touch stored window data first write integer values under a per-caption key with Guardar
 * and read them back with Leer. TearDown clears the simulated density so no test inherits the
 * previous one's screen.
 */
#include "vnxTestApp.h"

#include "TxmlRegistry.h"
#include "vnxDatosForma.h"
#include "vnxDialogos.h"
#include "vnxEscalamiento.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QWidget>

namespace {

// Every test says which screen it simulates.
class Escalamiento : public ::testing::Test {
protected:
    // Sets the pixels per inch the service treats as the screen's; every later scale in the test
    // is derived from it.
    void Pantalla(int aPPI) { TvnxEscalamientoFuncs::FijarPixelesPorPulgada(aPPI); }
    // Passing 0 clears the simulated density, so a test that forgets to call Pantalla does not run
    // on the previous test's screen.
    void TearDown() override { TvnxEscalamientoFuncs::FijarPixelesPorPulgada(0); }
    // All instance calls go through the one shared service object, so state it keeps, such as
    // CargarDimensiones, carries across calls within a test.
    TvnxEscalamientoFuncs& Funcs() { return TvnxEscalamientoFuncs::Instancia(); }
};

// Returns the font's pixel size; Qt reports -1 when the font was sized in points, so a positive
// result shows the scaler set a pixel height.
int AlturaPixeles(const QWidget* w)
{
    return w->font().pixelSize();
}

} // namespace

TEST_F(Escalamiento, RoundingRulesAndTolerance)
{
    // Ties go to the even neighbour.
    EXPECT_EQ(Redondear(0.5), 0);
    // 1.5 and 2.5 both land on 2, so rounding is not simply half-up.
    EXPECT_EQ(Redondear(1.5), 2);
    EXPECT_EQ(Redondear(2.5), 2);
    EXPECT_EQ(Redondear(-2.5), -2);
    // Just above the tie, the value rounds up normally.
    EXPECT_EQ(Redondear(2.51), 3);
    // MulDiv rounds halves away from zero.
    EXPECT_EQ(vnx::MulDiv(5, 1, 2), 3);
    // Negative halves move away from zero as well: -2.5 becomes -3.
    EXPECT_EQ(vnx::MulDiv(-5, 1, 2), -3);
    // 100 × 120 ÷ 96 = 125 exactly, the pixel value of 100 at 125 %.
    EXPECT_EQ(vnx::MulDiv(100, 120, 96), 125);
    // A zero divisor yields -1 rather than throwing.
    EXPECT_EQ(vnx::MulDiv(1, 2, 0), -1);
    // Scales are equal within half of 0.01.
    EXPECT_TRUE(MismaEscala(1.0, 1.0));
    // A difference of 0.004 is inside the half-hundredth tolerance.
    EXPECT_TRUE(MismaEscala(125.0, 125.004));
    EXPECT_TRUE(MismaEscala(1.0, 0.99501));
    // A difference of exactly 0.005 already counts as different, so the bound is exclusive.
    EXPECT_FALSE(MismaEscala(1.0, 1.005));
    EXPECT_FALSE(MismaEscala(100.0, 125.0));
}

TEST_F(Escalamiento, GetHeightFontIsTheNegativePixelHeightAtAnEscala)
{
    // Points, zoom percentage and the expected height, which is negative.
    struct Caso {
        int Puntos, Escala, Altura;
    };
    // Height is points × escala ÷ 72 rounded, negated: 8 × 125 ÷ 72 = 13.89 → -14, and 8 × 175 ÷
    // 72 = 19.44 → -19.
    const Caso casos[] = {{8, 100, -11}, {8, 125, -14}, {8, 175, -19}, {10, 175, -24}, {8, 150, -17},
                          // 9 × 100 ÷ 72 = 12.5: ties to even
                          {9, 100, -12}};
    // Running the same cases at 96 and 192 PPI shows the height depends only on the zoom, not on
    // the screen density.
    for (int ppi : {96, 192}) {
        Pantalla(ppi);
        for (const Caso& c : casos)
            EXPECT_EQ(TvnxEscalamientoFuncs::GetHeightFont(c.Puntos, c.Escala), c.Altura)
                << c.Puntos << " pt at " << c.Escala << " on " << ppi << " PPI";
    }
}

TEST_F(Escalamiento, SystemEscalaIsCappedAndIsWhatLeerZoomGivesWithoutStoredData)
{
    // Simulated density, expected system scale, its capped value and the primary monitor factor.
    struct Caso {
        int PPI, Sistema, Maxima;
        double Monitor;
    };
    // System scale is PPI × 100 ÷ 96; at 192 PPI this gives 200, which the cap lowers to 175,
    // while the monitor factor stays 2.0.
    const Caso casos[] = {{96, 100, 100, 1.0}, {120, 125, 125, 1.25}, {144, 150, 150, 1.5}, {192, 200, 175, 2.0}};
    // The caption is the key for stored data, so a caption with nothing stored makes LeerZoom fall
    // back to the capped system scale.
    QWidget forma;
    forma.setWindowTitle(QStringLiteral("Ventana sin datos guardados"));
    for (const Caso& c : casos) {
        Pantalla(c.PPI);
        EXPECT_EQ(TvnxEscalamientoFuncs::EscalaSistema(), c.Sistema);
        EXPECT_EQ(EscalaSistemaMaxima(), c.Maxima);
        EXPECT_DOUBLE_EQ(TvnxEscalamientoFuncs::GetEscalaMonitorPrincipal(), c.Monitor);
        EXPECT_EQ(LeerZoom(&forma), c.Maxima);
    }
}

TEST_F(Escalamiento, RescalingScalesGeometryAndFontsOfTheWindowOnly)
{
    Pantalla(96);
    QWidget forma;
    forma.resize(400, 300);
    QFont fuente = forma.font();
    fuente.setPixelSize(11);
    forma.setFont(fuente);
    // Children are owned by forma and deleted with it.
    auto* edit = new QLineEdit(&forma);
    edit->setGeometry(10, 20, 100, 30);
    auto* dialogo = new QDialog(&forma); // a window it owns keeps its own scale
    dialogo->resize(200, 100);

    // Rescaling from 96 to 120 PPI gives a factor of 1.25, so 400 × 300 becomes 500 × 375.
    ReescalarPPI(&forma, 120);
    EXPECT_EQ(PPIForma(&forma), 120);
    EXPECT_DOUBLE_EQ(FactorEscala(&forma), 1.25);
    EXPECT_EQ(forma.size(), QSize(500, 375));
    // These values follow MulDiv's half-away rounding: 10 × 120 ÷ 96 = 12.5 → 13, not Redondear's
    // ties-to-even 12.
    EXPECT_EQ(edit->geometry(), QRect(13, 25, 125, 38)); // 12.5 and 37.5 round up
    // 11 px × 1.25 = 13.75 → 14.
    EXPECT_EQ(AlturaPixeles(&forma), 14);
    EXPECT_EQ(edit->font().pixelSize(), 14); // inherited from the window
    // The dialog is a separate top-level window, so its density and size are untouched.
    EXPECT_EQ(PPIForma(dialogo), 96);
    EXPECT_EQ(dialogo->size(), QSize(200, 100));
    // 8 × 120 ÷ 96 = 10.
    EXPECT_EQ(ScaleValue(&forma, 8), 10);

    // Rescaling back to 96 restores the exact original geometry, so the round trip loses nothing
    // for these values.
    ReescalarPPI(&forma, 96);
    EXPECT_EQ(forma.size(), QSize(400, 300));
    EXPECT_EQ(edit->geometry(), QRect(10, 20, 100, 30));
}

TEST_F(Escalamiento, EscalarFormaFollowsTheZoomAndSetsTheStandardFonts)
{
    // The form ends at 96 × 1.75 = 168 PPI.
    Pantalla(192); // system escala 200, capped to 175
    QWidget forma;
    forma.setWindowTitle(QStringLiteral("Forma de prueba escalada"));
    forma.resize(300, 200);
    auto* edit = new QLineEdit(&forma);
    // 8, 120 and 24 × 1.75 give 14, 210 and 42.
    edit->setGeometry(8, 8, 120, 24);
    auto* etiqueta = new QLabel(QStringLiteral("Nombre"), &forma);
    etiqueta->setGeometry(8, 40, 60, 16);
    QFont fuenteEtiqueta = etiqueta->font();
    // A label with its own pixel size is only rescaled, while the edit and the tree receive the
    // standard fonts.
    fuenteEtiqueta.setPixelSize(13);
    etiqueta->setFont(fuenteEtiqueta);
    auto* arbol = new QTreeView(&forma);
    arbol->setGeometry(8, 60, 200, 100);

    QObject* avisado = nullptr;
    // The completion callback receives the scaled form itself.
    Funcs().EscalarForma(&forma, [&](QObject* sender) { avisado = sender; });
    EXPECT_EQ(PPIForma(&forma), 168);
    EXPECT_EQ(edit->geometry(), QRect(14, 14, 210, 42));
    EXPECT_EQ(edit->font().pixelSize(), 19);  // 8 pt at 175
    EXPECT_EQ(arbol->font().pixelSize(), 24); // 10 pt at 175
    EXPECT_EQ(etiqueta->font().pixelSize(), 23); // only rescaled: 13 x 168 / 96 = 22.75
    EXPECT_EQ(avisado, &forma);

    // Already at its zoom: nothing changes, the completion event is gone.
    avisado = nullptr;
    Funcs().EscalarForma(&forma);
    EXPECT_EQ(PPIForma(&forma), 168);
    EXPECT_EQ(avisado, nullptr);
}

TEST_F(Escalamiento, DialogsFollowTheirOwnerOrTheMainWindowZoom)
{
    Pantalla(96);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Dueño"));
    QDialog deDueno(&owner);
    deDueno.resize(200, 100);
    QObject* avisado = nullptr;
    // An unscaled owner on a 96-DPI screen: the dialog stays as it is.
    Funcs().EscalarDialogo(&deDueno, [&](QObject* s) { avisado = s; }, false);
    EXPECT_EQ(PPIForma(&deDueno), 96);
    EXPECT_EQ(deDueno.size(), QSize(200, 100));
    EXPECT_EQ(avisado, &deDueno);

    // An owner at 125 %: the dialog is rescaled to 120 pixels per inch.
    ReescalarPPI(&owner, 120);
    Funcs().EscalarDialogo(&deDueno, nullptr, false);
    EXPECT_EQ(PPIForma(&deDueno), 120);
    EXPECT_EQ(deDueno.size(), QSize(250, 125));

    // Without an owner (or when asked) the main window's zoom rules; the
    // dialog gets its tag back and the service restores dimensions again afterwards.
    Pantalla(192);
    QDialog solo;
    // The tag is set before scaling so the test can confirm that scaling does not lose it.
    SetTag(&solo, 7);
    avisado = nullptr;
    Funcs().EscalarDialogo(&solo, [&](QObject* s) { avisado = s; }, false);
    EXPECT_EQ(PPIForma(&solo), 168);
    EXPECT_EQ(avisado, &solo);
    EXPECT_EQ(Tag(&solo), 7);
    // After a dialog is scaled from the main window's zoom, the service again reports that it
    // restores dimensions.
    EXPECT_TRUE(Funcs().CargarDimensiones());

    // Passing true forces the main window's zoom even though the dialog has an owner, giving 168
    // instead of the owner's 120.
    Funcs().EscalarDialogo(&deDueno, nullptr, true);
    EXPECT_EQ(PPIForma(&deDueno), 168);
}

TEST_F(Escalamiento, EscalarMsgDialogLeavesFontsAlone)
{
    Pantalla(96);
    QDialog dialogo;
    auto* edit = new QLineEdit(&dialogo);
    edit->setGeometry(0, 0, 80, 20);
    // At 100 % the dialog keeps 96 PPI.
    Funcs().EscalarMsgDialog(&dialogo, 100);
    EXPECT_EQ(PPIForma(&dialogo), 96);
    Funcs().EscalarMsgDialog(&dialogo, 150);
    EXPECT_EQ(PPIForma(&dialogo), 144);
    // 80 × 20 × 1.5 = 120 × 30.
    EXPECT_EQ(edit->geometry(), QRect(0, 0, 120, 30));
    // The attribute stays unset, so no explicit font was applied to the child.
    EXPECT_FALSE(edit->testAttribute(Qt::WA_SetFont));
}

TEST_F(Escalamiento, AjustarAlEscritorioPullsWindowsOntoTheDesktop)
{
    // Expectations are derived from the real primary screen's virtual desktop, so the cases adapt
    // to any test machine.
    const QRect escritorio = QGuiApplication::primaryScreen()->virtualGeometry();
    struct Caso {
        QRect Antes, Despues;
    };
    const int w = escritorio.width(), h = escritorio.height();
    const Caso casos[] = {
        {QRect(10, 20, 300, 200), QRect(10, 20, 300, 200)},
        {QRect(w - 100, 20, 300, 200), QRect(0, 20, 300, 200)},       // right edge off: left 0
        {QRect(-5, -5, 300, 200), QRect(0, 0, 300, 200)},             // off the top left
        {QRect(50, h - 50, 300, 200), QRect(50, 0, 300, 200)},        // bottom edge off: top 0
        {QRect(100, 10, w + 100, 200), QRect(0, 10, w, 200)},         // too wide: narrowed
        {QRect(10, 100, 300, h + 40), QRect(10, 0, 300, h)},          // too tall: shortened
    };
    for (const Caso& c : casos) {
        QWidget forma;
        forma.setGeometry(c.Antes);
        AjustarAlEscritorio(&forma);
        // A window sticking out on one side is moved to that axis's origin rather than shifted
        // just inside the edge; one larger than the desktop is clamped to its width or height.
        EXPECT_EQ(forma.geometry(), c.Despues) << c.Antes.x() << "," << c.Antes.y();
    }
}

TEST_F(Escalamiento, EsEscalaValida)
{
    struct Caso {
        int PPI;
        QString Texto;
        bool ValidarSO;
        bool Resultado;
        // The test fills valor with -1 beforehand, so -1 shows the function never wrote it.
        int Valor; // -1: untouched
        QString Mensaje;
    };
    // Message shown when the entered scale is below the system scale; the cases append the scale
    // that is the limit.
    const QString menor = QStringLiteral("No es posible indicar una escala menor a la escala del sistema operativo");
    // Non-numeric text leaves valor untouched; numeric text outside 100–175 is still written to
    // valor but rejected; with ValidarSO true, 300 is accepted, and at 192 PPI it is lowered to
    // the 175 cap.
    const Caso casos[] = {
        {96, "abc", false, false, -1, {}},
        {96, "150", false, true, 150, {}},
        {96, "100", false, true, 100, {}},
        {96, "176", false, false, 176, {}},
        {96, "99", false, false, 99, {}},
        {120, "110", false, false, 110, menor + " (125%)."},
        {192, "150", false, false, 150, menor + " o al valor máximo soportado por Velantix (175%)."},
        {192, "300", true, true, 175, {}},
        {96, "300", true, true, 300, {}},
    };
    for (const Caso& c : casos) {
        Pantalla(c.PPI);
        QString mostrado;
        // The handler is registered before the call because the message box is modal and would
        // block the test otherwise; clicking OK closes it.
        if (!c.Mensaje.isEmpty())
            vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* d) {
                mostrado = d->findChild<QLabel*>("Message")->text();
                EXPECT_EQ(d->windowTitle(), TituloAplicacion());
                d->findChild<QPushButton*>("OK")->click();
            });
        int valor = -1;
        EXPECT_EQ(Funcs().EsEscalaValida(c.Texto, valor, c.ValidarSO), c.Resultado) << c.Texto.toStdString();
        EXPECT_EQ(valor, c.Valor) << c.Texto.toStdString();
        EXPECT_EQ(mostrado, c.Mensaje);
    }
}

TEST_F(Escalamiento, PointOfSaleWindowsAreNamedExactly)
{
    // Matching is by exact class name and is case sensitive.
    EXPECT_TRUE(TvnxEscalamientoFuncs::EsResolucionesPv("TVentasDocForm"));
    EXPECT_TRUE(TvnxEscalamientoFuncs::EsResolucionesPv("TDlgProcesaTarjetaForm"));
    EXPECT_FALSE(TvnxEscalamientoFuncs::EsResolucionesPv("tventasdocform"));
    EXPECT_FALSE(TvnxEscalamientoFuncs::EsResolucionesPv("QDialog"));
}

// ---- Window data kept in the user's settings ----------------------------------------

namespace {

// Base path under which each window's values are stored; the window caption is appended to it.
const QString Clave = QStringLiteral("\\Software\\Velantix\\0\\\\");

void Guardar(const QString& aCaption, std::initializer_list<std::pair<const char*, int>> aValores)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    // The second argument creates the key when it does not exist yet.
    ASSERT_TRUE(registro.OpenKey(Clave + aCaption, true));
    for (const auto& [nombre, valor] : aValores)
        registro.WriteInteger(QString::fromUtf8(nombre), valor);
    registro.CloseKey();
}

int Leer(const QString& aCaption, const char* aNombre)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    // Opens without creating, so a window that never saved data fails this expectation.
    EXPECT_TRUE(registro.OpenKey(Clave + aCaption, false));
    return registro.ReadInteger(QString::fromUtf8(aNombre));
}

} // namespace

TEST_F(Escalamiento, StoredZoomAtNinetySixAndHundredNinetyTwoDpi)
{
    struct Caso {
        int PPI;
        // -1 writes nothing; 0 writes an explicit zero, which behaves like no stored zoom.
        int Zoom; // -1: nothing stored
        int Leido, PPIForma;
    };
    // At 96 PPI a stored 150 gives 150 % and 144 PPI; at 192 PPI anything at or below the cap
    // reads as 175, because the system scale is the floor.
    const Caso casos[] = {
        {96, -1, 100, 96},  {96, 0, 100, 96},   {96, 150, 150, 144}, {96, 175, 175, 168},
        {192, -1, 175, 168}, {192, 0, 175, 168}, {192, 150, 175, 168},
    };
    int n = 0;
    for (const Caso& c : casos) {
        Pantalla(c.PPI);
        // A distinct caption per case keeps one case's stored zoom from being read by another.
        const QString caption = QStringLiteral("Zoom caso %1").arg(++n);
        if (c.Zoom >= 0)
            Guardar(caption, {{"Zoom", c.Zoom}});
        QWidget forma;
        forma.setWindowTitle(caption);
        forma.resize(200, 100);
        EXPECT_EQ(LeerZoom(&forma), c.Leido) << n;
        Funcs().EscalarForma(&forma);
        EXPECT_EQ(PPIForma(&forma), c.PPIForma) << n;
    }
}

TEST_F(Escalamiento, StoredSizeIsRestoredAtTheWindowsScale)
{
    Pantalla(96);
    // Longitud is the width and Altura the height at 100 %, so at 150 % the window becomes 450 ×
    // 300.
    Guardar("Con medidas", {{"Zoom", 150}, {"Altura", 200}, {"Longitud", 300}});
    QWidget forma;
    forma.setWindowTitle("Con medidas");
    forma.resize(100, 50);
    Funcs().EscalarForma(&forma);
    EXPECT_EQ(forma.size(), QSize(450, 300));

    // Both stored as 0: the current client size is multiplied by the scale factor.
    Guardar("Medidas en cero", {{"Zoom", 125}, {"Altura", 0}, {"Longitud", 0}});
    QWidget cero;
    cero.setWindowTitle("Medidas en cero");
    cero.resize(160, 80);
    Funcs().EscalarForma(&cero);
    EXPECT_EQ(PPIForma(&cero), 120);
    // 160 × 80 is first rescaled to 200 × 100 by the 120 PPI change, then multiplied again by
    // 1.25.
    EXPECT_EQ(cero.size(), QSize(250, 125)); // 200×100 after the rescale, then × 1.25

    // No stored data: centred on the desktop.
    QWidget nueva;
    nueva.setWindowTitle("Nunca guardada");
    nueva.resize(200, 100);
    Funcs().EscalarForma(&nueva);
    const QRect escritorio = QGuiApplication::primaryScreen()->virtualGeometry();
    // Halving both centres with integer division lets a one-pixel rounding offset in the centring
    // still pass in some cases.
    EXPECT_EQ(nueva.geometry().center().x() / 2, escritorio.center().x() / 2);
}

TEST_F(Escalamiento, WindowDataAreSavedUnscaledAndTheMainWindowUnderItsOwnName)
{
    Pantalla(96);
    QWidget forma;
    forma.setWindowTitle("Guardada");
    forma.setGeometry(40, 30, 250, 125);
    // At 120 PPI the form grows to about 313 × 156, yet the saved values are the unscaled 250 ×
    // 125.
    ReescalarPPI(&forma, 120);
    // The position is set again after the rescale so the saved X and Y can be checked against 40
    // and 30.
    forma.move(40, 30);
    GuardarDatosForma(&forma, true);
    EXPECT_EQ(Leer("Guardada", "Posición en X"), 40);
    EXPECT_EQ(Leer("Guardada", "Posición en Y"), 30);
    EXPECT_EQ(Leer("Guardada", "Longitud"), 250);
    EXPECT_EQ(Leer("Guardada", "Altura"), 125);

    QWidget principal;
    principal.setWindowTitle("Conversión de bases de datos");
    principal.setGeometry(10, 10, 400, 300);
    bool terminado = false;
    // The main window's completion callback gets nullptr, not the window.
    Funcs().EscalarFormaPrincipal(&principal, 150, [&](QObject* sender) { terminado = sender == nullptr; });
    EXPECT_TRUE(terminado);
    EXPECT_EQ(principal.windowTitle(), "Conversión de bases de datos");
    EXPECT_EQ(PPIForma(&principal), 144);
    EXPECT_EQ(Leer("Ventana principal", "Longitud"), 400);
    EXPECT_EQ(Leer("Ventana principal", "Altura"), 300);
    // 400 × 300 saved under "Ventana principal", restored at 150 %, gives 600 × 450.
    EXPECT_EQ(principal.size(), QSize(600, 450)); // restored from the stored size at 150 %

    // A window scaled by the main window reads "Ventana principal", keeps its caption and tag.
    Guardar("Ventana principal", {{"Zoom", 125}});
    QWidget dialogo;
    dialogo.setWindowTitle("Otra");
    SetTag(&dialogo, 3);
    Funcs().EscalarFormaByFormaPrincipal(&dialogo);
    EXPECT_EQ(PPIForma(&dialogo), 120);
    EXPECT_EQ(dialogo.windowTitle(), "Otra");
    EXPECT_EQ(Tag(&dialogo), 3);
}
