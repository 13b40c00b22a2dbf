/*
 * Rescales windows between pixels-per-inch values and sets the suite's standard font sizes at a
 * zoom percentage. Each window keeps its current PPI in a dynamic property, 96 when it has never
 * been rescaled. ReescalarPPI multiplies font heights, hand-placed geometry and the window size by
 * new PPI over old, then records the new value, so every later call scales from there. The single
 * TvnxEscalamientoFuncs reads a form's zoom, rescales the form and runs AjustarFuentes, then
 * restores saved dimensions and fires a one-shot callback. Dialogs follow their owner window's
 * scale.
 */
#include "vnxEscalamiento.h"

#include "vnxDatosForma.h"
#include "vnxDialogos.h"
#include "vnxImageManager.h"
#include "vnxImagen.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTreeView>

#include <cmath>
#include <memory>

namespace {

const char* const PropiedadTag = "Tag";
const char* const PropiedadPPI = "vnxPPI";
// Screen PPI override, used only when above 0.
int gPPIFijo = 0;
// Created on first use and destroyed by a post routine when the application object goes away.
std::unique_ptr<TvnxEscalamientoFuncs> gInstancia;

// Pixel height of a widget's font at the scale it is laid out for.
int AlturaPixeles(const QFont& aFuente, int aPPI)
{
    if (aFuente.pixelSize() > 0)
        return aFuente.pixelSize();
    // Point fonts are converted: 8 points at 120 PPI is 8 × 120 / 72 = 13.3, giving 13.
    return static_cast<int>(std::lround(aFuente.pointSizeF() * aPPI / 72.0));
}

void FijarAltura(QWidget* aControl, int aPixeles)
{
    QFont fuente = aControl->font();
    // The font becomes pixel-sized, at least 1 pixel, so later passes read pixelSize directly.
    fuente.setPixelSize(std::max(1, aPixeles));
    aControl->setFont(fuente);
}

// The window's controls, without crossing into the windows it owns.
template <class F>
void ParaCadaControl(QWidget* aForma, F&& aAccion)
{
    // Parents come before their children; a child window and its whole subtree are skipped.
    for (QObject* hijo : aForma->children()) {
        auto* control = qobject_cast<QWidget*>(hijo);
        if (control == nullptr || control->isWindow())
            continue;
        aAccion(control);
        ParaCadaControl(control, aAccion);
    }
}

} // namespace

int Redondear(double aValor)
{
    // nearbyint follows the current rounding mode, by default to nearest even, so 2.5 gives 2.
    return static_cast<int>(std::nearbyint(aValor));
}

int vnx::MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long producto = static_cast<long long>(a) * b;
    const long long mitad = std::llabs(c) / 2;
    const bool negativo = (producto < 0) != (c < 0);
    // Halves round away from zero on the 64-bit product: MulDiv(5, 3, 2) = (15 + 1) / 2 = 8, and
    // MulDiv(-5, 3, 2) = -8.
    const long long cociente = (std::llabs(producto) + mitad) / std::llabs(c);
    return static_cast<int>(negativo ? -cociente : cociente);
}

bool MismaEscala(double a, double b)
{
    // The tolerance is absolute, just under 0.005. In percent, as EscalarForma compares, only
    // near-identical values match; in fractions, as EscalarMsgDialog compares, it allows half a
    // percent.
    return std::fabs(b - a) / 0.01 < 0.499999;
}

int Tag(const QObject* aComponente)
{
    return aComponente != nullptr ? aComponente->property(PropiedadTag).toInt() : 0;
}

void SetTag(QObject* aComponente, int aTag)
{
    aComponente->setProperty(PropiedadTag, aTag);
}

int PPIForma(const QWidget* aForma)
{
    const QVariant ppi = aForma->property(PropiedadPPI);
    // A form reads 96 PPI until ReescalarPPI records a value; at 120 the factor is 1.25 and
    // ScaleValue(10) is 13.
    return ppi.isValid() ? ppi.toInt() : 96;
}

double FactorEscala(const QWidget* aForma)
{
    return PPIForma(aForma) / 96.0;
}

int ScaleValue(const QWidget* aForma, int n)
{
    return vnx::MulDiv(n, PPIForma(aForma), 96);
}

