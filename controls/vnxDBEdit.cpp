/*
 * Binds a line edit to one field of a data source's current row. Source signals refresh the text
 * through _Reset, unless the user has typed something not yet written. Each typed key is checked
 * by FiltrarCaracter; PrepararCambio then puts the source into edit, and textEdited marks the text
 * modified. The text reaches the field only in EscribirCampo, when focus leaves, converted to the
 * field's type. Undo, cut and paste follow the same path: start the edit, then mark the text.
 */
#include "vnxDBEdit.h"

#include "vnxColores.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

TvnxDBEdit::TvnxDBEdit(QWidget* parent) : QLineEdit(parent)
{
    AplicarColorVnx(this, true);
    // textEdited comes only from user changes, not from setText, so a redisplay never marks the
    // text modified. Outside edit mode nothing is marked.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (Editando())
            FModificado = true;
    });
}

void TvnxDBEdit::setNoEditable(bool value)
{
    FNoEditable = value;
    setReadOnly(value);
    AplicarNoEditable(this, value);
}

void TvnxDBEdit::setDataSource(TvnxDataSource* dataSource)
{
    // All connections from the previous source to this edit are cut before the new ones are made.
    if (FDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &TvnxDataSource::currentRowChanged, this, &TvnxDBEdit::_Reset);
        connect(dataSource, &TvnxDataSource::rowsChanged, this, &TvnxDBEdit::_Reset);
        // Entering edit keeps what is being typed; a post or cancel shows the stored value.
        connect(dataSource, &TvnxDataSource::stateChanged, this, [this] {
            if (!Editando())
                _Reset();
        });
        // A value change is shown only when it is this field in the current row and nothing typed
        // is pending, so an edit under way is not overwritten.
        connect(dataSource, &TvnxDataSource::valueChanged, this, [this](int row, const QString& field) {
            if (!FModificado && FDataSource && row == FDataSource->currentRow() &&
                field.compare(FDataField, Qt::CaseInsensitive) == 0)
                _Reset();
        });
    }
    _Reset();
}

void TvnxDBEdit::setDataField(const QString& field)
{
    FDataField = field;
    _Reset();
}

bool TvnxDBEdit::Bounded() const
{
    // Bound only to an active source that has the field, with names compared without case.
    return FDataSource && FDataSource->active() && !FDataField.isEmpty() &&
           FDataSource->fieldNames().contains(FDataField, Qt::CaseInsensitive);
}

bool TvnxDBEdit::Editando() const
{
    return Bounded() && FDataSource->editing();
}

TvnxTipoCampo TvnxDBEdit::TipoCampo() const
{
    return Bounded() ? FDataSource->fieldType(FDataField) : TvnxTipoCampo::Texto;
}

void TvnxDBEdit::_Reset()
{
    // Cleared first so that the value just shown is not written back on leaving.
    FModificado = false;
    setText(Bounded() ? FDataSource->currentValue(FDataField).toString() : QString());
    setCursorPosition(0);
}

bool TvnxDBEdit::PrepararCambio()
{
    // An unbound edit takes any change. A bound edit starts the source's edit when it can; if the
    // source is still not editing, the change is refused and the stored value shown again.
    if (!Bounded())
        return true;
    if (!FDataSource->editing() && FDataSource->canModify())
        FDataSource->edit();
    if (FDataSource->editing())
        return true;
    _Reset();
    return false;
}

void TvnxDBEdit::MarcarModificado()
{
    if (Editando())
        FModificado = true;
}

void TvnxDBEdit::EscribirCampo()
{
    const TvnxTipoCampo tipo = TipoCampo();
    QVariant valor = text();
    long double numero = 0;
    // In a number field, blank text writes null. Text that LeerNumeroVnx reads writes a qlonglong
    // for integer fields and a double otherwise. Other fields get the text as it stands.
    if (EsCampoNumerico(tipo)) {
        if (text().trimmed().isEmpty())
            valor = QVariant();
        else if (LeerNumeroVnx(text(), EsCampoFlotante(tipo), &numero))
            valor = EsCampoEntero(tipo) ? QVariant(qlonglong(numero)) : QVariant(double(numero));
        else {
            // Not a number (a lone "-", say): the field keeps its value and shows it again.
            _Reset();
            return;
        }
    }
    // Cleared before the write, so a valueChanged caused by this write shows the stored value
    // again.
    FModificado = false;
    FDataSource->setFieldValue(FDataField, valor);
}

