/*
 * Tests the message dialogs: their captions, icons, buttons and results, and how they are laid
 * out, wrapped and scaled from the owner's pixels per inch. CrearDialogoMensaje builds a dialog
 * that is inspected without being shown. DialogoMensaje, PreguntarSiNo and the warning hook show
 * it modally, so Mostrar arms a handler first. That handler records the shown dialog's geometry,
 * button names, focus, font size and parent, then presses a key to close it. The fixture pins 96
 * pixels per inch for every test, and FuenteDeMensajes swaps the application's message-box font
 * for one test only.
 */
#include "vnxTestApp.h"

#include "IndicacionOcupado.h"
#include "WarningHook.h"
#include "vnxDialogos.h"
#include "vnxEscalamiento.h"
#include "vnxGanchosGUI.h"
#include "vnxImagen.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

class Dialogos : public ::testing::Test {
protected:
    // All pixel expectations assume 96 pixels per inch. TearDown sets 0 again, so later tests see
    // the value they started with.
    void SetUp() override { TvnxEscalamientoFuncs::FijarPixelesPorPulgada(96); }
    void TearDown() override { TvnxEscalamientoFuncs::FijarPixelesPorPulgada(0); }
};

QList<QPushButton*> BotonesDe(const QWidget* aDialogo)
{
    // Only direct children are taken, in child order, which the button tests read as index order.
    return aDialogo->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// The message font for one test: the dialogs measure with the application's
// font for message boxes; the previous one comes back at the end.
struct FuenteDeMensajes {
    // The previous font is captured in the member initialiser, before setFont replaces it, so the
    // destructor can restore it.
    FuenteDeMensajes(const QString& aFamilia, int aPixeles) : Anterior(QApplication::font("QMessageBox"))
    {
        Fuente = QFont(aFamilia);
        Fuente.setPixelSize(aPixeles);
        QApplication::setFont(Fuente, "QMessageBox");
    }
    ~FuenteDeMensajes() { QApplication::setFont(Anterior, "QMessageBox"); }
    QFont Anterior;
    QFont Fuente;
};

QLabel* EtiquetaDe(const QWidget* aDialogo)
{
    return aDialogo->findChild<QLabel*>("Message");
}

// Presses a key where the user's keystroke would go: the focused control.
void Teclear(QWidget* aDialogo, Qt::Key aTecla)
{
    // Falls back to the dialog itself when nothing in it has focus.
    QWidget* destino = aDialogo->focusWidget() != nullptr ? aDialogo->focusWidget() : aDialogo;
    QTest::keyClick(destino, aTecla);
}

// Shows a dialog through DialogoMensaje, inspects it while shown and presses a key.
struct Mostrado {
    // Stays −1 until the call that shows the dialog returns.
    int Resultado = -1;
    QString Caption, Enfocado, Texto;
    QRect Cliente, Etiqueta, Imagen;
    QList<QRect> Botones;
    QStringList Nombres;
    int AlturaFuente = 0, PPI = 0;
    QWidget* Padre = nullptr;
};

// The handler must be armed before aMostrar, because the dialog's exec blocks until a key closes
// it. The key is pressed last, after every reading is taken.
Mostrado Mostrar(const std::function<int()>& aMostrar, Qt::Key aTecla)
{
    Mostrado m;
    vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* d) {
        m.Caption = d->windowTitle();
        m.Cliente = d->rect();
        m.Etiqueta = EtiquetaDe(d)->geometry();
        m.Texto = EtiquetaDe(d)->text();
        // pixelSize is −1 for a font given in points, so the expected 11 also shows that the
        // label's font is set in pixels.
        m.AlturaFuente = EtiquetaDe(d)->font().pixelSize();
        if (auto* imagen = d->findChild<TvnxImagen*>("Image"))
            m.Imagen = imagen->geometry();
        for (QPushButton* b : BotonesDe(d)) {
            m.Botones << b->geometry();
            m.Nombres << b->objectName();
        }
        m.Enfocado = d->focusWidget() != nullptr ? d->focusWidget()->objectName() : QString();
        m.PPI = PPIForma(d);
        m.Padre = d->parentWidget();
        Teclear(d, aTecla);
    });
    m.Resultado = aMostrar();
    return m;
}

