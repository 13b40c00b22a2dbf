/*
 * Builds and runs modal message dialogs: a caption chosen by type, an optional icon, a
 * word-wrapped message and a row of buttons picked by a bit mask. CrearDialogoMensaje lays out
 * everything from font metrics and two tables. DialogoMensajePos finds the window that asked,
 * applies scaling and runs the dialog with exec. The short wrappers fix the type, buttons and
 * defaults. On show, Acomodar measures the label and buttons again at the final font height, then
 * fixes the size and centres the window. Button caption widths are measured once and kept in
 * file-wide state for all later dialogs.
 */
#include "vnxDialogos.h"

#include "vnxDetalles.h"
#include "vnxEscalamiento.h"
#include "vnxImagen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <array>
#include <memory>

namespace {

struct TipoDialogo {
    const char* Caption;
    int Icono; // 0: none
};

// Indexed by the numeric value of TMsgDlgType, so the entries must follow that enum's order.
const std::array<TipoDialogo, 5> Tipos{{
    {"Advertencia", TvnxEscalamientoFuncs::IDI_EXCLAMATION},
    {"Error", TvnxEscalamientoFuncs::IDI_HAND},
    {"Información", TvnxEscalamientoFuncs::IDI_ASTERISK},
    {"Confirmación", TvnxEscalamientoFuncs::IDI_QUESTION},
    {nullptr, 0},
}};

struct BotonDialogo {
    const char* Caption;
    const char* Nombre;
    int ModalResult;
};

constexpr int CantidadBotones = 12;
// Entry i is the button for bit i of the mask, and i is also what aDefaultIndex and aCancelIndex
// name; table order is left-to-right order on screen. Help and Details hold mrNone because their
// clicks do not close the dialog.
const std::array<BotonDialogo, CantidadBotones> TablaBotones{{
    {"&Sí", "Yes", mrYes},
    {"&No", "No", mrNo},
    {"Aceptar", "OK", mrOk},
    {"Abortar", "Abort", mrAbort},
    {"&Reintentar", "Retry", mrRetry},
    {"Ignorar", "Ignore", mrIgnore},
    {"Cancelar", "Cancel", mrCancel},
    {"Todo", "All", mrAll},
    {"N&o a Todo", "NoToAll", mrNoToAll},
    {"Sí a todo", "YesToAll", mrYesToAll},
    {"Ayuda", "Help", mrNone},
    {"&Detalles", "Details", mrNone},
}};

// Caption width + 8 per button, measured once with the first dialog's font.
std::array<int, CantidadBotones> gAnchosCaption{};
// The widths come from the first dialog's font, and later dialogs reuse them even with another
// font.
bool gAnchosMedidos = false;

// Whether the dialog builds button i of the mask: "&Detalles" only when there
// are details to show.
bool BotonPresente(TMsgDlgButtons aButtons, int i)
{
    // Example: a mask with bits for Yes and No builds two buttons; the Details bit adds nothing
    // while DatosDetalles is empty.
    return (aButtons & (1u << i)) != 0 && (i != mbDetails || !DatosDetalles().Vacio());
}

QRect PantallaPrincipal()
{
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    return pantalla != nullptr ? pantalla->geometry() : QRect(0, 0, 1024, 768);
}

// An auto-sized word-wrapping label keeps its width as the wrapping limit.
void AjustarEtiqueta(QLabel* aEtiqueta)
{
    // Keeps the current width as the wrapping limit and takes the height from the measured text; a
    // width of 0 is treated as 1.
    const QFontMetrics fm(aEtiqueta->font());
    const QRect medida = fm.boundingRect(QRect(0, 0, std::max(1, aEtiqueta->width()), 0),
                                         Qt::TextWordWrap | Qt::TextExpandTabs, aEtiqueta->text());
    aEtiqueta->resize(medida.size());
}

void FijarAlturaFuente(QWidget* aControl, int aAltura)
{
    QFont fuente = aControl->font();
    fuente.setPixelSize(-aAltura);
    aControl->setFont(fuente);
}

} // namespace

