// The calculator: its arithmetic and display rules, the window worked by
// buttons and keys, the routine that runs it for a value, and the calculator
// edit writing the result back into a field of a real in-memory table.
#include "MemTable.h"
#include "vnxCalculadora.h"
#include "vnxCalculadoraForm.h"
#include "vnxDBEditCalc.h"
#include "vnxDialogos.h"
#include "vnxMemTableDataSource.h"
#include "vnxMenus.h"
#include "vnxCapturaPrueba.h"
#include "vnxTestApp.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The divide and multiply buttons are found by these Unicode signs, not by "/" and "*".
const QString Div = QString::fromUtf8("÷");
const QString Por = QString::fromUtf8("×");

// Presses buttons by their captions, in order, through the form's own Pulsar, with no key events
// involved.
void Pulsar(TCalculadoraForm& forma, const QStringList& botones)
{
    for (const QString& b : botones)
        forma.Pulsar(b);
}

// Turns a number into one button caption per character: "12.5" gives "1", "2", ".", "5".
QStringList Digitos(const QString& numero)
{
    QStringList botones;
    for (QChar c : numero)
        botones << QString(c);
    return botones;
}

// Presses a key on the calculator window as the keyboard would: down, then up.
void Tecla(QWidget* ventana, Qt::Key tecla, const QString& texto = QString())
{
    QTest::sendKeyEvent(QTest::Press, ventana, tecla, texto, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, ventana, tecla, texto, Qt::NoModifier);
}

// Each character is sent as a press and a release that carry the character as the event text.
void Teclas(QWidget* ventana, const QString& texto)
{
    for (QChar c : texto) {
        // A character's Unicode value is used as its key code; '*' is set to Key_Asterisk
        // explicitly.
        Qt::Key tecla = Qt::Key(c.unicode());
        if (c == QLatin1Char('*'))
            tecla = Qt::Key_Asterisk;
        Tecla(ventana, tecla, QString(c));
    }
}

} // namespace

// Each case builds a new form, so no state carries over between cases. Worked values: "ties to
// even" gives 2469135780.25 ÷ 2 = 1234567890.125, shown as ...90.12 because 2 is even, and
// ...90.375 becomes ...90.38. "A pending operation is done first" computes 5 + 3 = 8 when × is
// pressed, then 8 × 2 = 16. "+/- on a pending operand" turns the shown 5 into -5, so -5 + 3 = -2.
TEST(TCalculadoraForm, ButtonSequencesAndWhatTheDisplayShows)
{
    struct Caso {
        const char* nombre;
        QStringList botones;
        // The display text includes the thousands separators.
        QString pantalla;
        // The operation the calculator holds after the last button; opIgual after "=", opError
        // after a failed result.
        TEnumOp operacion;
    } casos[] = {
        {"5+3=8", {"5", "+", "3", "="}, "8", opIgual},
        {"division by zero", {"1", Div, "0", "="}, "Error", opError},
        {"error cleared by C", {"1", Div, "0", "=", "C"}, "0", opSinOperacion},
        {"error blocks digits", {"1", Div, "0", "=", "7", "+"}, "Error", opError},
        {"error cleared by CE", {"1", Div, "0", "=", "CE"}, "0", opSinOperacion},
        {"error cleared by Del", {"1", Div, "0", "=", "Del"}, "0", opSinOperacion},
        {"12 nines + 1", Digitos("999999999999") << "+" << "1" << "=", "Error", opError},
        {"negative beyond 12 digits", Digitos("999999999999") << "+/-" << "-" << "1" << "=", "Error", opError},
        {"12 nines + 0", Digitos("999999999999") << "+" << "0" << "=", "999,999,999,999", opIgual},
        {"2÷3 keeps 12 characters", {"2", Div, "3", "="}, "0.66666666667", opIgual},
        {"13th digit ignored", Digitos("1234567890123"), "123,456,789,012", opSinOperacion},
        {"ties to even, down", Digitos("2469135780.25") << Div << "2" << "=", "1,234,567,890.12", opIgual},
        {"ties to even, up", Digitos("2469135780.75") << Div << "2" << "=", "1,234,567,890.38", opIgual},
        {"a pending operation is done first", {"5", "+", "3", Por, "2", "="}, "16", opIgual},
        {"operator marks itself pending", {"5", "+", "3", Por}, "8", opMult},
        {"grouping with decimals", Digitos("1234567.5"), "1,234,567.5", opSinOperacion},
        {"second point ignored", {"1", ".", ".", "5"}, "1.5", opSinOperacion},
        {"point starts 0.", {".", "5"}, "0.5", opSinOperacion},
        {"Del removes the last character", {"1", "2", "3", "Del"}, "12", opSinOperacion},
        {"Del down to nothing shows 0", {"7", "Del"}, "0", opSinOperacion},
        {"leading zero replaced", {"0", "0", "7"}, "7", opSinOperacion},
        {"+/- on a pending operand", {"5", "+", "+/-", "3", "="}, "-2", opIgual},
        {"digit after a result starts anew", {"5", "+", "3", "=", "4"}, "4", opSinOperacion},
        {"= without a new number does nothing", {"5", "+", "="}, "5", opSuma},
        {"CE keeps the pending operation", {"5", "+", "9", "CE", "3", "="}, "8", opIgual},
        {"negative results keep their sign", {"3", "-", "1", "0", "="}, "-7", opIgual},
    };
    for (const Caso& c : casos) {
        TCalculadoraForm forma;
        Pulsar(forma, c.botones);
        EXPECT_EQ(forma.TextoPantalla(), c.pantalla) << c.nombre;
        EXPECT_EQ(forma.Calculadora().Operacion, c.operacion) << c.nombre;
        // No sequence of buttons closes the window by itself, so result() stays 0.
        EXPECT_EQ(forma.result(), 0) << c.nombre << ": the window stays open";
    }
}

