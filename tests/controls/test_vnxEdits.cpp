// Key rules, number format, clipboard rules, colours and the caption label of
// the suite's edits and combo box.
#include "vnxButton.h"
#include "vnxDBComboBox.h"
#include "vnxDBEdit.h"
#include "vnxEdit.h"
#include "vnxMemDataSource.h"
#include "vnxTestApp.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A keystroke case: the starting text, the caret position, the key, and the text expected
// afterwards.
struct Tecleo {
    QString inicial;
    int caret;          // -1: the whole text selected
    char tecla;
    QString esperado;
};

void Preparar(QLineEdit& edit, const Tecleo& t)
{
    edit.setText(t.inicial);
    // Selecting everything makes the typed key replace the whole text, which is the case that lets
    // a second separator or minus in.
    if (t.caret < 0)
        edit.selectAll();
    else
        edit.setCursorPosition(t.caret);
}

// The Active Base colour is what the tests compare: the palette's Base when enabled, Button when
// disabled or not editable.
QColor Fondo(const QWidget& w)
{
    return w.palette().color(QPalette::Active, QPalette::Base);
}

} // namespace

TEST(TvnxTipoEdit, SettersKeepLengthScaleAndMinimumInRange)
{
    TvnxTipoEdit t;
    EXPECT_EQ(t.teNumLongitud(), 15);
    EXPECT_EQ(t.teNumEscala(), 2);
    EXPECT_EQ(t.teNumEscalaMin(), 2);

    // Length is clamped to 1..18 and scale to 0..8, and length plus scale never passes 18.
    // Examples: 30 → 18 leaves scale 0, and 14 with scale 6 keeps scale 4. The minimum scale stays
    // within 0..scale, so 5 becomes 3.
    t.setTeNumLongitud(0);
    EXPECT_EQ(t.teNumLongitud(), 1);
    t.setTeNumEscala(12);
    EXPECT_EQ(t.teNumEscala(), 8);
    t.setTeNumLongitud(30);
    EXPECT_EQ(t.teNumLongitud(), 18);
    EXPECT_EQ(t.teNumEscala(), 0) << "longitud + escala stays within 18 digits";
    t.setTeNumLongitud(14);
    t.setTeNumEscala(6);
    EXPECT_EQ(t.teNumEscala(), 4);
    t.setTeNumEscala(-3);
    EXPECT_EQ(t.teNumEscala(), 0);
    t.setTeNumEscala(3);
    t.setTeNumEscalaMin(-1);
    EXPECT_EQ(t.teNumEscalaMin(), 0);
    t.setTeNumEscalaMin(5);
    EXPECT_EQ(t.teNumEscalaMin(), 3);

    t.setTeNumValue(-7.5);
    // Without teAceptaNegativos, a negative value is stored as its absolute value.
    EXPECT_EQ(t.teNumValue(), 7.5L) << "negatives are not accepted by default";
    t.setTeAceptaNegativos(true);
    t.setTeNumValue(-7.5);
    EXPECT_EQ(t.teNumValue(), -7.5L);
}

