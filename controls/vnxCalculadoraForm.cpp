/*
 * Builds the calculator dialog: a display label above a 5×4 grid of custom-painted buttons, where
 * each click or mapped key goes through Pulsar to one editing or arithmetic step. The number being
 * entered is kept as text in FStrNum, and FTieneNum records whether the user has started a new
 * entry. The pending operation and the first operand are kept in the TvnxCalculadora that the form
 * owns. After each step, Pulsar redraws the display (unless in error) and highlights the pending
 * operator's button. EjecutarCalculadora seeds the text, checks it against the limit, can preset
 * an operation, and writes the shown number back only when the dialog is accepted.
 */
#include "vnxCalculadoraForm.h"

#include "vnxDialogos.h"
#include "vnxEscalamiento.h"
#include "vnxImgLst.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace {

constexpr int AnchoCliente = 199;
constexpr int AltoCliente = 294;
constexpr int LadoBoton = 50;
// 294 − 5 × 50 leaves 44 pixels for the display above the five button rows.
constexpr int AltoPantalla = AltoCliente - 5 * LadoBoton;

const QString Dividir = QString::fromUtf8("÷");
const QString Multiplicar = QString::fromUtf8("×");

struct DefBoton {
    const char* Caption;
    TvnxBotonCalculadora::Grupo Grupo;
};

// Five rows of four, left to right.
const std::array<DefBoton, 20> Teclado{{
    {"CE", TvnxBotonCalculadora::Borrado}, {"C", TvnxBotonCalculadora::Borrado},
    {"Del", TvnxBotonCalculadora::Borrado}, {"÷", TvnxBotonCalculadora::OperadorCalc},
    {"7", TvnxBotonCalculadora::Digito}, {"8", TvnxBotonCalculadora::Digito},
    {"9", TvnxBotonCalculadora::Digito}, {"×", TvnxBotonCalculadora::OperadorCalc},
    {"4", TvnxBotonCalculadora::Digito}, {"5", TvnxBotonCalculadora::Digito},
    {"6", TvnxBotonCalculadora::Digito}, {"-", TvnxBotonCalculadora::OperadorCalc},
    {"1", TvnxBotonCalculadora::Digito}, {"2", TvnxBotonCalculadora::Digito},
    {"3", TvnxBotonCalculadora::Digito}, {"+", TvnxBotonCalculadora::OperadorCalc},
    {"+/-", TvnxBotonCalculadora::PuntoSigno}, {"0", TvnxBotonCalculadora::Digito},
    {".", TvnxBotonCalculadora::PuntoSigno}, {"=", TvnxBotonCalculadora::OperadorCalc},
}};

// The system colours the buttons use, at their Windows defaults where Qt has
// no role for them.
const QColor ColorNormal(235, 235, 235);
const QColor ColorBordeActivo(180, 180, 180);
const QColor ColorTituloActivo(153, 180, 209);

QFont FuenteTahoma(int aPixeles)
{
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPixelSize(aPixeles);
    return fuente;
}

// Maps a button caption to its operation. "=" and other captions give opSinOperacion, which lets
// Pulsar fall through to its later checks.
TEnumOp OperacionDe(const QString& aCaption)
{
    if (aCaption == QLatin1String("+"))
        return opSuma;
    if (aCaption == QLatin1String("-"))
        return opResta;
    if (aCaption == Multiplicar)
        return opMult;
    if (aCaption == Dividir)
        return opDiv;
    return opSinOperacion;
}

// The reverse mapping, used to highlight a button. opIgual highlights "=" after a result; any
// other state gives an empty string, so no button is highlighted.
QString CaptionDe(TEnumOp aOperacion)
{
    switch (aOperacion) {
    case opSuma: return QStringLiteral("+");
    case opResta: return QStringLiteral("-");
    case opMult: return Multiplicar;
    case opDiv: return Dividir;
    case opIgual: return QStringLiteral("=");
    default: return QString();
    }
}

// Only the four arithmetic operations wait for a second operand; opIgual, opSinOperacion and
// opError do not.
bool OperacionPendiente(TEnumOp aOperacion)
{
    return aOperacion == opSuma || aOperacion == opResta || aOperacion == opMult || aOperacion == opDiv;
}

} // namespace

// ---- Button ----------------------------------------------------------------------

