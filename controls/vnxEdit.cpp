/*
 * Formats and parses numbers for the suite's line edit and keeps its numeric settings in range. A
 * numeric edit holds its value in TvnxTipoEdit. Focus in shows the value without group separators,
 * and each typed character passes through FiltrarCaracter. Focus out parses the text back with
 * LeerNumeroVnx, using zero when that fails, and shows it again with separators. Paste, cut and
 * undo, whether from keys or context menus, go through the ClipboardRules overrides so the
 * read-only and numeric rules apply.
 */
#include "vnxEdit.h"

#include "vnxColores.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

#include <charconv>
#include <cmath>

QString FormatearNumeroVnx(long double valor, char letra, int digitos, int decimales, int decimalesMin, bool separadorMiles)
{
    const QLocale locale;
    char buffer[128];
    // Only the magnitude is printed, rounded to decimales places, and the sign is added at the
    // end: -1234.5 with 2 decimals prints "1234.50".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(valor), std::chars_format::fixed, decimales);
    if (r.ec != std::errc())
        return QStringLiteral("Error");
    const QString texto = QString::fromLatin1(buffer, int(r.ptr - buffer));
    QString entero = texto.section(QLatin1Char('.'), 0, 0);
    QString fraccion = decimales > 0 ? texto.section(QLatin1Char('.'), 1, 1) : QString();
    // A zero integer part always passes, so 0.5 fits even when digitos equals decimales.
    if (entero.size() > digitos - decimales && entero != QLatin1String("0"))
        return QStringLiteral("Error");
    while (fraccion.size() > decimalesMin && fraccion.endsWith(QLatin1Char('0')))
        fraccion.chop(1);
    // No minus sign when every printed digit is zero: -0.001 with 2 decimals, both kept, shows
    // "0.00".
    const bool negativo = valor < 0 && (entero.count(QLatin1Char('0')) != entero.size() ||
                                        fraccion.count(QLatin1Char('0')) != fraccion.size());
    if (letra == 'J') {
        entero = entero.rightJustified(digitos, QLatin1Char('0'));
    } else if (separadorMiles) {
        // Separators go every three digits from the right, so -1234.5 with decimalesMin 0 ends as
        // "-1,234.5" in a locale grouping with commas.
        for (int i = entero.size() - 3; i > 0; i -= 3)
            entero.insert(i, locale.groupSeparator());
    }
    QString resultado = negativo ? QStringLiteral("-") : QString();
    resultado += entero;
    if (!fraccion.isEmpty())
        resultado += locale.decimalPoint() + fraccion;
    return resultado;
}

bool LeerNumeroVnx(const QString& texto, bool flotante, long double* valor)
{
    QString t = texto.trimmed();
    // Only the locale's decimal point becomes '.'; group separators stay and make parsing fail,
    // which is why they are hidden while the edit has focus.
    if (flotante)
        t.replace(QLocale().decimalPoint(), QStringLiteral("."));
    const QByteArray bytes = t.toLatin1();
    if (bytes.isEmpty() || t.size() != bytes.size())
        return false;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (flotante) {
        long double v = 0;
        // The fixed format takes a leading '-' but no '+' or exponent, and the whole text must be
        // consumed, so "12.5x" fails.
        const auto r = std::from_chars(first, last, v, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr != last)
            return false;
        *valor = v;
        return true;
    }
    long long v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    *valor = static_cast<long double>(v);
    return true;
}

void TvnxTipoEdit::setTeNumLongitud(int v)
{
    // Length plus scale never exceed 18: a length of 17 cuts a scale of 2 down to 1.
    FteNumLongitud = std::clamp(v, 1, 18);
    if (FteNumEscala > 18 - FteNumLongitud)
        FteNumEscala = 18 - FteNumLongitud;
}

void TvnxTipoEdit::setTeNumEscala(int v)
{
    // Scale is 0 to 8 and also bounded by the length: with length 15 it is at most 3.
    FteNumEscala = std::min(std::clamp(v, 0, 8), 18 - FteNumLongitud);
}

void TvnxTipoEdit::setTeNumEscalaMin(int v)
{
    // Kept between 0 and the scale at the time of the call.
    FteNumEscalaMin = v < 0 ? 0 : std::min(v, FteNumEscala);
}

void TvnxTipoEdit::setTeNumValue(long double v)
{
    // Without negatives the absolute value is stored, so -5 becomes 5, not 0; a pasted "-5" turns
    // into 5 on focus out.
    FteNumValue = (v < 0 && !FteAceptaNegativos) ? -v : v;
}

TvnxEdit::TvnxEdit(QWidget* parent) : QLineEdit(parent)
{
    AplicarColorVnx(this, true);
}

void TvnxEdit::setNoEditable(bool value)
{
    FNoEditable = value;
    setReadOnly(value);
    AplicarNoEditable(this, value);
}