int MostrarError(QObject* aOwner, const QString& aMsg)
{
    // Passing mbOK as both the default and the cancel button makes Return and Escape each answer
    // mrOk.
    return DialogoMensaje(aOwner, aMsg, TMsgDlgType::mtError, TituloAplicacion(), Botones({mbOK}), mbOK, mbOK, 0);
}

} // namespace

TEST_F(Dialogos, ErrorBoxHasTheTitleTheErrorImageAndOneCentredButton)
{
    QWidget owner;
    for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
        const Mostrado m = Mostrar([&] { return MostrarError(&owner, "No se pudo guardar el archivo."); }, tecla);
        EXPECT_EQ(m.Resultado, mrOk) << "key " << tecla;
        EXPECT_EQ(m.Caption, "Quillmast pruebas");
        ASSERT_EQ(m.Nombres, QStringList{"OK"});
        EXPECT_EQ(m.Enfocado, "OK");
        EXPECT_FALSE(m.Imagen.isEmpty());
        // Centred: as much room on the left of the button as on its right (within a pixel).
        EXPECT_LE(std::abs(m.Botones[0].left() - (m.Cliente.width() - m.Botones[0].right() - 1)), 1);
        // The button row starts 8 pixels below whichever is lower, the label or the icon.
        EXPECT_EQ(m.Botones[0].top(), std::max(m.Etiqueta.bottom(), m.Imagen.bottom()) + 1 + 8);
        EXPECT_EQ(m.Cliente.height(), m.Botones[0].bottom() + 1 + 8);
        EXPECT_EQ(m.Cliente.width(), 8 + m.Etiqueta.right() + 1);
        EXPECT_EQ(m.AlturaFuente, 11); // 8 points at 100 %
    }

    std::unique_ptr<TMessageForm> d(CrearDialogoMensaje(&owner, "x", TMsgDlgType::mtError, {}, Botones({mbOK}), mbOK, mbOK));
    auto* imagen = d->findChild<TvnxImagen*>("Image");
    ASSERT_NE(imagen, nullptr);
    EXPECT_TRUE(imagen->TienePicture()); // our own MSG_ERROR picture, fitted into the icon
    EXPECT_FALSE(imagen->AutoSize());
    EXPECT_TRUE(imagen->Stretch());
    EXPECT_TRUE(imagen->Proportional());
    EXPECT_EQ(imagen->size(), QSize(32, 32));
    // The default button carries Tag 999, as All does in the all-buttons test.
    EXPECT_EQ(Tag(BotonesDe(d.get())[0]), 999);
}

TEST_F(Dialogos, PreguntarSiNoDefaultAndEscape)
{
    QWidget owner;
    struct Caso {
        bool DefaultNo;
        Qt::Key Tecla;
        int Resultado;
        QString Enfocado;
    };
    // Escape always answers No. Return answers whichever button is the default, and focus starts
    // on that default.
    const Caso casos[] = {
        {true, Qt::Key_Escape, mrNo, "No"},
        {true, Qt::Key_Return, mrNo, "No"},
        {false, Qt::Key_Return, mrYes, "Yes"},
        {false, Qt::Key_Escape, mrNo, "Yes"},
    };
    for (const Caso& c : casos) {
        const Mostrado m = Mostrar([&] { return PreguntarSiNo(&owner, "¿Desea continuar?", c.DefaultNo); }, c.Tecla);
        EXPECT_EQ(m.Resultado, c.Resultado) << c.DefaultNo << " " << c.Tecla;
        EXPECT_EQ(m.Enfocado, c.Enfocado);
        EXPECT_EQ(m.Nombres, (QStringList{"Yes", "No"}));
        EXPECT_EQ(m.Caption, TituloAplicacion());
    }
}