TEST(TvnxCalculadora, ArithmeticRoundingAndTexts)
{
    TvnxCalculadora calc;
    // 0.1 × 3 in plain doubles is 0.30000000000000004; rounding to 12 characters yields exactly
    // 0.3, which is why this check uses EXPECT_EQ and not EXPECT_DOUBLE_EQ.
    calc.Operacion = opMult;
    calc.NumOperacion = 0.1;
    EXPECT_EQ(calc.GetResultado(3), 0.3) << "rounded to 12 characters, no binary noise";
    calc.NumOperacion = 123456.789;
    calc.Operacion = opSuma;
    // 123456.789 + 0.0000001 = 123456.7890001 needs more than 12 characters, so the extra part is
    // rounded off.
    EXPECT_DOUBLE_EQ(calc.GetResultado(0.0000001), 123456.789) << "beyond 12 characters is rounded away";

    // The minus sign counts as one of the 12 characters.
    EXPECT_EQ(RedondearCalculadora(-0.123456789012, 12), -0.12345678901);
    EXPECT_EQ(RedondearCalculadora(-1234567890.25, 12), -1234567890.2);
    // 12345678901.5 is a tie at the last allowed digit; 1 is odd, so the result moves to the even
    // 12345678902.
    EXPECT_EQ(RedondearCalculadora(-12345678901.5, 12), -12345678902);
    EXPECT_EQ(TextoCalculadora(2.0 / 3.0, 12), "0.66666666667");
    EXPECT_EQ(TextoCalculadora(-8, 12), "-8");
    // A tiny negative value rounds to zero and is shown as "0", without a sign.
    EXPECT_EQ(TextoCalculadora(-0.0000000000001, 12), "0");

    EXPECT_EQ(AgruparCalculadora("-123456.25"), "-123,456.25");
    EXPECT_EQ(AgruparCalculadora("-123"), "-123");
    // Grouping applies only to the digits before the exponent mark.
    EXPECT_EQ(AgruparCalculadora("1234E5"), "1,234E5");
    // Only digits are counted: "-12.5" gives 3, with the sign and the point left out.
    EXPECT_EQ(DigitosCalculadora("-12.5"), 3);
}

// ValidaNumero rewrites a value that has binary noise (8.100000000000001 becomes 8.1) and refuses
// 13 integer digits whatever the sign, while 12 nines still pass.
TEST(TCalculadoraForm, ValidaNumeroNormalisesOrRefuses)
{
    TCalculadoraForm forma;
    forma.setStrNum("8.100000000000001");
    EXPECT_TRUE(forma.ValidaNumero());
    EXPECT_EQ(forma.StrNum(), "8.1");
    forma.setStrNum("999999999999");
    EXPECT_TRUE(forma.ValidaNumero());
    forma.setStrNum("1000000000000");
    EXPECT_FALSE(forma.ValidaNumero());
    forma.setStrNum("-1000000000000");
    EXPECT_FALSE(forma.ValidaNumero());
}