TEST(FormatearNumeroVnx, FormatsByLetterDigitsDecimalsAndSeparators)
{
    // The C locale fixes "," as the thousands separator and "." as the decimal separator for every
    // case.
    QLocale::setDefault(QLocale::c());
    struct Caso {
        long double valor;
        char letra;
        int digitos, decimales, minimo;
        bool miles;
        const char* esperado;
    } casos[] = {
        {1234567.891L, 'N', 17, 2, 2, true, "1,234,567.89"},
        {1234567.891L, 'N', 17, 2, 2, false, "1234567.89"},
        {12.5L, 'N', 17, 4, 2, false, "12.50"},
        {12.125L, 'N', 17, 4, 0, false, "12.125"},
        {12.0L, 'N', 17, 4, 0, false, "12"},
        {-3.5L, 'N', 17, 2, 2, true, "-3.50"},
        {-0.001L, 'N', 17, 2, 2, false, "0.00"},
        {42, 'J', 6, 0, 0, true, "000042"},
        {999.0L, 'N', 3, 0, 0, true, "999"},
        {1000.0L, 'N', 3, 0, 0, true, "Error"},
        {1000.0L, 'N', 5, 2, 2, false, "Error"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FormatearNumeroVnx(c.valor, c.letra, c.digitos, c.decimales, c.minimo, c.miles), QString(c.esperado))
            << double(c.valor) << " " << c.letra;
}

TEST(TvnxEdit, NumericKeyRules)
{
    QLocale::setDefault(QLocale::c());
    TvnxEdit edit;
    edit.TipoEdit().setTeTipo(teNumerico);
    edit.TipoEdit().setTeAceptaNegativos(true);
    // Letters and 'E' are refused. The separator goes in once and the minus only at the start and
    // once, unless the whole text is selected.
    const Tecleo casos[] = {
        {"", 0, '5', "5"},
        {"12", 2, 'a', "12"},
        {"12", 2, 'E', "12"},
        {"12", 2, '.', "12."},
        {"1.2", 3, '.', "1.2"},       // a second separator
        {"1.2", -1, '.', "."},        // unless the whole text is replaced
        {"12", 0, '-', "-12"},
        {"12", 1, '-', "12"},         // a minus only at the start
        {"-12", 0, '-', "-12"},       // and only once
        {"-12", -1, '-', "-"},
    };
    for (const Tecleo& t : casos) {
        Preparar(edit, t);
        QTest::keyClick(&edit, t.tecla);
        EXPECT_EQ(edit.text(), t.esperado) << t.inicial.toStdString() << " + " << t.tecla;
    }

    edit.TipoEdit().setTeAceptaNegativos(false);
    Preparar(edit, {"12", 0, '-', ""});
    QTest::keyClick(&edit, '-');
    EXPECT_EQ(edit.text(), "12") << "no minus sign without teAceptaNegativos";

    // With scale 0 the field is an integer, so the decimal separator is refused.
    edit.TipoEdit().setTeNumEscala(0);
    Preparar(edit, {"12", 2, '.', ""});
    QTest::keyClick(&edit, '.');
    EXPECT_EQ(edit.text(), "12") << "an integer edit takes no decimal separator";
}

TEST(TvnxEdit, NameEditCapitalisesOnlyTheFirstLetter)
{
    TvnxEdit edit;
    edit.TipoEdit().setTeNombre(true);
    // Only a letter typed at the start is capitalised.
    QTest::keyClicks(&edit, "juan");
    EXPECT_EQ(edit.text(), "Juan");
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, 'x');
    EXPECT_EQ(edit.text(), "Juxan") << "a letter in the middle keeps its case";

    TvnxEdit sinNombre;
    QTest::keyClicks(&sinNombre, "juan");
    EXPECT_EQ(sinNombre.text(), "juan");
}

TEST(TvnxEdit, NumericPasteThatIsNotANumberIsUndone)
{
    QLocale::setDefault(QLocale::c());
    TvnxEdit edit;
    edit.TipoEdit().setTeTipo(teNumerico);
    edit.setText("12");
    edit.setCursorPosition(2);

    QApplication::clipboard()->setText("abc");
    // A paste that is not a number is reverted and leaves nothing to undo.
    edit.Pegar();
    EXPECT_EQ(edit.text(), "12");
    EXPECT_FALSE(edit.isUndoAvailable()) << "the bad paste leaves nothing to undo";

    QApplication::clipboard()->setText("3.5");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "123.5") << "Ctrl+V goes through the same rule";

    edit.TipoEdit().setTeNumEscala(0);
    edit.setText("12");
    edit.setCursorPosition(2);
    edit.Pegar();
    EXPECT_EQ(edit.text(), "12") << "an integer edit refuses a float";

    edit.setNoEditable(true);
    QApplication::clipboard()->setText("9");
    edit.Pegar();
    EXPECT_EQ(edit.text(), "12") << "no paste while read-only";
}