void ReescalarPPI(QWidget* aForma, int aPPI)
{
    const int actual = PPIForma(aForma);
    if (aPPI <= 0 || aPPI == actual)
        return;
    const auto escalar = [&](int valor) { return vnx::MulDiv(valor, aPPI, actual); };

    // The form's font is always set, but a control's only when it has its own, since the rest
    // inherit the scaled font from their parent.
    FijarAltura(aForma, escalar(AlturaPixeles(aForma->font(), actual)));
    ParaCadaControl(aForma, [&](QWidget* control) {
        if (control->testAttribute(Qt::WA_SetFont))
            FijarAltura(control, escalar(AlturaPixeles(control->font(), actual)));
        // Controls in a layout follow their fonts; the others are placed by hand.
        if (control->parentWidget()->layout() == nullptr) {
            const QRect r = control->geometry();
            // From 96 to 120 PPI, (10, 20, 75, 23) becomes (13, 25, 94, 29), each value rounded by
            // MulDiv.
            control->setGeometry(escalar(r.x()), escalar(r.y()), escalar(r.width()), escalar(r.height()));
        }
    });
    aForma->resize(escalar(aForma->width()), escalar(aForma->height()));
    // Recorded last, so the next call scales from this PPI.
    aForma->setProperty(PropiedadPPI, aPPI);
}

// ---- The service -------------------------------------------------------------------