// 80 copies of "palabra " give 640 characters, far wider than half the screen. The label wraps to
// at most half the screen but is less than one word narrower than that, and it spans at least
// three lines.
TEST_F(Dialogos, ALongMessageWrapsAtHalfTheScreen)
{
    QWidget owner;
    QString largo;
    for (int i = 0; i < 80; ++i)
        largo += QStringLiteral("palabra ");
    const int mitad = QGuiApplication::primaryScreen()->geometry().width() / 2;

    std::unique_ptr<TMessageForm> d(CrearDialogoMensaje(&owner, largo, TMsgDlgType::mtWarning, {}, Botones({mbOK}), mbOK, mbOK));
    const QFontMetrics fm(d->font());
    EXPECT_LE(EtiquetaDe(d.get())->width(), mitad);
    EXPECT_GT(EtiquetaDe(d.get())->width(), mitad - fm.horizontalAdvance("palabra "));
    EXPECT_GE(EtiquetaDe(d.get())->height(), 3 * fm.height());

    const Mostrado m = Mostrar([&] { return MostrarError(&owner, largo); }, Qt::Key_Return);
    EXPECT_LE(m.Etiqueta.width(), mitad);
    EXPECT_GE(m.Etiqueta.height(), 3 * QFontMetrics(QFont()).height() / 2);
}

// At 120 pixels per inch, MulDiv(8, 120, 96) = 10 is the gap between the buttons, and MulDiv(16,
// 120, 96) = 20 is added to the row's width. The first button's offset of 8 is not scaled.
TEST_F(Dialogos, AOneWordMessageIsAsWideAsTheButtonsPlusSixteen)
{
    QWidget owner;
    for (int ppi : {96, 120}) {
        ReescalarPPI(&owner, ppi);
        const Mostrado m = Mostrar([&] { return PreguntarSiNo(&owner, "¿Sí?", false); }, Qt::Key_Return);
        ASSERT_EQ(m.Botones.size(), 2);
        const int ocho = vnx::MulDiv(8, ppi, 96);
        const int fila = m.Botones[0].width() + ocho + m.Botones[1].width();
        EXPECT_EQ(m.Botones[0].left(), 8) << ppi; // 8 pixels, not scaled
        EXPECT_EQ(m.Botones[1].left(), 8 + m.Botones[0].width() + ocho);
        EXPECT_EQ(m.Cliente.width(), fila + vnx::MulDiv(16, ppi, 96));
        EXPECT_EQ(m.PPI, ppi);
    }
}

// The owner of a nested control is found by walking up to its window, and the dialog takes that
// window's pixels per inch.
TEST_F(Dialogos, TheDialogFollowsItsOwnersScale)
{
    QWidget owner;
    auto* hijo = new QWidget(&owner);
    Mostrado m = Mostrar([&] { return MostrarError(hijo, "Cien"); }, Qt::Key_Return);
    EXPECT_EQ(m.PPI, 96);
    EXPECT_EQ(m.Padre, &owner); // the walk finds the window of a nested control
    EXPECT_EQ(m.AlturaFuente, 11);

    ReescalarPPI(&owner, 120);
    m = Mostrar([&] { return MostrarError(hijo, "Ciento veinticinco"); }, Qt::Key_Return);
    EXPECT_EQ(m.PPI, 120);
    EXPECT_EQ(m.AlturaFuente, 14); // 8 points at 125 %
    // The 32-pixel icon scales to 32 × 120 / 96 = 40.
    EXPECT_EQ(m.Imagen.size(), QSize(40, 40));
}