TEST(TvnxEdit, ValueIsFormattedWhenShownAndParsedWhenLeft)
{
    QLocale::setDefault(QLocale::c());
    TvnxEdit edit;
    edit.TipoEdit().setTeTipo(teNumerico);
    // By default a value is shown with thousands separators and 2 decimals. ValueInt gives 1234
    // for 1234.5.
    edit.SetValue(1234.5L);
    EXPECT_EQ(edit.text(), "1,234.50");
    EXPECT_EQ(edit.ValueInt(), 1234);

    edit.TipoEdit().setTePresentaCero(false);
    edit.SetValue(0);
    EXPECT_EQ(edit.text(), "");

    edit.setText("77.25");
    // Loaded reads the typed text back into Value without changing the text.
    edit.Loaded();
    EXPECT_EQ(edit.Value(), 77.25L);
    EXPECT_EQ(edit.text(), "77.25");

    edit.TipoEdit().setTeNumEscala(0);
    // With teIntJustCeros and length 5, 42 is zero-padded to 00042.
    edit.TipoEdit().setTeIntJustCeros(true);
    edit.TipoEdit().setTeNumLongitud(5);
    edit.SetValue(42);
    EXPECT_EQ(edit.text(), "00042");
}

TEST(TvnxDBEdit, MinusSignInAnIntegerField)
{
    MemDataSource datos({"CANTIDAD"}, {TvnxTipoCampo::Integer}, {{-5}});
    TvnxDBEdit edit;
    edit.setDataSource(&datos);
    edit.setDataField("CANTIDAD");
    ASSERT_EQ(edit.text(), "-5");

    edit.setCursorPosition(1);
    QTest::keyClick(&edit, '-');
    EXPECT_EQ(edit.text(), "-5") << "the text already has a minus sign";

    // None of these characters is accepted in an integer field.
    for (char c : {'+', 'e', 'E', 'x', '.'}) {
        edit.setCursorPosition(2);
        QTest::keyClick(&edit, c);
        EXPECT_EQ(edit.text(), "-5") << c;
    }

    edit.selectAll();
    QTest::keyClick(&edit, '-');
    EXPECT_EQ(edit.text(), "-") << "a minus replacing the whole text is accepted";
    // The first accepted keystroke puts the bound data set into Edit.
    EXPECT_EQ(datos.state(), TvnxEstadoDataset::Edit) << "typing puts the row into edit";

    edit.AceptaNegativos = false;
    edit.setText("5");
    edit.selectAll();
    QTest::keyClick(&edit, '-');
    EXPECT_EQ(edit.text(), "5");
}

TEST(TvnxDBEdit, DecimalSeparatorOnceInAFloatField)
{
    QLocale::setDefault(QLocale::c());
    MemDataSource datos({"PRECIO"}, {TvnxTipoCampo::Float}, {{1.5}});
    TvnxDBEdit edit;
    edit.setDataSource(&datos);
    edit.setDataField("PRECIO");
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, '.');
    EXPECT_EQ(edit.text(), "1.5");
    edit.selectAll();
    QTest::keyClick(&edit, '.');
    EXPECT_EQ(edit.text(), ".");
}

TEST(TvnxDBEdit, NameFieldCapitalAndTextWrittenOnExit)
{
    MemDataSource datos({"NOMBRE"}, {TvnxTipoCampo::Texto}, {{QString()}});
    QWidget forma;
    // Focus only moves inside an active window, so the form is shown and waited on before typing.
    auto* edit = new TvnxDBEdit(&forma);
    auto* otro = new QLineEdit(&forma);
    edit->TipoNombre = true;
    edit->setDataSource(&datos);
    edit->setDataField("NOMBRE");
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&forma));
    edit->setFocus();

    QTest::keyClicks(edit, "juan");
    EXPECT_EQ(edit->text(), "Juan");
    EXPECT_EQ(datos.value(0, "NOMBRE").toString(), "") << "written only when the edit is left";
    otro->setFocus();
    // Leaving the edit writes its text into the field.
    EXPECT_EQ(datos.value(0, "NOMBRE").toString(), "Juan");
}