// The window must be shown for key events, paint colours and the context menu to be checked; the
// owner is shown first so the calculator opens over it.
TEST(TCalculadoraForm, WindowButtonsColoursKeysAndCopy)
{
    QWidget owner;
    owner.show();
    TCalculadoraForm forma(&owner);
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));
    EXPECT_EQ(forma.windowTitle(), "Calculadora");
    EXPECT_EQ(forma.size(), QSize(199, 294));
    EXPECT_EQ(forma.TextoPantalla(), "0");
    const QStringList filas{"CE", "C", "Del", Div, "7", "8", "9", Por, "4", "5", "6", "-",
                            "1", "2", "3", "+", "+/-", "0", ".", "="};
    for (int i = 0; i < filas.size(); ++i) {
        TvnxBotonCalculadora* boton = forma.Boton(filas[i]);
        ASSERT_NE(boton, nullptr) << filas[i].toStdString();
        // Twenty buttons in four columns of 50 pixels, starting below a 44-pixel display: index 5
        // ("8") sits at (50, 94).
        EXPECT_EQ(boton->pos(), QPoint((i % 4) * 50, 44 + (i / 4) * 50)) << filas[i].toStdString();
        EXPECT_EQ(boton->height(), 50);
        EXPECT_EQ(boton->Color(), QColor(235, 235, 235));
    }

    // A key paints its button pressed until it is released.
    QTest::sendKeyEvent(QTest::Press, &forma, Qt::Key_7, "7", Qt::NoModifier);
    EXPECT_NE(forma.Boton("7")->Color(), QColor(235, 235, 235));
    QTest::sendKeyEvent(QTest::Release, &forma, Qt::Key_7, "7", Qt::NoModifier);
    EXPECT_EQ(forma.Boton("7")->Color(), QColor(235, 235, 235));
    // The keyboard continues the 7 typed above, so the display shows 7234567.5 with grouping.
    Teclas(&forma, "234567");
    Tecla(&forma, Qt::Key_Period, ".");
    Teclas(&forma, "5");
    EXPECT_EQ(forma.TextoPantalla(), "7,234,567.5");
    // The pending operation keeps the highlight colour.
    Teclas(&forma, "*");
    // Pressing * marks × as the pending operation, while + stays unmarked.
    EXPECT_TRUE(forma.Boton(Por)->Marcado());
    EXPECT_EQ(forma.Boton(Por)->Color(), forma.palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_FALSE(forma.Boton("+")->Marcado());
    vnxtest::Capturar(&forma, "calculadora.png");
    // F9 changes the sign, like the +/- button.
    Tecla(&forma, Qt::Key_F9);
    EXPECT_EQ(forma.TextoPantalla(), "-7,234,567.5");
    Tecla(&forma, Qt::Key_Delete);
    EXPECT_EQ(forma.TextoPantalla(), "0") << "Delete is CE";
    Teclas(&forma, "12");
    // Backspace removes the last character, like Del, so "12" becomes "1".
    Tecla(&forma, Qt::Key_Backspace);
    EXPECT_EQ(forma.TextoPantalla(), "1");

    // "&Copiar" puts the displayed text, separators included, on the clipboard.
    Teclas(&forma, "234");
    // The display's context menu has exactly one action, "&Copiar".
    ASSERT_EQ(forma.MenuPantalla()->actions().size(), 1);
    EXPECT_EQ(forma.MenuPantalla()->actions()[0]->text(), "&Copiar");
    forma.MenuPantalla()->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "1,234");

    // Escape hides the window and rejects the dialog.
    Tecla(&forma, Qt::Key_Escape);
    EXPECT_FALSE(forma.isVisible());
    EXPECT_EQ(forma.result(), QDialog::Rejected);
}