QString TituloAplicacion()
{
    return QGuiApplication::applicationDisplayName();
}

TMessageForm::TMessageForm(QWidget* aOwner) : QDialog(aOwner)
{
    // Starts from the font the application sets for message boxes.
    setFont(QApplication::font("QMessageBox"));
    setLayoutDirection(QApplication::layoutDirection());
    // A dialog border: no resizing, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TMessageForm::reject()
{
    // Closing the window answers like the cancel button; without one, "cancel".
    if (FBotonCancelar != nullptr)
        FBotonCancelar->click();
    else
        done(mrCancel);
}

void TMessageForm::keyPressEvent(QKeyEvent* aEvento)
{
    if (aEvento->key() == Qt::Key_Escape && FBotonCancelar == nullptr) {
        aEvento->accept(); // Escape means nothing without a cancel button.
        return;
    }
    QDialog::keyPressEvent(aEvento);
}

void TMessageForm::showEvent(QShowEvent* aEvento)
{
    // Layout runs before the base show so the window first appears at its final size; it is then
    // brought to the front.
    Acomodar();
    QDialog::showEvent(aEvento);
    raise();
    activateWindow();
}

void TMessageForm::Acomodar()
{
    // Finds the controls by the object names CrearDialogoMensaje gives them; without the label
    // nothing is changed.
    auto* etiqueta = findChild<QLabel*>(QStringLiteral("Message"), Qt::FindDirectChildrenOnly);
    auto* imagen = findChild<TvnxImagen*>(QStringLiteral("Image"), Qt::FindDirectChildrenOnly);
    const QList<QPushButton*> botones = findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (etiqueta == nullptr)
        return;
    // Font height for 8 points at the dialog's scale as a percentage, e.g. a factor of 1.25 passes
    // 125.
    const int altura = TvnxEscalamientoFuncs::GetHeightFont(8, Redondear(FactorEscala(this) * 100));

    FijarAlturaFuente(etiqueta, altura);
    AjustarEtiqueta(etiqueta);
    for (QPushButton* boton : botones) {
        // The button tagged as default takes focus.
        if (Tag(boton) == TagBotonDefault)
            boton->setFocus();
        FijarAlturaFuente(boton, altura);
    }

    // The width is the label's right edge plus a margin, and the button row is centred in it; e.g.
    // a width of 300 and two 75-wide buttons with an 8 gap give a total of 158 and x 71. A row
    // that would start left of 8 widens the window instead.
    int anchoCliente = ScaleValue(this, 8) + etiqueta->x() + etiqueta->width();
    int total = ScaleValue(this, 8) * (static_cast<int>(botones.size()) - 1);
    for (const QPushButton* boton : botones)
        total += boton->width();
    int x = (anchoCliente - total) / 2;
    if (x < 8) {
        anchoCliente = ScaleValue(this, 16) + total;
        x = 8;
    }
    // Buttons go below whichever ends lower, the label or the icon.
    int y = etiqueta->y() + etiqueta->height();
    if (imagen != nullptr)
        y = std::max(y, imagen->y() + imagen->height());
    y += ScaleValue(this, 8);
    for (QPushButton* boton : botones) {
        boton->move(x, y);
        x += ScaleValue(this, 8) + boton->width();
    }

    // The height comes from the lowest child widget; top-level children, such as a detail window
    // the dialog owns, are skipped.
    int fondo = 0;
    for (const QObject* hijo : children())
        if (const auto* control = qobject_cast<const QWidget*>(hijo); control != nullptr && !control->isWindow())
            fondo = std::max(fondo, control->y() + control->height());
    setFixedSize(anchoCliente, ScaleValue(this, 8) + fondo);

    // With PosicionFija the caller's coordinates stay; otherwise the dialog is centred on the
    // owner's top-level frame, or on the primary screen.
    if (!PosicionFija) {
        const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const QRect area = owner != nullptr ? owner->frameGeometry() : PantallaPrincipal();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TMessageForm* CrearDialogoMensaje(QObject* aOwner, const QString& aMsg, TMsgDlgType aDlgType, const QString& aCaption,
                                  TMsgDlgButtons aButtons, int aDefaultIndex, int aCancelIndex)
{
    auto* ownerWidget = qobject_cast<QWidget*>(aOwner);
    // The dialog's parent is the owner's top-level window, not the owner widget itself.
    auto* dialogo = new TMessageForm(ownerWidget != nullptr ? ownerWidget->window() : nullptr);
    // Anything thrown during the build deletes the half-built dialog before it is rethrown.
    try {
        const QFontMetrics fm(dialogo->font());
        const int ppi = TvnxEscalamientoFuncs::PixelesPorPulgada();
        const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // Average character width over the 52 letters; the margins, gaps and button sizes below
        // are derived from it, from the line height and from pixels per inch.
        const int cx = fm.horizontalAdvance(letras) / 52;
        const int cy = fm.height();
        const int margenH = vnx::MulDiv(8, cx, 4);
        const int margenV = vnx::MulDiv(8, cy, (8 * ppi) / 96);
        const int espacioH = vnx::MulDiv(10, cx, 4);
        const int espacioV = vnx::MulDiv(10, cy, 8);
        const int anchoBoton0 = vnx::MulDiv(50, cx, (4 * ppi) / 96);
        const int altoBoton = vnx::MulDiv(14, cy, Redondear(8 * ppi / 96.0));
        const int espacioBotones = vnx::MulDiv(4, cx, 4);
        const int tamanoIcono = ScaleValue(dialogo, 32);
        const bool derechaAIzquierda = dialogo->layoutDirection() == Qt::RightToLeft;

        // Each caption is measured with mnemonics shown, plus 8 pixels.
        if (!gAnchosMedidos) {
            for (int i = 0; i < CantidadBotones; ++i)
                gAnchosCaption[i] =
                    fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic,
                                    QString::fromUtf8(TablaBotones[i].Caption)).width() + 8;
            gAnchosMedidos = true;
        }
        // Every button takes the width of the widest caption present, never less than anchoBoton0.
        int anchoBoton = anchoBoton0;
        int presentes = 0;
        for (int i = 0; i < CantidadBotones; ++i)
            if (BotonPresente(aButtons, i)) {
                anchoBoton = std::max(anchoBoton, gAnchosCaption[i]);
                ++presentes;
            }

        const QRect pantalla = PantallaPrincipal();
        // The message wraps at half the primary screen's width.
        const QRect texto = fm.boundingRect(QRect(0, 0, pantalla.width() / 2, 0),
                                            Qt::TextWordWrap | Qt::TextExpandTabs, aMsg);
        const TipoDialogo& tipo = Tipos[static_cast<int>(aDlgType)];
        int anchoIconoTexto = texto.width();
        int altoIconoTexto = texto.height();
        if (tipo.Icono != 0) {
            anchoIconoTexto += tamanoIcono + espacioH;
            altoIconoTexto = std::max(altoIconoTexto, tamanoIcono);
        }
        // Example: two buttons 75 wide with a gap of 7 give a group 157 wide; no buttons give 0.
        const int anchoGrupo = presentes > 0 ? presentes * anchoBoton + (presentes - 1) * espacioBotones : 0;
        // The width is the wider of icon plus text and the button row, plus both side margins.
        dialogo->resize(std::max(anchoIconoTexto, anchoGrupo) + 2 * margenH,
                        altoIconoTexto + altoBoton + espacioV + 2 * margenV);
        // A first centring on the screen; Acomodar centres again on show unless the position is
        // fixed.
        dialogo->move(pantalla.width() / 2 - dialogo->width() / 2, pantalla.height() / 2 - dialogo->height() / 2);

        // An explicit caption wins; then mtCustom takes the application name, and any other type
        // takes its table caption.
        if (!aCaption.isEmpty())
            dialogo->setWindowTitle(aCaption);
        else if (aDlgType == TMsgDlgType::mtCustom)
            dialogo->setWindowTitle(TituloAplicacion());
        else
            dialogo->setWindowTitle(QString::fromUtf8(tipo.Caption));

        if (tipo.Icono != 0) {
            auto* imagen = new TvnxImagen(dialogo);
            imagen->setObjectName(QStringLiteral("Image"));
            TvnxEscalamientoFuncs::CargarIcono(imagen, tipo.Icono);
            imagen->setGeometry(margenH, margenV, tamanoIcono, tamanoIcono);
            // In right-to-left layout the icon moves to the right margin.
            if (derechaAIzquierda)
                imagen->move(dialogo->width() - margenH - tamanoIcono, margenV);
        }

        auto* etiqueta = new QLabel(dialogo);
        etiqueta->setObjectName(QStringLiteral("Message"));
        etiqueta->setTextFormat(Qt::PlainText);
        etiqueta->setWordWrap(true);
        etiqueta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        etiqueta->setText(aMsg);
        int izquierda = margenH + (tipo.Icono != 0 ? tamanoIcono + espacioH : 0);
        // The text is mirrored the same way, so it sits to the left of the icon.
        if (derechaAIzquierda)
            izquierda = dialogo->width() - izquierda - texto.width();
        etiqueta->setGeometry(izquierda, margenV, texto.width(), texto.height());

        // The group is centred in the span from 0 to the label's right edge, e.g. a right edge of
        // 300 and a group of 157 start at 71.
        int x = (etiqueta->x() + etiqueta->width() - anchoGrupo) / 2;
        const int y = altoIconoTexto + margenV + espacioV;
        for (int i = 0; i < CantidadBotones; ++i) {
            if (!BotonPresente(aButtons, i))
                continue;
            const BotonDialogo& datos = TablaBotones[i];
            auto* boton = new QPushButton(QString::fromUtf8(datos.Caption), dialogo);
            boton->setObjectName(QString::fromLatin1(datos.Nombre));
            boton->setAutoDefault(true);
            // All buttons get tag 0 and only the default gets TagBotonDefault, which Acomodar uses
            // to set focus.
            SetTag(boton, 0);
            if (i == aDefaultIndex) {
                boton->setDefault(true);
                SetTag(boton, TagBotonDefault);
            }
            // This button answers Escape and the window's close button through reject.
            if (i == aCancelIndex)
                dialogo->SetBotonCancelar(boton);
            const int resultado = datos.ModalResult;
            // Help only emits a signal with the dialog's help data, and Details opens the grid
            // window when a dataset is set, else the text window; neither click closes the dialog.
            if (i == mbHelp)
                QObject::connect(boton, &QPushButton::clicked, dialogo,
                                 [dialogo] { emit dialogo->AyudaSolicitada(dialogo->HelpContext, dialogo->HelpFile); });
            else if (i == mbDetails)
                QObject::connect(boton, &QPushButton::clicked, dialogo, [dialogo] {
                    if (DatosDetalles().DataSet)
                        MostrarDetallesGrid(dialogo);
                    else
                        MostrarDetallesTexto(dialogo);
                });
            else
                QObject::connect(boton, &QPushButton::clicked, dialogo, [dialogo, resultado] { dialogo->done(resultado); });
            boton->setGeometry(x, y, anchoBoton, altoBoton);
            x += anchoBoton + espacioBotones;
        }

        dialogo->HorizontalMargin = margenH;
        dialogo->VerticalMargin = margenV;
    } catch (...) {
        delete dialogo;
        throw;
    }
    return dialogo;
}

int DialogoMensajePos(QObject* aOwner, const QString& aMsg, TMsgDlgType aDlgType, const QString& aCaption,
                      TMsgDlgButtons aButtons, int aDefaultIndex, int aCancelIndex, int aHelpCtx, int X, int Y,
                      const QString& aHelpFileName)
{
    // The window that asked: the first window up the owner chain. A chain that
    // reaches the application belongs to no window, and nothing is shown.
    QWidget* forma = nullptr;
    // Walks up parent links from aOwner and stops at the first top-level widget.
    for (QObject* o = aOwner; o != nullptr; o = o->parent()) {
        if (o == QCoreApplication::instance())
            return mrNone;
        if (auto* w = qobject_cast<QWidget*>(o); w != nullptr && w->isWindow()) {
            forma = w;
            break;
        }
    }

    // The unique_ptr deletes the dialog after exec, together with any detail window it still owns.
    std::unique_ptr<TMessageForm> dialogo(
        CrearDialogoMensaje(forma, aMsg, aDlgType, aCaption, aButtons, aDefaultIndex, aCancelIndex));
    dialogo->HelpContext = aHelpCtx;
    dialogo->HelpFile = aHelpFileName;
    // Either coordinate at 0 or above fixes the position, and a negative coordinate keeps the
    // computed one.
    if (X >= 0 || Y >= 0) {
        dialogo->PosicionFija = true;
        dialogo->move(X >= 0 ? X : dialogo->x(), Y >= 0 ? Y : dialogo->y());
    }

    auto& escalamiento = TvnxEscalamientoFuncs::Instancia();
    // Without a window, or for a window whose class EsResolucionesPv accepts, scaling follows the
    // main form; otherwise it follows the asking window's factor as a percentage.
    if (forma == nullptr)
        escalamiento.EscalarFormaByFormaPrincipal(dialogo.get());
    else if (TvnxEscalamientoFuncs::EsResolucionesPv(QString::fromLatin1(forma->metaObject()->className())))
        escalamiento.EscalarFormaByFormaPrincipal(dialogo.get());
    else
        escalamiento.EscalarMsgDialog(dialogo.get(), Redondear(FactorEscala(forma) * 100));

    // The arrow while the dialog waits for an answer, whatever the caller showed.
    struct CursorFlecha {
        // The destructor restores the cursor even when exec throws.
        CursorFlecha() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
        ~CursorFlecha() { QGuiApplication::restoreOverrideCursor(); }
    } flecha;
    return dialogo->exec();
}

int DialogoMensaje(QObject* aOwner, const QString& aMsg, TMsgDlgType aDlgType, const QString& aCaption,
                   TMsgDlgButtons aButtons, int aDefaultIndex, int aCancelIndex, int aHelpCtx)
{
    return DialogoMensajePos(aOwner, aMsg, aDlgType, aCaption, aButtons, aDefaultIndex, aCancelIndex, aHelpCtx, -1, -1,
                             QString());
}

int PreguntarSiNo(QObject* aOwner, const QString& aMsg, bool aDefaultNo)
{
    // No is also the cancel button, so Escape or closing the window answers mrNo.
    return DialogoMensaje(aOwner, aMsg, TMsgDlgType::mtWarning, TituloAplicacion(), Botones({mbYes, mbNo}),
                          aDefaultNo ? mbNo : mbYes, mbNo, 0);
}

void MensajeAdvertencia(QObject* aOwner, const QString& aMsg)
{
    // OK is both default and cancel, so Enter, Escape and closing all answer mrOk.
    DialogoMensaje(aOwner, aMsg, TMsgDlgType::mtWarning, TituloAplicacion(), Botones({mbOK}), mbOK, mbOK, 0);
}

void MensajeError(QObject* aOwner, const QString& aMsg)
{
    DialogoMensaje(aOwner, aMsg, TMsgDlgType::mtError, TituloAplicacion(), Botones({mbOK}), mbOK, mbOK, 0);
}