TEST(TvnxDBEdit, TypingIntoARowThatCannotBeEditedIsThrownAway)
{
    MemDataSource datos({"NOMBRE"}, {TvnxTipoCampo::Texto}, {{QString("Ana")}});
    // The row cannot be edited: the keystrokes are dropped, the caret goes to 0, and nothing is
    // written.
    datos.Modificable = false;
    TvnxDBEdit edit;
    edit.setDataSource(&datos);
    edit.setDataField("NOMBRE");
    edit.setCursorPosition(3);
    QTest::keyClicks(&edit, "xy");
    EXPECT_EQ(edit.text(), "Ana");
    EXPECT_EQ(edit.cursorPosition(), 0);
    EXPECT_EQ(datos.Escrituras, 0);
}

TEST(TvnxDBEdit, PasteRules)
{
    MemDataSource datos({"CANTIDAD"}, {TvnxTipoCampo::Integer}, {{12}});
    TvnxDBEdit edit;
    edit.setDataSource(&datos);
    edit.setDataField("CANTIDAD");
    edit.setCursorPosition(2);
    QApplication::clipboard()->setText("1.5");
    edit.Pegar();
    EXPECT_EQ(edit.text(), "12") << "an integer field refuses a float paste";
    EXPECT_FALSE(edit.isUndoAvailable());
    // A refused paste still leaves the edit in editing state.
    EXPECT_TRUE(edit.Editando());

    QApplication::clipboard()->setText("3");
    edit.setCursorPosition(2);
    edit.Pegar();
    EXPECT_EQ(edit.text(), "123");

    edit.setNoEditable(true);
    edit.Pegar();
    EXPECT_EQ(edit.text(), "123") << "nothing while NoEditable";
}

TEST(TvnxDBEdit, ReadOnlyRejectsCharactersAndBackspace)
{
    TvnxDBEdit edit;
    edit.setText("abc");
    edit.setReadOnly(true);
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, 'd');
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "abc");
}

TEST(ControlesVnx, EnabledStateColoursAndCaptionLabel)
{
    QLabel etiqueta;
    TvnxEdit edit;
    TvnxDBEdit dbEdit;
    TvnxDBComboBox combo;
    const QColor ventana = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const QColor boton = QApplication::palette().color(QPalette::Active, QPalette::Button);
    ASSERT_NE(ventana, boton);

    // The same checks run for each control. Disabled: Button background and a disabled label. Not
    // editable: Button background, no focus, and the NoEditable property set. Enabling again
    // restores Base and focus.
    const auto revisar = [&](QWidget& control, auto&& fijarEtiqueta, auto&& fijarNoEditable) {
        fijarEtiqueta(&etiqueta);
        control.setEnabled(false);
        EXPECT_EQ(Fondo(control), boton) << control.metaObject()->className();
        EXPECT_FALSE(etiqueta.isEnabled());
        control.setEnabled(true);
        EXPECT_EQ(Fondo(control), ventana);
        EXPECT_TRUE(etiqueta.isEnabled());
        fijarNoEditable(true);
        EXPECT_EQ(Fondo(control), boton);
        EXPECT_EQ(control.focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(control.property("NoEditable").toBool());
        fijarNoEditable(false);
        EXPECT_EQ(Fondo(control), ventana);
        EXPECT_NE(control.focusPolicy(), Qt::NoFocus);
    };
    revisar(edit, [&](QLabel* l) { edit.setEtiqueta(l); }, [&](bool v) { edit.setNoEditable(v); });
    EXPECT_FALSE(edit.isReadOnly());
    revisar(dbEdit, [&](QLabel* l) { dbEdit.setEtiqueta(l); }, [&](bool v) { dbEdit.setNoEditable(v); });
    revisar(combo, [&](QLabel* l) { combo.setEtiqueta(l); }, [&](bool v) { combo.setNoEditable(v); });

    {
        QLabel temporal;
        // The label is destroyed at the end of the block, and the edit drops its pointer to it.
        edit.setEtiqueta(&temporal);
    }
    EXPECT_EQ(edit.Etiqueta(), nullptr) << "a freed label is forgotten";
    // Disabling afterwards must not reach the destroyed label.
    edit.setEnabled(false);
}

TEST(TvnxDBComboBox, HomeEndAndPageKeysJumpToTheEnds)
{
    TvnxDBComboBox combo;
    combo.addItems({"Local", "Remota", "Otra"});
    combo.setCurrentIndex(1);
    const struct {
        Qt::Key tecla;
        int esperado;
    } casos[] = {{Qt::Key_End, 2}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 0}};
    for (const auto& c : casos) {
        QTest::keyClick(&combo, c.tecla);
        EXPECT_EQ(combo.currentIndex(), c.esperado) << c.tecla;
    }

    combo.setCurrentIndex(1);
    // While read-only, the combo ignores these keys, and the current item does not change.
    combo.setReadOnly(true);
    QTest::keyClick(&combo, Qt::Key_End);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 1) << "a read-only combo swallows its keys";
}