// Each step registers a callback for the next modal window, then calls EjecutarCalculadora, which
// holds the window open until the callback accepts or rejects it.
TEST(EjecutarCalculadora, AcceptedResultPresetOperatorAndRefusal)
{
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    // 5 + 3 = shows 8; "=" again (Enter, acted on its release) accepts it.
    double valor = 5;
    QString visto;
    vnxtest::AlMostrarModal<TCalculadoraForm>([&](TCalculadoraForm* f) {
        Teclas(f, "+3");
        Tecla(f, Qt::Key_Return);
        visto = f->TextoPantalla();
        // The first Return shows the result; the second accepts it.
        Tecla(f, Qt::Key_Return);
    });
    // An empty QChar presets no operation, so the typed "+3" works on the 5 passed in.
    EXPECT_EQ(EjecutarCalculadora(&owner, QChar(), valor), QDialog::Accepted);
    EXPECT_EQ(visto, "8");
    EXPECT_EQ(valor, 8);

    // An operator character presets the operation on the value.
    valor = 10;
    vnxtest::AlMostrarModal<TCalculadoraForm>([&](TCalculadoraForm* f) {
        EXPECT_TRUE(f->Boton(Div)->Marcado());
        Teclas(f, "4");
        Tecla(f, Qt::Key_Return);
        Tecla(f, Qt::Key_Return);
    });
    // '/' presets division on 10, so typing 4 gives 10 ÷ 4 = 2.5; the ÷ button is already marked
    // when the window appears.
    EXPECT_EQ(EjecutarCalculadora(&owner, '/', valor), QDialog::Accepted);
    EXPECT_EQ(valor, 2.5);

    // Escape leaves the value alone.
    vnxtest::AlMostrarModal<TCalculadoraForm>([&](TCalculadoraForm* f) {
        Teclas(f, "99");
        Tecla(f, Qt::Key_Escape);
    });
    // A rejected calculator leaves the caller's value at 2.5.
    EXPECT_EQ(EjecutarCalculadora(&owner, QChar(), valor), QDialog::Rejected);
    EXPECT_EQ(valor, 2.5);

    // Thirteen digits are refused with the error box; nothing else is shown.
    valor = 1234567890123;
    QString mensaje;
    vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* m) {
        mensaje = m->findChild<QLabel*>("Message")->text();
        m->reject();
    });
    // A 13-digit value is refused before any calculator is shown: only the message box appears,
    // the call returns 0 and the value is untouched.
    EXPECT_EQ(EjecutarCalculadora(&owner, '+', valor), 0);
    EXPECT_EQ(mensaje, TextoCalculadoraExcedida());
    EXPECT_EQ(mensaje, QString::fromUtf8("La calculadora no permite una cantidad mayor a 12 dígitos.\r\n"
                                         "Modifique la cantidad para continuar."));
    EXPECT_EQ(valor, 1234567890123);
}

namespace {

// A form with a calculator edit over a float field of an in-memory table,
// and a second control to leave it for.
struct FormaImporte {
    // The table is declared before the data source built on it, and the form last, so the form and
    // its edit are destroyed first, then the source, then the table.
    TvnxMemTable tabla;
    TvnxMemTableDataSource fuente{&tabla};
    QWidget forma;
    TvnxDBEditCalc* edit;
    QLineEdit* otro;

    // Builds one posted row holding the given amount, binds the edit to IMPORTE, shows the form
    // and gives the edit the focus once the window is active.
    explicit FormaImporte(double importe)
    {
        tabla.AddFieldDef("IMPORTE", ftFloat);
        tabla.Open();
        tabla.Append();
        tabla.FieldByName("IMPORTE")->SetValue(importe);
        tabla.Post();
        edit = new TvnxDBEditCalc(&forma);
        edit->setGeometry(10, 10, 150, 24);
        edit->setDataSource(&fuente);
        edit->setDataField("IMPORTE");
        otro = new QLineEdit(&forma);
        otro->setGeometry(10, 40, 150, 24);
        forma.resize(200, 80);
        forma.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&forma));
        edit->setFocus();
    }
    // Reads the stored field, not the edit's text, so it shows whether the edit has written its
    // value yet.
    double Importe() const { return tabla.FieldByName("IMPORTE")->Value().toDouble(); }
};

} // namespace

// The button container is aligned with the right edge and full height of the edit's content area,
// the text margin leaves room for it, and this still holds after a resize.
TEST(TvnxDBEditCalc, ButtonGlyphAndPlace)
{
    FormaImporte f(5);
    QWidget* contenedor = f.edit->ButtonContainer();
    EXPECT_TRUE(contenedor->isVisible());
    EXPECT_EQ(contenedor->geometry().right(), f.edit->contentsRect().right());
    EXPECT_EQ(contenedor->height(), f.edit->contentsRect().height());
    EXPECT_GE(f.edit->Button()->width(), 15);
    EXPECT_FALSE(f.edit->Button()->icon().isNull()) << "the CalcBtn glyph of the main collection";
    EXPECT_EQ(f.edit->textMargins().right(), contenedor->width()) << "the text ends before the button";
    f.edit->resize(220, 30);
    EXPECT_EQ(contenedor->geometry().right(), f.edit->contentsRect().right());
}