TvnxBotonCalculadora::TvnxBotonCalculadora(const QString& aCaption, Grupo aGrupo, QWidget* aParent)
    : QWidget(aParent), FCaption(aCaption), FGrupo(aGrupo)
{
    setObjectName(QStringLiteral("btn") + aCaption);
    // Without focus, a click never takes the keyboard away from the dialog, whose keyPressEvent
    // drives the keypad.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFont(FuenteTahoma(20));
}

// The highlight wins over a press, and a press wins over hover. A pressed operator uses the title
// colour; the other groups use the border colour.
QColor TvnxBotonCalculadora::Color() const
{
    if (FMarcado)
        return palette().color(QPalette::Active, QPalette::Highlight);
    if (FPresionado)
        return FGrupo == OperadorCalc ? ColorTituloActivo : ColorBordeActivo;
    if (FEncima)
        return palette().color(QPalette::Active, QPalette::Midlight);
    return ColorNormal;
}

void TvnxBotonCalculadora::setMarcado(bool aValor)
{
    FMarcado = aValor;
    update();
}

void TvnxBotonCalculadora::setPresionado(bool aValor)
{
    FPresionado = aValor;
    update();
}

// Clears hover and press state left over from the last showing, and the highlight too; showEvent
// calls PintarOperacion right after to restore the highlight.
void TvnxBotonCalculadora::ReiniciarColor()
{
    FEncima = false;
    FPresionado = false;
    FMarcado = false;
    update();
}

void TvnxBotonCalculadora::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Color());
    p.setPen(QColor(200, 200, 200));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(FMarcado ? palette().color(QPalette::Active, QPalette::HighlightedText) : QColor(Qt::black));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, FCaption);
}

void TvnxBotonCalculadora::enterEvent(QEnterEvent*)
{
    FEncima = true;
    update();
}

// Leaving the button cancels a press, so a release outside it emits nothing.
void TvnxBotonCalculadora::leaveEvent(QEvent*)
{
    FEncima = false;
    FPresionado = false;
    update();
}

void TvnxBotonCalculadora::mousePressEvent(QMouseEvent* aEvento)
{
    if (aEvento->button() == Qt::LeftButton)
        setPresionado(true);
}

void TvnxBotonCalculadora::mouseReleaseEvent(QMouseEvent* aEvento)
{
    if (aEvento->button() != Qt::LeftButton || !FPresionado)
        return;
    setPresionado(false);
    // A click counts only when the release lands inside the button's rectangle.
    if (rect().contains(aEvento->position().toPoint()))
        emit clicked();
}

// ---- Window ----------------------------------------------------------------------