bool TvnxDBEdit::FiltrarCaracter(QChar& c) const
{
    const TvnxTipoCampo tipo = TipoCampo();
    const bool todo = hasSelectedText() && selectedText() == text();
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (EsCampoNumerico(tipo)) {
        const QString separador = QLocale().decimalPoint();
        // A minus is taken when negatives are allowed and it either replaces all the text or goes
        // at the start of text that has no minus. Example: with text 12, the caret at 0 takes it
        // and the caret at 2 refuses it.
        if (c == QLatin1Char('-'))
            return AceptaNegativos && (todo || (!text().contains(QLatin1Char('-')) && caret == 0));
        // The locale's decimal separator is taken in float fields only, and only once per text
        // unless it replaces all of it.
        if (EsCampoFlotante(tipo) && QString(c) == separador)
            return todo || !text().contains(separador);
        // Besides the sign and the separator, a number field takes digits only.
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    // With TipoNombre, a lower-case a to z typed at the start becomes a capital.
    if (TipoNombre && c >= QLatin1Char('a') && c <= QLatin1Char('z') && caret == 0)
        c = c.toUpper();
    return true;
}

void TvnxDBEdit::keyPressEvent(QKeyEvent* event)
{
    KeyShift = event->modifiers();
    // Clipboard shortcuts go through the overrides below, so their checks apply.
    if (event->matches(QKeySequence::Paste))
        return Pegar();
    if (event->matches(QKeySequence::Cut))
        return Cortar();
    if (event->matches(QKeySequence::Undo))
        return Deshacer();
    const QString texto = event->text();
    // A single printable character: neither a control character nor DEL.
    const bool caracter = texto.size() == 1 && texto[0] >= QLatin1Char(' ') && texto[0] != QChar(0x7f);
    const bool borrado = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    // Navigation and other keys go to the line edit untouched.
    if (!caracter && !borrado)
        return QLineEdit::keyPressEvent(event);
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    QChar c = caracter ? texto[0] : QChar();
    if (caracter && !FiltrarCaracter(c)) {
        QApplication::beep();
        return;
    }
    // The edit starts only after the character has passed its check, so a refused key never puts
    // the source into edit.
    if (!PrepararCambio())
        return;
    // A character turned into a capital is inserted through a copy of the event that carries the
    // new text.
    if (caracter && c != texto[0]) {
        QKeyEvent cambiado(event->type(), event->key(), event->modifiers(), QString(c));
        QLineEdit::keyPressEvent(&cambiado);
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void TvnxDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Typed text is written only when focus leaves while the source is editing.
    if (Editando() && FModificado)
        EscribirCampo();
}

void TvnxDBEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        SeguirHabilitado(this, FEtiqueta);
}

void TvnxDBEdit::Deshacer()
{
    // Undo and cut need a writable edit and the automatic edit; afterwards the text counts as
    // modified.
    if (FNoEditable || isReadOnly() || !PrepararCambio())
        return;
    undo();
    if (Editando())
        FModificado = true;
}

void TvnxDBEdit::Cortar()
{
    if (FNoEditable || isReadOnly() || !PrepararCambio())
        return;
    cut();
    if (Editando())
        FModificado = true;
}

void TvnxDBEdit::Pegar()
{
    if (FNoEditable || isReadOnly() || !PrepararCambio())
        return;
    // The paste is checked after the fact. In a number field, text that changed and no longer
    // reads as a number is put back, caret included. An unbound paste is kept without a check.
    const QString antes = text();
    const int caret = cursorPosition();
    paste();
    if (!Editando())
        return;
    const TvnxTipoCampo tipo = TipoCampo();
    long double v = 0;
    if (EsCampoNumerico(tipo) && text() != antes && !LeerNumeroVnx(text(), EsCampoFlotante(tipo), &v)) {
        setText(antes); // also empties the undo history
        setCursorPosition(caret);
    }
    FModificado = true;
}