// Each case starts from 5: button ×3 gives 15, Alt+Down −1 gives 4, F4 ÷2 gives 2.5, and a + or −
// typed after the value presets that operation, so 7 gives 12 or −2.
TEST(TvnxDBEditCalc, OpensOnButtonAltDownF4AndOperatorsAndWritesTheField)
{
    // The C locale makes the edit's text and QString::number use the same decimal point.
    QLocale::setDefault(QLocale::c());
    struct Caso {
        const char* nombre;
        std::function<void(TvnxDBEditCalc*)> abrir;
        QString teclas; // typed in the calculator, then "=" twice
        double esperado;
    } casos[] = {
        {"button", [](TvnxDBEditCalc* e) { QTest::mouseClick(e->Button(), Qt::LeftButton); }, "*3", 15},
        {"Alt+Down", [](TvnxDBEditCalc* e) { QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier); }, "-1", 4},
        {"F4", [](TvnxDBEditCalc* e) { QTest::keyClick(e, Qt::Key_F4); }, "/2", 2.5},
        {"+ typed after the value", [](TvnxDBEditCalc* e) { e->end(false); QTest::keyClick(e, '+'); }, "7", 12},
        {"- typed after the value", [](TvnxDBEditCalc* e) { e->end(false); QTest::keyClick(e, '-'); }, "7", -2},
    };
    for (const Caso& c : casos) {
        FormaImporte f(5);
        // The callback is registered before opening, because opening shows the calculator modally.
        vnxtest::AlMostrarModal<TCalculadoraForm>([&](TCalculadoraForm* calc) {
            Teclas(calc, c.teclas);
            Tecla(calc, Qt::Key_Return);
            Tecla(calc, Qt::Key_Return);
        });
        c.abrir(f.edit);
        EXPECT_EQ(f.edit->text(), QString::number(c.esperado)) << c.nombre;
        // After the calculator closes, the new text is left fully selected.
        EXPECT_EQ(f.edit->selectedText(), f.edit->text()) << c.nombre;
        // The calculator's result stays in the edit only; the dataset is in Edit state and the
        // field still holds 5.
        EXPECT_EQ(f.Importe(), 5) << c.nombre << ": written when the edit is left";
        EXPECT_EQ(f.fuente.state(), TvnxEstadoDataset::Edit) << c.nombre;
        // The offscreen platform gives the window its activation back only when asked.
        f.forma.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.forma));
        EXPECT_TRUE(f.edit->hasFocus()) << c.nombre;
        // Leaving the edit for the other control is what writes the result into the field.
        f.otro->setFocus();
        EXPECT_EQ(f.Importe(), c.esperado) << c.nombre;
    }
}

TEST(TvnxDBEditCalc, MinusAtTheStartIsASignAndA13DigitValueIsRefused)
{
    QLocale::setDefault(QLocale::c());
    {
        FormaImporte f(5);
        f.edit->selectAll();
        QTest::keyClick(f.edit, '-');
        // With the whole text selected, a leading '-' is taken as a sign and replaces the text; it
        // does not open the calculator.
        EXPECT_EQ(f.edit->text(), "-") << "the whole text selected: the sign replaces it";
        QTest::keyClick(f.edit, '-');
        EXPECT_EQ(f.edit->text(), "-") << "a lone minus opens nothing (and takes no second sign)";
        QTest::keyClick(f.edit, '+');
        EXPECT_EQ(f.edit->text(), "-");
    }
    // A 13-digit amount: F4 shows the error message, which is rejected, and both the text and the
    // stored field stay as they were.
    FormaImporte f(1234567890123);
    const QString antes = f.edit->text();
    vnxtest::AlMostrarModal<TMessageForm>([](TMessageForm* m) { m->reject(); });
    QTest::keyClick(f.edit, Qt::Key_F4);
    EXPECT_EQ(f.edit->text(), antes);
    f.otro->setFocus();
    EXPECT_EQ(f.Importe(), 1234567890123);
}

// The edit's context menu from variant A has a Calc action that opens this calculator and writes 6
// + 1 = 7 back into the edit.
TEST(TvnxDBEditCalc, TheEditMenusCalculatorOpensOurCalculator)
{
    QLocale::setDefault(QLocale::c());
    FormaImporte f(6);
    AsignarMenusContextuales(&f.forma, TvnxVarianteMenu::A);
    auto* menu = qobject_cast<TvnxEditPopupMenu*>(PopupMenuDe(f.edit));
    ASSERT_NE(menu, nullptr);
    // The menu is popped up over the edit and closed before Calc is called; the result is expected
    // in that edit.
    menu->PopupPara(f.edit, f.edit->mapToGlobal(QPoint(2, 2)));
    menu->close();
    vnxtest::AlMostrarModal<TCalculadoraForm>([](TCalculadoraForm* calc) {
        Teclas(calc, "+1");
        Tecla(calc, Qt::Key_Return);
        Tecla(calc, Qt::Key_Return);
    });
    menu->Calc();
    EXPECT_EQ(f.edit->text(), "7");
}
