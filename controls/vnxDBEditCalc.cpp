/*
 * Places a calculator button inside the right edge of the data edit. The button, Alt+Down, F4 or
 * an operator typed after a value opens the calculator on the edit's number. The edit's automatic
 * edit starts before the calculator runs. An accepted result goes into the text in the locale's
 * format and is marked modified, so it is written when focus leaves. Acomodar lays out the button
 * on construction, on resize, and when its width or visibility changes.
 */
#include "vnxDBEditCalc.h"

#include "vnxCalculadora.h"
#include "vnxCalculadoraForm.h"
#include "vnxEscalamiento.h"
#include "vnxImgLst.h"

#include <QKeyEvent>
#include <QLocale>
#include <QStyle>

namespace {

int AnchoBarra(const QWidget* w)
{
    // The style's scroll bar width serves as the default button width.
    return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
}

} // namespace

TvnxDBEditCalc::TvnxDBEditCalc(QWidget* parent)
    : TvnxDBEdit(parent), FContenedor(new QWidget(this)), FBoton(new QToolButton(FContenedor)),
      FImagenes(new TvnxImgLst16(this))
{
    FContenedor->setObjectName(QStringLiteral("ContenedorBoton"));
    FContenedor->setCursor(Qt::ArrowCursor);
    // Example: a 16-pixel scroll bar gives a container 20 pixels wide; any bar narrower than 13
    // still gives 17.
    FContenedor->resize(std::max(AnchoBarra(this) + 4, 17), 17);
    FBoton->setObjectName(QStringLiteral("CalcBtn"));
    FBoton->setFocusPolicy(Qt::NoFocus);
    FBoton->setAutoRaise(true);
    FBoton->setIcon(FImagenes->GetIcon(IndiceGlifo));
    connect(FBoton, &QToolButton::clicked, this, &TvnxDBEditCalc::BtnClick);
    Acomodar();
}

void TvnxDBEditCalc::setButtonWidth(int aAncho)
{
    FButtonWidth = aAncho;
    Acomodar();
}

void TvnxDBEditCalc::setShowButton(bool aValor)
{
    FShowButton = aValor;
    Acomodar();
}

void TvnxDBEditCalc::Acomodar()
{
    FContenedor->setVisible(FShowButton);
    const int ancho = FContenedor->width();
    // Kept at the right edge, full client height; the text ends before it.
    const QRect cliente = contentsRect();
    FContenedor->setGeometry(cliente.right() + 1 - ancho, cliente.top(), ancho, cliente.height());
    // Example: with ButtonWidth 0 and a 16-pixel scroll bar, the button is 16 pixels wide, set
    // against the container's right side.
    const int boton = FButtonWidth > 0 ? FButtonWidth : std::max(AnchoBarra(this), 15);
    FBoton->setGeometry(ancho - boton, 0, boton, FContenedor->height());
    // The icon is 2 pixels smaller than the button's shorter side, and never below 8.
    const int lado = std::min(boton, FContenedor->height()) - 2;
    FBoton->setIconSize(QSize(std::max(lado, 8), std::max(lado, 8)));
    // The text stops before the container only while the button shows.
    setTextMargins(0, 0, FShowButton ? ancho : 0, 0);
}

void TvnxDBEditCalc::resizeEvent(QResizeEvent* event)
{
    TvnxDBEdit::resizeEvent(event);
    Acomodar();
}

void TvnxDBEditCalc::BtnClick()
{
    AbrirCalculadora(QChar());
}

void TvnxDBEditCalc::AbrirCalculadora(QChar aOperador)
{
    long double leido = 0;
    // Text that is not a number opens the calculator on 0.
    double valor = LeerNumeroVnx(text(), true, &leido) ? double(leido) : 0.0;
    setFocus();
    // A row that cannot be edited leaves the calculator shut.
    if (!PrepararCambio())
        return;
    // A refused or cancelled calculator leaves the edit as it was.
    if (EjecutarCalculadora(window(), aOperador, valor) != QDialog::Accepted)
        return;
    // The result is formatted by TextoCalculadora with 12, and its point becomes the locale's
    // decimal separator.
    setText(TextoCalculadora(valor, 12).replace(QLatin1Char('.'), QLocale().decimalPoint()));
    MarcarModificado();
    setFocus(); // back from the calculator's window
    selectAll();
}

bool TvnxDBEditCalc::AbreCalculadora(QChar c) const
{
    const QString texto = text();
    // Multiplication, addition and division open the calculator once there is a value, meaning the
    // text is neither empty nor a lone minus.
    if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('/'))
        return !texto.isEmpty() && texto != QLatin1String("-");
    if (c != QLatin1Char('-') || texto == QLatin1String("-"))
        return false;
    const bool todo = hasSelectedText() && selectedText() == texto;
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    // A minus opens the calculator for subtraction only where it could not be a sign; as a sign it
    // goes into the edit. Example: with 25 and the caret at the end it opens the calculator; with
    // the caret at 0 it inserts a minus.
    return !todo && (texto.contains(QLatin1Char('-')) || caret != 0);
}

void TvnxDBEditCalc::keyPressEvent(QKeyEvent* event)
{
    const auto modificadores = event->modifiers() & ~Qt::KeypadModifier;
    const bool altAbajo = event->key() == Qt::Key_Down && modificadores == Qt::AltModifier;
    const bool f4 = event->key() == Qt::Key_F4 && modificadores == Qt::NoModifier;
    // In a read-only edit these keys pass through to the base edit.
    if ((altAbajo || f4) && !isReadOnly()) {
        event->accept();
        BtnClick();
        return;
    }
    const QString texto = event->text();
    if (texto.size() == 1 && !isReadOnly() && AbreCalculadora(texto[0])) {
        event->accept();
        AbrirCalculadora(texto[0]);
        return;
    }
    TvnxDBEdit::keyPressEvent(event);
}
