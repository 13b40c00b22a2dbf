#pragma once
// The calculator window: a display and 20 flat buttons (digits, the four
// operators, "=", "+/-", ".", "CE", "C", "Del"), worked by mouse or keyboard,
// and the routine that runs it for a value.
#include "vnxCalculadora.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>

#include <array>

// One flat button of the calculator. Its colour tells its state: normal,
// under the mouse, pressed, or marked (the pending operation, or "=" while a
// result is shown), which the mouse does not change.
class TvnxBotonCalculadora : public QWidget {
    Q_OBJECT
public:
    enum Grupo { Digito, OperadorCalc, PuntoSigno, Borrado };

    TvnxBotonCalculadora(const QString& aCaption, Grupo aGrupo, QWidget* aParent);

    QString Caption() const { return FCaption; }
    Grupo GrupoBoton() const { return FGrupo; }
    QColor Color() const;
    void setMarcado(bool aValor);
    bool Marcado() const { return FMarcado; }
    void setPresionado(bool aValor);
    void ReiniciarColor();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* aEvento) override;
    void enterEvent(QEnterEvent* aEvento) override;
    void leaveEvent(QEvent* aEvento) override;
    void mousePressEvent(QMouseEvent* aEvento) override;
    void mouseReleaseEvent(QMouseEvent* aEvento) override;

private:
    QString FCaption;
    Grupo FGrupo;
    bool FEncima = false;
    bool FPresionado = false;
    bool FMarcado = false;
};

class TCalculadoraForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalculadoraForm(QWidget* aOwner = nullptr);
    ~TCalculadoraForm() override;

    QString StrNum() const { return FStrNum; }
    void setStrNum(const QString& aValor) { FStrNum = aValor; }
    // Checks and normalises StrNum: false when it holds more than 12 integer
    // digits; otherwise StrNum becomes its value rounded to 12 characters.
    bool ValidaNumero();

    TvnxCalculadora& Calculadora() { return *FCalculadora; }
    // The text on the display ("Error" in the error state).
    QString TextoPantalla() const { return lblPantalla->text(); }
    QLabel* Pantalla() const { return lblPantalla; }
    QMenu* MenuPantalla() const { return FMenuPantalla; }
    // The button with that caption ("7", "÷", "=", "CE", ...), or null.
    TvnxBotonCalculadora* Boton(const QString& aCaption) const;
    // What a click on the button with that caption does.
    void Pulsar(const QString& aCaption);
    // Puts the displayed text, separators included, on the clipboard.
    void Copiar();

protected:
    void showEvent(QShowEvent* aEvento) override;
    void keyPressEvent(QKeyEvent* aEvento) override;
    void keyReleaseEvent(QKeyEvent* aEvento) override;

private:
    void Digito(QChar aDigito);
    void Punto();
    void CambiarSigno();
    void Operador(TEnumOp aOperacion);
    void Igual();
    void BorrarEntrada();
    void Limpiar();
    void Retroceso();
    void MostrarNumero();
    void PintarOperacion();
    double NumeroMostrado() const;
    bool EnError() const { return FCalculadora->Operacion == opError; }
    // The button a key stands for ("" when none).
    QString BotonDeTecla(const QKeyEvent* aEvento) const;

    TvnxCalculadora* FCalculadora;
    QString FStrNum;
    bool FTieneNum = false;
    int FPrecision = 12;
    bool FEscalada = false;
    QLabel* lblPantalla;
    QMenu* FMenuPantalla;
    std::array<TvnxBotonCalculadora*, 20> FBotones{};
};

// Runs the calculator for aValor, owned by aOwner. An operator character
// ("*", "+", "-", "/") presets that operation on the value. On OK aValor takes
// the result. Answers the modal result; 0 when the value has more than 12
// digits (refused with the error box, nothing shown).
int EjecutarCalculadora(QWidget* aOwner, QChar aOperador, double& aValor);

// The refusal of a value the calculator cannot hold.
QString TextoCalculadoraExcedida();
