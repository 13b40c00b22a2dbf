#pragma once
// Form scaling: every window can be shown at its own zoom percentage (escala,
// 100 = 96 pixels per inch, at most 175), independent of the monitor, and
// dialogs follow the scale of the window that opened them. One process-wide
// service does it; a window's current scale is kept with the window.
#include <QString>

#include <functional>

class QObject;
class QWidget;
class TvnxImagen;

using TNotifyEvent = std::function<void(QObject* Sender)>;

// ---- Arithmetic -------------------------------------------------------------

// Round to nearest, ties to even.
int Redondear(double aValor);
// a × b ÷ c rounded half away from zero; -1 when c is 0. In a namespace of
// its own: the Windows headers declare a global MulDiv of their own.
namespace vnx {
int MulDiv(int a, int b, int c);
}
// Scale factors and escalas compare equal within 0.01 (half a step, less a hair).
bool MismaEscala(double a, double b);

// ---- A window's scale -----------------------------------------------------------

// The tag every component of the suite carries (0 when never set).
int Tag(const QObject* aComponente);
void SetTag(QObject* aComponente, int aTag);

// The pixels per inch a window is laid out for (96 until it is first rescaled).
int PPIForma(const QWidget* aForma);
// PPIForma ÷ 96.
double FactorEscala(const QWidget* aForma);
// n pixels at the window's current scale.
int ScaleValue(const QWidget* aForma, int n);
// Rescales a window and all its controls to new pixels per inch: the window's
// client size, the geometry of every control not placed by a layout, and
// every font (converted to pixel heights). Windows it owns are left alone.
void ReescalarPPI(QWidget* aForma, int aPPI);

// ---- The service ------------------------------------------------------------------

class TvnxEscalamientoFuncs {
public:
    static constexpr int EscalaMaxima = 175;
    // Tag that marks a window scaled by the main window's zoom.
    static constexpr int TagFormaPrincipal = 998;
    static inline const QString CaptionFormaPrincipal = QStringLiteral("Ventana principal");

    // Qt must not scale on its own: call before the application object exists.
    static void PrepararAplicacion();
    // Creates the single instance (if none exists); it is freed with the application.
    static void CrearEscalamientoFuncs();
    static TvnxEscalamientoFuncs& Instancia();

    // The screen's pixels per inch (primary screen), or the value fixed here
    // (0 goes back to the screen's) for hosts whose screen reports none.
    static int PixelesPorPulgada();
    static void FijarPixelesPorPulgada(int aPPI);
    // Round(PPI ÷ 0.96).
    static int EscalaSistema();

    void EscalarDialogo(QWidget* aForm, const TNotifyEvent& aOnTerminateEscala, bool aEscalarByFormaPrincipal);
    void EscalarMsgDialog(QWidget* aForm, int aEscala);
    void EscalarForma(QWidget* aForm);
    void EscalarForma(QWidget* aForm, const TNotifyEvent& aOnTerminateEscala);
    void EscalarFormaByFormaPrincipal(QWidget* aForm);
    void EscalarFormaPrincipal(QWidget* aForm, int aEscala, const TNotifyEvent& aOnTerminateEscala);
    bool EsEscalaValida(const QString& aEscala, int& aEscalaValida, bool aValidarSistemaOperativo);

    static int GetHeightFont(int aOriginalSize, int aEscala);
    static double GetEscalaMonitorPrincipal();
    static bool EsResolucionesPv(const QString& AClassName);

    // System icons of the message dialogs.
    static constexpr int IDI_HAND = 32513;
    static constexpr int IDI_QUESTION = 32514;
    static constexpr int IDI_EXCLAMATION = 32515;
    static constexpr int IDI_ASTERISK = 32516;
    static void CargarIcono(TvnxImagen* AImagen, int AIcono);

    bool CargarDimensiones() const { return FCargarDimensiones; }

private:
    TvnxEscalamientoFuncs() = default;
    void AjustarFuentes(QWidget* aForm, int aEscala);

    TNotifyEvent FOnTerminateEscala;
    int FTagAnterior = 0;
    bool FCargarDimensiones = true;
};