TEST_F(Dialogos, OwnerWalk)
{
    // Owned directly by the application: nothing is shown, 0.
    QObject* deLaAplicacion = new QObject(QCoreApplication::instance());
    // An owner whose parent is the application shows nothing and returns 0, so no modal widget
    // exists afterwards.
    EXPECT_EQ(PreguntarSiNo(deLaAplicacion, "¿Nadie lo ve?", false), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    delete deLaAplicacion;

    // No owner, or a chain without a window: shown, owned by nobody, at the main window's zoom.
    TvnxEscalamientoFuncs::FijarPixelesPorPulgada(192);
    Mostrado m = Mostrar([&] { return MostrarError(nullptr, "Sin dueño"); }, Qt::Key_Return);
    EXPECT_EQ(m.Resultado, mrOk);
    EXPECT_EQ(m.Padre, nullptr);
    EXPECT_EQ(m.PPI, 168);
    QObject suelto;
    m = Mostrar([&] { return MostrarError(&suelto, "Sin ventana"); }, Qt::Key_Return);
    EXPECT_EQ(m.Resultado, mrOk);
    EXPECT_EQ(m.Padre, nullptr);
}

TEST_F(Dialogos, TypesGiveCaptionsAndIcons)
{
    // A message font whose average letter is 12 pixels wide and 24 high (a
    // monospaced font at 20 pixels): horizontal margin MulDiv(8, 12, 4) = 24,
    // horizontal spacing MulDiv(10, 12, 4) = 30, vertical margin
    // MulDiv(8, 24, 8) = 24 at 96 pixels per inch; the icon is 32 wide.
    const FuenteDeMensajes fuente(QStringLiteral("DejaVu Sans Mono"), 20);
    const QFontMetrics medidas(fuente.Fuente);
    // The average letter width is the advance of the 52 letters divided by 52. If this is not 12,
    // the font was replaced by another and every margin below would be off.
    ASSERT_EQ(medidas.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52, 12)
        << "the test's font is missing (package fonts-dejavu-core)";
    ASSERT_EQ(medidas.height(), 24);
    struct Caso {
        TMsgDlgType Tipo;
        QString Caption;
        bool Imagen;
        int Izquierda; // of the message: margin, plus icon and spacing when there is an icon
    };
    const Caso casos[] = {
        {TMsgDlgType::mtWarning, "Advertencia", true, 86},     {TMsgDlgType::mtError, "Error", true, 86},
        {TMsgDlgType::mtInformation, "Información", true, 86}, {TMsgDlgType::mtConfirmation, "Confirmación", true, 86},
        {TMsgDlgType::mtCustom, "Quillmast pruebas", false, 24},
    };
    for (const Caso& c : casos) {
        std::unique_ptr<TMessageForm> d(CrearDialogoMensaje(nullptr, "Texto", c.Tipo, {}, Botones({mbOK}), mbOK, mbOK));
        EXPECT_EQ(d->windowTitle(), c.Caption);
        EXPECT_EQ(d->findChild<TvnxImagen*>("Image") != nullptr, c.Imagen) << c.Caption.toStdString();
        EXPECT_EQ(d->HorizontalMargin, 24);
        EXPECT_EQ(d->VerticalMargin, 24);
        EXPECT_EQ(EtiquetaDe(d.get())->x(), c.Izquierda) << c.Caption.toStdString();
        EXPECT_EQ(EtiquetaDe(d.get())->y(), 24);
    }
    std::unique_ptr<TMessageForm> d(CrearDialogoMensaje(nullptr, "Texto", TMsgDlgType::mtError, "Propio", Botones({mbOK}), mbOK, mbOK));
    EXPECT_EQ(d->windowTitle(), "Propio");
}

TEST_F(Dialogos, ButtonsComeInIndexOrderWithTheirCaptionsAndResults)
{
    struct Caso {
        QString Caption, Nombre;
        int Resultado;
    };
    const Caso casos[] = {
        {"&Sí", "Yes", 6},      {"&No", "No", 7},           {"Aceptar", "OK", 1},         {"Abortar", "Abort", 3},
        {"&Reintentar", "Retry", 4}, {"Ignorar", "Ignore", 5}, {"Cancelar", "Cancel", 2},   {"Todo", "All", 12},
        {"N&o a Todo", "NoToAll", 13}, {"Sí a todo", "YesToAll", 14}, {"Ayuda", "Help", 0},
    };
    // 0x07FF sets the eleven low bits, one for each button in the table.
    const TMsgDlgButtons todos = 0x07FF;
    // mbAll is passed as the default and mbCancel as the cancel button, which the checks on
    // isDefault and on reject confirm.
    std::unique_ptr<TMessageForm> d(CrearDialogoMensaje(nullptr, "Todos", TMsgDlgType::mtConfirmation, {}, todos, mbAll, mbCancel));
    const QList<QPushButton*> botones = BotonesDe(d.get());
    ASSERT_EQ(botones.size(), std::size(casos));
    for (int i = 0; i < botones.size(); ++i) {
        EXPECT_EQ(botones[i]->text(), casos[i].Caption);
        EXPECT_EQ(botones[i]->objectName(), casos[i].Nombre);
        EXPECT_EQ(Tag(botones[i]), casos[i].Nombre == "All" ? 999 : 0);
        EXPECT_EQ(botones[i]->isDefault(), casos[i].Nombre == "All");
        if (i > 0) {
            EXPECT_EQ(botones[i]->y(), botones[0]->y());
            EXPECT_GT(botones[i]->x(), botones[i - 1]->x());
        }
        d->setResult(-1);
        botones[i]->click();
        // Help does not close the dialog, so its result stays at the −1 set just before the click.
        EXPECT_EQ(d->result(), casos[i].Resultado == 0 ? -1 : casos[i].Resultado) << casos[i].Nombre.toStdString();
    }
    // Every button is at least as wide as the widest caption.
    for (QPushButton* b : botones)
        EXPECT_GE(b->width(), b->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, "&Reintentar").width() + 8);

    // Closing the window answers like the cancel button.
    d->setResult(-1);
    d->reject();
    EXPECT_EQ(d->result(), mrCancel);

    bool ayuda = false;
    d->HelpContext = 42;
    // Help emits AyudaSolicitada with the dialog's HelpContext instead of closing it.
    QObject::connect(d.get(), &TMessageForm::AyudaSolicitada, [&](int contexto, const QString&) { ayuda = contexto == 42; });
    d->findChild<QPushButton*>("Help")->click();
    EXPECT_TRUE(ayuda);
}