TEST(TvnxDBComboBox, WithoutHomeEndKeysThePlainComboHandlesThem)
{
    TvnxDBComboBox combo;
    // With UseHomeEndKeys off, an editable combo passes End to its line edit, which moves the
    // caret and leaves the item as it was.
    combo.UseHomeEndKeys = false;
    combo.setEditable(true);
    combo.addItems({"servidor1", "servidor2"});
    combo.setCurrentIndex(1);
    combo.lineEdit()->setCursorPosition(0);
    QTest::keyClick(&combo, Qt::Key_End);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.lineEdit()->cursorPosition(), combo.lineEdit()->text().size()) << "End moved the caret instead";
}

TEST(TvnxDBComboBox, ReadOnlyListDoesNotOpenAndF4Toggles)
{
    QWidget forma;
    auto* combo = new TvnxDBComboBox(&forma);
    combo->addItems({"TCP/IP", "NetBeui", "SPX"});
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));

    combo->setReadOnly(true);
    // A read-only combo does not open its list.
    combo->showPopup();
    EXPECT_FALSE(combo->view()->isVisible());

    combo->setReadOnly(false);
    QTest::keyClick(combo, Qt::Key_F4);
    EXPECT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Down);
    // Moving in the open list changes the current index at once, before the list is closed.
    EXPECT_EQ(combo->currentIndex(), 1) << "the highlighted item is taken at once";
    QTest::keyClick(combo, Qt::Key_F4);
    EXPECT_FALSE(combo->view()->isVisible());
}

TEST(TvnxDBComboBox, ChoiceIsWrittenIntoTheBoundField)
{
    MemDataSource datos({"PROTOCOLO"}, {TvnxTipoCampo::Texto}, {{QString("NetBeui")}});
    TvnxDBComboBox combo;
    combo.addItems({"TCP/IP", "NetBeui", "SPX"});
    combo.setDataSource(&datos);
    combo.setDataField("PROTOCOLO");
    EXPECT_EQ(combo.currentIndex(), 1);
    // Choosing an item writes its text into the bound field and puts the data set into Edit.
    QTest::keyClick(&combo, Qt::Key_End);
    EXPECT_EQ(datos.value(0, "PROTOCOLO").toString(), "SPX");
    EXPECT_EQ(datos.state(), TvnxEstadoDataset::Edit);
}

TEST(TvnxButton, DefaultsOfButtonAndLabel)
{
    TvnxButton boton;
    // A new button is 75 × 22. The button and the label turn both popup properties on, while the
    // edit has only PopupMenuStd.
    EXPECT_EQ(boton.size(), QSize(75, 22));
    TvnxLabel etiqueta;
    for (QObject* o : {static_cast<QObject*>(&boton), static_cast<QObject*>(&etiqueta)}) {
        EXPECT_TRUE(o->property("PopupMenuStd").toBool());
        EXPECT_TRUE(o->property("PopupMenuCtx").toBool());
        EXPECT_EQ(o->property("HelpContext").toInt(), 0);
    }
    TvnxEdit edit;
    EXPECT_TRUE(edit.property("PopupMenuStd").toBool());
    EXPECT_FALSE(edit.property("PopupMenuCtx").toBool());
}