QString TvnxEdit::SetTextFormat(long double numValue) const
{
    const int escala = FTipoEdit.teNumEscala();
    // 'J' zero-pads integers to length plus scale, e.g. 15 + 0 = 15 digits. Separators appear only
    // while unfocused, so the text being edited holds nothing LeerNumeroVnx rejects.
    const char letra = (escala == 0 && FTipoEdit.teIntJustCeros()) ? 'J' : 'N';
    return FormatearNumeroVnx(numValue, letra, FTipoEdit.teNumLongitud() + escala, escala, FTipoEdit.teNumEscalaMin(),
                              FTipoEdit.teNumComas() && !hasFocus());
}

void TvnxEdit::MostrarValor()
{
    setAlignment(FTipoEdit.teLeftAlignment() ? Qt::AlignLeft : Qt::AlignRight);
    const long double v = FTipoEdit.teNumValue();
    // Zero shows as empty text when tePresentaCero is off.
    setText(v == 0 && !FTipoEdit.tePresentaCero() ? QString() : SetTextFormat(v));
}

void TvnxEdit::LeerTexto(bool ceroSiFalla)
{
    long double v = 0;
    // A scale above 0 parses a float, otherwise an integer; empty text fails, so a cleared field
    // becomes 0 on focus out, while Loaded keeps the old value.
    if (LeerNumeroVnx(text(), FTipoEdit.teNumEscala() > 0, &v))
        FTipoEdit.setTeNumValue(v);
    else if (ceroSiFalla)
        FTipoEdit.setTeNumValue(0);
}

void TvnxEdit::SetValue(long double numValue)
{
    FTipoEdit.setTeNumValue(numValue);
    MostrarValor();
}

void TvnxEdit::Loaded()
{
    if (!EsNumerico()) {
        setAlignment(FTipoEdit.teLeftAlignment() ? Qt::AlignLeft : Qt::AlignRight);
        return;
    }
    LeerTexto(false);
    MostrarValor();
}

bool TvnxEdit::TodoSeleccionado() const
{
    return hasSelectedText() && selectedText() == text();
}

bool TvnxEdit::FiltrarCaracter(QChar& c) const
{
    // A typed character replaces the selection, so the selection's start is where it lands.
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (!EsNumerico()) {
        // Name fields capitalise an ASCII lowercase letter typed at position 0.
        if (FTipoEdit.teNombre() && c >= QLatin1Char('a') && c <= QLatin1Char('z') && caret == 0)
            c = c.toUpper();
        return true;
    }
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    // A minus needs negatives allowed and either the whole text selected, which it replaces, or no
    // minus yet with the caret at 0.
    if (c == QLatin1Char('-'))
        return FTipoEdit.teAceptaNegativos() &&
               (TodoSeleccionado() || (!text().contains(QLatin1Char('-')) && caret == 0));
    const QString separador = QLocale().decimalPoint();
    // The decimal point is allowed once and only with a scale; letters, group separators and
    // anything else are refused.
    if (FTipoEdit.teNumEscala() > 0 && QString(c) == separador)
        return TodoSeleccionado() || !text().contains(separador);
    return false;
}

void TvnxEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste))
        return Pegar();
    if (event->matches(QKeySequence::Cut))
        return Cortar();
    if (event->matches(QKeySequence::Undo))
        return Deshacer();
    const int key = event->key();
    // Ctrl+C/V/X/Z presses skip the character filter; the flag is recomputed on each press that
    // gets past the three shortcuts above.
    EsCtrlEdicion = (event->modifiers() & Qt::ControlModifier) &&
                    (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Z);
    const QString texto = event->text();
    // Only a single printable character is filtered; arrows, control keys and DEL pass unchanged.
    if (!EsCtrlEdicion && !isReadOnly() && texto.size() == 1 && texto[0] >= QLatin1Char(' ') &&
        texto[0] != QChar(0x7f)) {
        QChar c = texto[0];
        if (!FiltrarCaracter(c)) {
            QApplication::beep();
            return;
        }
        if (c != texto[0]) {
            // A changed character goes out as a new event with the same key and modifiers, so
            // QLineEdit inserts the capital.
            QKeyEvent cambiado(event->type(), key, event->modifiers(), QString(c));
            QLineEdit::keyPressEvent(&cambiado);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TvnxEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (EsNumerico())
        MostrarValor();
}

void TvnxEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (EsNumerico()) {
        // Unparsable or empty text becomes 0, and the value is shown with separators since focus
        // is gone.
        LeerTexto(true);
        MostrarValor();
    }
}

void TvnxEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        SeguirHabilitado(this, FEtiqueta);
}

void TvnxEdit::Deshacer()
{
    if (!isReadOnly())
        undo();
}

void TvnxEdit::Cortar()
{
    if (!isReadOnly())
        cut();
}

void TvnxEdit::Pegar()
{
    if (isReadOnly())
        return;
    const QString antes = text();
    const int caret = cursorPosition();
    paste();
    long double v = 0;
    // Only numeric edits are checked, and only when the paste changed the text; the key filters
    // never see pasted text.
    if (EsNumerico() && text() != antes && !LeerNumeroVnx(text(), FTipoEdit.teNumEscala() > 0, &v)) {
        // setText also empties the undo history, so the bad paste cannot come back.
        setText(antes);
        setCursorPosition(caret);
    }
}