TCalculadoraForm::TCalculadoraForm(QWidget* aOwner)
    : QDialog(aOwner), FCalculadora(new TvnxCalculadora), FStrNum(QStringLiteral("0"))
{
    setObjectName(QStringLiteral("CalculadoraForm"));
    setWindowTitle(QStringLiteral("Calculadora"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(AnchoCliente, AltoCliente);
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    setPalette(paleta);

    lblPantalla = new QLabel(QStringLiteral("0"), this);
    lblPantalla->setObjectName(QStringLiteral("lblPantalla"));
    lblPantalla->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPantalla->setFont(FuenteTahoma(24));
    lblPantalla->setGeometry(4, 0, AnchoCliente - 8, AltoPantalla);
    lblPantalla->setContextMenuPolicy(Qt::CustomContextMenu);

    // The display's only menu entry copies the label text exactly as shown, with its grouping
    // commas, or "Error".
    FMenuPantalla = new QMenu(this);
    auto* imagenes = new TvnxEdtImgLst16(this);
    QAction* copiar = FMenuPantalla->addAction(imagenes->GetIcon(2), QStringLiteral("&Copiar"));
    connect(copiar, &QAction::triggered, this, &TCalculadoraForm::Copiar);
    connect(lblPantalla, &QLabel::customContextMenuRequested, this,
            [this](const QPoint& punto) { FMenuPantalla->popup(lblPantalla->mapToGlobal(punto)); });

    // FBotones keeps Teclado's order. For example, i = 7 ("×") lands in column 3 and row 1, at x
    // 150, y 44 + 50 = 94, and is 49 pixels wide. Each click passes the same caption string that
    // keys map to, so mouse and keyboard share Pulsar.
    for (int i = 0; i < int(Teclado.size()); ++i) {
        const QString caption = QString::fromUtf8(Teclado[i].Caption);
        auto* boton = new TvnxBotonCalculadora(caption, Teclado[i].Grupo, this);
        // Four 50-pixel columns in 199 pixels: the last column gives up one.
        const int columna = i % 4;
        boton->setGeometry(columna * LadoBoton, AltoPantalla + (i / 4) * LadoBoton,
                           columna == 3 ? LadoBoton - 1 : LadoBoton, LadoBoton);
        connect(boton, &TvnxBotonCalculadora::clicked, this, [this, caption] { Pulsar(caption); });
        FBotones[i] = boton;
    }
}

TCalculadoraForm::~TCalculadoraForm()
{
    // The calculator is held by a raw pointer and freed here; the buttons, label and menu are Qt
    // children of the dialog.
    delete FCalculadora;
}

TvnxBotonCalculadora* TCalculadoraForm::Boton(const QString& aCaption) const
{
    // Gives nullptr for a caption with no button; callers check for it before pressing.
    for (TvnxBotonCalculadora* boton : FBotones)
        if (boton->Caption() == aCaption)
            return boton;
    return nullptr;
}

// Unparsable text counts as 0. A value within the limit is rewritten in the calculator's form, for
// example "0.10000000000000001" becomes "0.1"; a value beyond the limit leaves the text untouched
// and returns false.
bool TCalculadoraForm::ValidaNumero()
{
    double valor = 0;
    if (!LeerNumeroCalculadora(FStrNum, &valor))
        valor = 0;
    if (ExcedeCalculadora(valor, FPrecision))
        return false;
    FStrNum = TextoCalculadora(valor, FPrecision);
    return true;
}

double TCalculadoraForm::NumeroMostrado() const
{
    double valor = 0;
    // Text that is not a number, such as "" or "-", reads as 0.
    return LeerNumeroCalculadora(FStrNum, &valor) ? valor : 0;
}

void TCalculadoraForm::MostrarNumero()
{
    // Backspace or a sign change can leave "" or "-"; both are shown as "0", and FStrNum is reset
    // to "0" as well.
    if (FStrNum.isEmpty() || FStrNum == QLatin1String("-"))
        FStrNum = QStringLiteral("0");
    lblPantalla->setText(AgruparCalculadora(FStrNum));
}

void TCalculadoraForm::PintarOperacion()
{
    const QString marcado = CaptionDe(FCalculadora->Operacion);
    for (TvnxBotonCalculadora* boton : FBotones)
        boton->setMarcado(!marcado.isEmpty() && boton->Caption() == marcado);
}

void TCalculadoraForm::Pulsar(const QString& aCaption)
{
    // Unknown captions change nothing but still repaint the display and the highlight below.
    if (aCaption.size() == 1 && aCaption[0].isDigit())
        Digito(aCaption[0]);
    else if (aCaption == QLatin1String("."))
        Punto();
    else if (aCaption == QLatin1String("+/-"))
        CambiarSigno();
    else if (OperacionDe(aCaption) != opSinOperacion)
        Operador(OperacionDe(aCaption));
    else if (aCaption == QLatin1String("="))
        Igual();
    else if (aCaption == QLatin1String("CE"))
        BorrarEntrada();
    else if (aCaption == QLatin1String("C"))
        Limpiar();
    else if (aCaption == QLatin1String("Del"))
        Retroceso();
    // In error, the label keeps the "Error" that Igual wrote instead of FStrNum.
    if (!EnError())
        MostrarNumero();
    PintarOperacion();
}

void TCalculadoraForm::Digito(QChar aDigito)
{
    if (EnError())
        return;
    // A digit typed after a result starts a new calculation and drops the old first operand: after
    // 2 + 3 =, pressing 7 gives 7 with nothing pending.
    if (FCalculadora->Operacion == opIgual) {
        FCalculadora->Operacion = opSinOperacion;
        FCalculadora->NumOperacion = 0;
        FTieneNum = false;
    }
    // A lone "0" is replaced rather than extended, so "0" then "5" gives "5". The digit count
    // skips "." and "-", which caps an entry at FPrecision digits.
    if (FTieneNum && FStrNum != QLatin1String("0")) {
        if (DigitosCalculadora(FStrNum) < FPrecision)
            FStrNum += aDigito;
    } else {
        FStrNum = aDigito;
        FTieneNum = true;
    }
}

void TCalculadoraForm::Punto()
{
    if (EnError())
        return;
    // A point on a new entry starts "0."; a second point, or a point on a full entry, is ignored.
    if (!FTieneNum)
        FStrNum = QStringLiteral("0.");
    else if (!FStrNum.contains(QLatin1Char('.')) && DigitosCalculadora(FStrNum) < FPrecision)
        FStrNum += QLatin1Char('.');
    FTieneNum = true;
}

void TCalculadoraForm::CambiarSigno()
{
    if (EnError())
        return;
    if (FStrNum.startsWith(QLatin1Char('-')))
        FStrNum.remove(0, 1);
    else
        FStrNum.prepend(QLatin1Char('-'));
    if (OperacionPendiente(FCalculadora->Operacion))
        FCalculadora->NumOperacion = NumeroMostrado();
}

void TCalculadoraForm::Operador(TEnumOp aOperacion)
{
    if (EnError())
        return;
    // Chained operators: with an operation pending and a second number typed, the pending one is
    // evaluated first. So 2 + 3 × makes 5 the new first operand. Without a typed number, the new
    // operator just replaces the pending one.
    if (OperacionPendiente(FCalculadora->Operacion) && FTieneNum) {
        Igual();
        if (EnError())
            return;
    }
    FCalculadora->Operacion = aOperacion;
    FTieneNum = false;
    FCalculadora->NumOperacion = NumeroMostrado();
}

void TCalculadoraForm::Igual()
{
    if (EnError())
        return;
    // Once the last step has produced a result, another "=" closes the dialog as accepted, so
    // pressing Return twice confirms the shown number.
    if (FCalculadora->Operacion == opIgual) {
        done(QDialog::Accepted);
        return;
    }
    // With no newly entered number, "=" does nothing, so "5 + =" does not reuse 5 as the second
    // operand.
    if (!FTieneNum)
        return;
    if (OperacionPendiente(FCalculadora->Operacion)) {
        const double resultado = FCalculadora->GetResultado(NumeroMostrado());
        if (EnError()) {
            // The error text goes straight to the label and the entry resets to "0"; only CE, C or
            // Del leave the error state.
            lblPantalla->setText(QStringLiteral("Error"));
            FStrNum = QStringLiteral("0");
        } else {
            FStrNum = TextoCalculadora(resultado, FPrecision);
            FCalculadora->Operacion = opIgual;
        }
    } else {
        FCalculadora->Operacion = opIgual;
    }
    FTieneNum = false;
}

// CE clears only the entry and keeps the pending operation and operand; in error it also clears
// the error.
void TCalculadoraForm::BorrarEntrada()
{
    if (EnError())
        FCalculadora->Operacion = opSinOperacion;
    FStrNum = QStringLiteral("0");
    FTieneNum = false;
}

void TCalculadoraForm::Limpiar()
{
    FCalculadora->Operacion = opSinOperacion;
    FCalculadora->NumOperacion = 0;
    FStrNum = QStringLiteral("0");
    FTieneNum = false;
}

// In error, Del acts like CE. Otherwise it trims only a typed entry, never a result.
void TCalculadoraForm::Retroceso()
{
    if (EnError()) {
        FCalculadora->Operacion = opSinOperacion;
        FStrNum = QStringLiteral("0");
    } else if (FTieneNum) {
        FStrNum.chop(1);
    }
}

void TCalculadoraForm::Copiar()
{
    QApplication::clipboard()->setText(lblPantalla->text());
}

QString TCalculadoraForm::BotonDeTecla(const QKeyEvent* aEvento) const
{
    switch (aEvento->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("=");
    case Qt::Key_Delete: return QStringLiteral("CE");
    case Qt::Key_Backspace: return QStringLiteral("Del");
    case Qt::Key_F9: return QStringLiteral("+/-");
    case Qt::Key_Plus: return QStringLiteral("+");
    case Qt::Key_Minus: return QStringLiteral("-");
    case Qt::Key_Asterisk: return Multiplicar;
    case Qt::Key_Slash: return Dividir;
    case Qt::Key_Period: return QStringLiteral(".");
    case Qt::Key_Comma:
        // The keypad's decimal key, whatever character the keyboard layout gives it.
        return aEvento->modifiers() & Qt::KeypadModifier ? QStringLiteral(".") : QString();
    default: break;
    }
    // Key_0 to Key_9 are consecutive codes, so the offset gives the digit character.
    if (aEvento->key() >= Qt::Key_0 && aEvento->key() <= Qt::Key_9)
        return QString(QChar('0' + (aEvento->key() - Qt::Key_0)));
    return QString();
}

void TCalculadoraForm::keyPressEvent(QKeyEvent* aEvento)
{
    // Escape always cancels the dialog, whatever the calculator state.
    if (aEvento->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    const QString caption = BotonDeTecla(aEvento);
    // Keys with no button, such as letters, get the dialog's default handling.
    if (caption.isEmpty())
        return QDialog::keyPressEvent(aEvento);
    aEvento->accept();
    if (TvnxBotonCalculadora* boton = Boton(caption))
        boton->setPresionado(true);
    // "=" is acted on when its key is released.
    if (caption != QLatin1String("="))
        Pulsar(caption);
}

void TCalculadoraForm::keyReleaseEvent(QKeyEvent* aEvento)
{
    const QString caption = BotonDeTecla(aEvento);
    // Auto-repeated releases are ignored, so holding Return acts once, on the real release.
    if (caption.isEmpty() || aEvento->isAutoRepeat())
        return QDialog::keyReleaseEvent(aEvento);
    aEvento->accept();
    if (TvnxBotonCalculadora* boton = Boton(caption))
        boton->setPresionado(false);
    if (caption == QLatin1String("="))
        Pulsar(caption);
}

void TCalculadoraForm::showEvent(QShowEvent* aEvento)
{
    // Reopening the same dialog resets the button colours and shows the current operation and
    // number again.
    for (TvnxBotonCalculadora* boton : FBotones)
        boton->ReiniciarColor();
    PintarOperacion();
    MostrarNumero();
    // Scaling, and centring on the owner's window, happen only on the first showing.
    if (!FEscalada) {
        FEscalada = true;
        TvnxEscalamientoFuncs::Instancia().EscalarDialogo(this, nullptr, false);
        if (parentWidget())
            move(parentWidget()->window()->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(aEvento);
}

// ---- Running it ------------------------------------------------------------------

QString TextoCalculadoraExcedida()
{
    // The line break is a lone CR in the suite's texts; a label shows CR LF.
    QString texto = QString::fromUtf8("La calculadora no permite una cantidad mayor a 12 dígitos.\rModifique la cantidad para continuar.");
    // The lookahead skips any CR already followed by LF, so an existing CR LF is not doubled.
    return texto.replace(QRegularExpression(QStringLiteral("\r(?!\n)")), QStringLiteral("\r\n"));
}

int EjecutarCalculadora(QWidget* aOwner, QChar aOperador, double& aValor)
{
    // The unique_ptr deletes the dialog on every return path, including the early one.
    auto forma = std::make_unique<TCalculadoraForm>(aOwner);
    // 'g' with 17 digits keeps the full double, and ValidaNumero then rounds it to the
    // calculator's precision; a non-finite value starts as 0.
    forma->setStrNum(std::isfinite(aValor) ? QString::number(aValor, 'g', 17) : QStringLiteral("0"));
    // An amount beyond the limit never opens the dialog: the user sees the message and 0 comes
    // back, the same value as QDialog::Rejected.
    if (!forma->ValidaNumero()) {
        MensajeError(aOwner, TextoCalculadoraExcedida());
        return 0;
    }
    const QString operadores = QStringLiteral("*+-/");
    static const TEnumOp operaciones[] = {opMult, opSuma, opResta, opDiv};
    // The operator's position picks its operation ("*" gives opMult, "/" gives opDiv). The
    // incoming value becomes the first operand, so the user only types the second. A null or
    // unlisted character leaves nothing pending.
    if (const int i = int(operadores.indexOf(aOperador)); !aOperador.isNull() && i >= 0) {
        forma->Calculadora().Operacion = operaciones[i];
        forma->Calculadora().NumOperacion = aValor;
    }
    const int resultado = forma->exec();
    // Only an accepted dialog writes back, and only when the text parses; otherwise aValor keeps
    // its value.
    if (resultado == QDialog::Accepted) {
        double valor = 0;
        if (LeerNumeroCalculadora(forma->StrNum(), &valor))
            aValor = valor;
    }
    return resultado;
}