void TvnxEscalamientoFuncs::PrepararAplicacion()
{
    // Turns off Qt's own high-DPI scaling; Qt reads this when the application object is created,
    // so the call must come before that.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

void TvnxEscalamientoFuncs::CrearEscalamientoFuncs()
{
    if (gInstancia)
        return;
    gInstancia.reset(new TvnxEscalamientoFuncs());
    qAddPostRoutine([] { gInstancia.reset(); });
}

TvnxEscalamientoFuncs& TvnxEscalamientoFuncs::Instancia()
{
    CrearEscalamientoFuncs();
    return *gInstancia;
}

int TvnxEscalamientoFuncs::PixelesPorPulgada()
{
    if (gPPIFijo > 0)
        return gPPIFijo;
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    return pantalla != nullptr ? static_cast<int>(std::lround(pantalla->logicalDotsPerInch())) : 96;
}

void TvnxEscalamientoFuncs::FijarPixelesPorPulgada(int aPPI)
{
    gPPIFijo = aPPI;
}

int TvnxEscalamientoFuncs::EscalaSistema()
{
    // As a percentage: 120 PPI gives 125, and 144 gives 150.
    return Redondear(PixelesPorPulgada() / 0.96);
}

int TvnxEscalamientoFuncs::GetHeightFont(int aOriginalSize, int aEscala)
{
    const long double ppi = PixelesPorPulgada();
    // The PPI divides out and multiplies back, leaving size × scale / 72 negated: (8, 125) gives
    // 13.9, so -14. Callers negate it again.
    return -static_cast<int>(std::nearbyintl(static_cast<long double>(aOriginalSize) * aEscala / ppi * ppi / 72.0L));
}

double TvnxEscalamientoFuncs::GetEscalaMonitorPrincipal()
{
    return PixelesPorPulgada() / 96.0;
}

bool TvnxEscalamientoFuncs::EsResolucionesPv(const QString& AClassName)
{
    static const QStringList clases{"TVentasDocForm",
                                    "TDevVentasPvForm",
                                    "TOrdenesVentaForm",
                                    "TCotizacionesPVForm",
                                    "TComandosTouchForm",
                                    "TDlgCambiarFormaCobro",
                                    "TDlgLiqConEfeForm",
                                    "TDlgMuestraDonativosConImagenForm",
                                    "TDlgProcesaTarjetaForm"};
    return clases.contains(AClassName, Qt::CaseSensitive);
}

void TvnxEscalamientoFuncs::AjustarFuentes(QWidget* aForm, int aEscala)
{
    if (aEscala <= 0)
        aEscala = 100;
    const double factor = FactorEscala(aForm);
    // Labels keep the size the rescale gave them, also when their container changes.
    ParaCadaControl(aForm, [](QWidget* control) {
        // Giving each label without its own font an explicit copy sets WA_SetFont, so the second
        // pass's container font changes no longer reach labels; this pass must finish first.
        if (qobject_cast<QLabel*>(control) != nullptr && !control->testAttribute(Qt::WA_SetFont))
            control->setFont(control->font());
    });
    ParaCadaControl(aForm, [&](QWidget* control) {
        if (auto* rico = qobject_cast<QTextEdit*>(control)) {
            // Text edits use the form's own factor, not aEscala: a form at 120 PPI gets Zoom 125
            // and a height of 14.
            const int zoom = Redondear(factor * 100);
            rico->setProperty("Zoom", zoom);
            FijarAltura(rico, -GetHeightFont(8, zoom));
        } else if (qobject_cast<QTreeView*>(control) != nullptr) {
            // Tree views get 10 points and the other non-label controls 8, both at aEscala.
            FijarAltura(control, -GetHeightFont(10, aEscala));
        } else if (qobject_cast<QLabel*>(control) == nullptr) {
            FijarAltura(control, -GetHeightFont(8, aEscala));
        }
    });
}

void TvnxEscalamientoFuncs::EscalarForma(QWidget* aForm, const TNotifyEvent& aOnTerminateEscala)
{
    FOnTerminateEscala = aOnTerminateEscala;
    EscalarForma(aForm);
}

void TvnxEscalamientoFuncs::EscalarForma(QWidget* aForm)
{
    const QString caption = aForm->windowTitle();
    // The main-form tag swaps in CaptionFormaPrincipal while LeerZoom runs, and the title is put
    // back on both paths.
    if (Tag(aForm) == TagFormaPrincipal)
        aForm->setWindowTitle(CaptionFormaPrincipal);
    int zoom;
    try {
        zoom = LeerZoom(aForm);
    } catch (...) {
        aForm->setWindowTitle(caption);
        throw;
    }
    aForm->setWindowTitle(caption);

    const auto terminar = [&] {
        if (FCargarDimensiones)
            RestaurarDimensiones(aForm);
        if (FOnTerminateEscala) {
            // The callback is moved out and cleared before the call, so it runs at most once and
            // may set a new one.
            const TNotifyEvent evento = std::move(FOnTerminateEscala);
            FOnTerminateEscala = nullptr;
            evento(aForm);
        }
    };
    try {
        // Zoom 125 on a form at 96 PPI differs, so the form goes to 120 PPI with fonts at 125. A
        // zoom of 0 also differs: it becomes 100, the PPI stays and only fonts are reset.
        if (!MismaEscala(FactorEscala(aForm) * 100, zoom)) {
            if (zoom <= 0)
                zoom = 100;
            ReescalarPPI(aForm, Redondear(zoom * 0.96));
            AjustarFuentes(aForm, zoom);
        }
    } catch (...) {
        // Dimensions and the callback still run when scaling throws, and the exception is then
        // rethrown.
        terminar();
        throw;
    }
    terminar();
}

void TvnxEscalamientoFuncs::EscalarFormaByFormaPrincipal(QWidget* aForm)
{
    FTagAnterior = Tag(aForm);
    // Scaled as the main form with dimension restore off; the callback, which runs after the
    // restore check, turns the restore back on and puts back the old tag.
    SetTag(aForm, TagFormaPrincipal);
    FCargarDimensiones = false;
    FOnTerminateEscala = [this](QObject* Sender) {
        FCargarDimensiones = true;
        SetTag(Sender, FTagAnterior);
    };
    EscalarForma(aForm);
}

void TvnxEscalamientoFuncs::EscalarMsgDialog(QWidget* aForm, int aEscala)
{
    // Only the PPI changes here, with no font pass: an owner at 1.25 gives 125 and 120 PPI.
    if (!MismaEscala(aEscala / 100.0, FactorEscala(aForm)))
        ReescalarPPI(aForm, Redondear(aEscala * 0.96));
}

void TvnxEscalamientoFuncs::EscalarDialogo(QWidget* aForm, const TNotifyEvent& aOnTerminateEscala,
                                           bool aEscalarByFormaPrincipal)
{
    const auto terminar = [&] {
        if (aOnTerminateEscala)
            aOnTerminateEscala(aForm);
    };
    try {
        // The owner is the parent's top-level window; with no owner, or when asked, the dialog is
        // scaled as the main form.
        QWidget* owner = aForm->parentWidget() != nullptr ? aForm->parentWidget()->window() : nullptr;
        if (owner != nullptr && !aEscalarByFormaPrincipal)
            EscalarMsgDialog(aForm, Redondear(FactorEscala(owner) * 100));
        else
            EscalarFormaByFormaPrincipal(aForm);
    } catch (...) {
        terminar();
        throw;
    }
    terminar();
}

void TvnxEscalamientoFuncs::EscalarFormaPrincipal(QWidget* aForm, int aEscala, const TNotifyEvent& aOnTerminateEscala)
{
    const QString caption = aForm->windowTitle();
    aForm->setWindowTitle(CaptionFormaPrincipal);
    try {
        // Dimensions are saved under the main-form caption before rescaling and restored after it;
        // the callback gets a null sender.
        GuardarDatosForma(aForm, false);
    } catch (...) {
        aForm->setWindowTitle(caption);
        throw;
    }
    aForm->setWindowTitle(caption);
    ReescalarPPI(aForm, Redondear(aEscala * 0.96));
    RestaurarDimensiones(aForm);
    if (aOnTerminateEscala)
        aOnTerminateEscala(nullptr);
}

bool TvnxEscalamientoFuncs::EsEscalaValida(const QString& aEscala, int& aEscalaValida, bool aValidarSistemaOperativo)
{
    bool ok = false;
    const int valor = aEscala.toInt(&ok);
    if (!ok)
        return false;
    // The output is set before the range checks, so it holds the parsed value even when false is
    // returned; a non-number leaves it untouched.
    aEscalaValida = valor;
    const int sistema = EscalaSistema();
    if (aValidarSistemaOperativo) {
        // With the system check any integer passes, and the output is capped at EscalaMaxima only
        // when the system scale is above it.
        if (sistema > EscalaMaxima)
            aEscalaValida = EscalaMaxima;
        return true;
    }
    if (valor > EscalaMaxima || valor < 100)
        return false;
    // A value in range but below the system scale shows an error and returns false, e.g. system
    // 150 with value 125.
    if (valor < sistema) {
        QString mensaje = QStringLiteral("No es posible indicar una escala menor a la escala del sistema operativo");
        if (sistema > EscalaMaxima)
            mensaje += QStringLiteral(" o al valor máximo soportado por Velantix");
        mensaje += QStringLiteral(" (%1%).").arg(EscalaSistemaMaxima());
        MensajeError(nullptr, mensaje);
        return false;
    }
    return true;
}

void TvnxEscalamientoFuncs::CargarIcono(TvnxImagen* AImagen, int AIcono)
{
    QString recurso;
    QStyle::StandardPixmap sistema = QStyle::SP_MessageBoxInformation;
    // Question and information share MSG_INFO but get different style fallbacks; any other id
    // loads nothing and falls back to the information icon.
    switch (AIcono) {
    case IDI_HAND: recurso = QStringLiteral("MSG_ERROR"); sistema = QStyle::SP_MessageBoxCritical; break;
    case IDI_EXCLAMATION: recurso = QStringLiteral("MSG_WARNING"); sistema = QStyle::SP_MessageBoxWarning; break;
    case IDI_ASTERISK: recurso = QStringLiteral("MSG_INFO"); break;
    case IDI_QUESTION: recurso = QStringLiteral("MSG_INFO"); sistema = QStyle::SP_MessageBoxQuestion; break;
    default: break;
    }
    if (!recurso.isEmpty() &&
        TvnxManejadorImagenes::LoadFromResource(AImagen, TvnxManejadorImagenes::ModuloPrograma(), recurso,
                                                TvnxManejadorImagenes::RT_RCDATA, TvnxFormatoImagen::Other,
                                                TvnxInterpolacion::HighQualityCubic, false)) {
        AImagen->SetAutoSize(false);
        AImagen->SetStretch(true);
        AImagen->SetProportional(true);
        return;
    }
    // Without our own picture, the style's icon at its own size.
    AImagen->SetPicture(QApplication::style()->standardIcon(sistema).pixmap(32).toImage());
    AImagen->SetAutoSize(true);
    AImagen->SetStretch(false);
    AImagen->SetProportional(false);
}