TEST_F(Dialogos, AGivenPositionIsKept)
{
    const Mostrado m = Mostrar(
        [&] {
            return DialogoMensajePos(nullptr, "Aquí", TMsgDlgType::mtInformation, {}, Botones({mbOK}), mbOK, mbOK, 0, 30, 40,
                                     {});
        },
        Qt::Key_Return);
    EXPECT_EQ(m.Resultado, mrOk);
    // A second handler checks the position while the dialog is actually shown, then closes it with
    // done.
    vnxtest::AlMostrarModal<TMessageForm>([](TMessageForm* d) {
        EXPECT_EQ(d->pos(), QPoint(30, 40));
        d->done(mrOk);
    });
    DialogoMensajePos(nullptr, "Aquí", TMsgDlgType::mtInformation, {}, Botones({mbOK}), mbOK, mbOK, 0, 30, 40, {});
}

TEST_F(Dialogos, TheCoresWarningsAppearInTheWarningBox)
{
    // After the hooks are installed, the core's showWarning opens a message dialog with no parent
    // and the application's title.
    InstalarGanchosGUI();
    const Mostrado m = Mostrar(
        [] {
            qm::showWarning("El nombre de la conexión no es válido.");
            return 0;
        },
        Qt::Key_Return);
    EXPECT_EQ(m.Texto, "El nombre de la conexión no es válido.");
    EXPECT_EQ(m.Caption, TituloAplicacion());
    EXPECT_EQ(m.Nombres, QStringList{"OK"});
    EXPECT_EQ(m.Padre, nullptr);
    // The handler is cleared so later tests' warnings open no dialog.
    qm::setWarningHandler({});
}

TEST_F(Dialogos, TheSessionsWaitShowsTheWaitCursorAndADialogTheArrow)
{
    InstalarGanchosGUI();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Qt::CursorShape duranteDialogo = Qt::BlankCursor;
    {
        // A busy scope sets the wait cursor. A nested scope ending does not remove it, and while a
        // message dialog is open the arrow is shown.
        AmbitoOcupado espera;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            AmbitoOcupado anidada;
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* d) {
            duranteDialogo = QGuiApplication::overrideCursor()->shape();
            d->done(mrOk);
        });
        MensajeError(nullptr, "Falla durante la espera");
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(duranteDialogo, Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Clears whatever busy indicator was installed for this test.
    IndicacionOcupado::Instalar(nullptr);
}
