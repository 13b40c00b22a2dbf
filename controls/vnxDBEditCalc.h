#pragma once
// The suite's numeric data edit with a calculator button: the button, Alt+Down
// or F4 open the calculator on the edit's value, and so does an operator
// typed after a value; the accepted result is written back into the edit.
#include "vnxDBEdit.h"

#include <QToolButton>

class TvnxImgLst16;

class TvnxDBEditCalc : public TvnxDBEdit {
    Q_OBJECT
    Q_PROPERTY(int ButtonStyle MEMBER ButtonStyle)
    Q_PROPERTY(int ButtonEffects MEMBER ButtonEffects)
    Q_PROPERTY(bool ShowButton READ ShowButton WRITE setShowButton)
public:
    // The button's look, as the suite's combo button offers it.
    enum { cbsEllipsis, cbsDownArrow, cbsCustom };
    static constexpr int IndiceGlifo = 254; // "CalcBtn" in the main collection

    explicit TvnxDBEditCalc(QWidget* parent = nullptr);

    int ButtonWidth() const { return FButtonWidth; }
    void setButtonWidth(int aAncho);
    bool ShowButton() const { return FShowButton; }
    void setShowButton(bool aValor);
    QToolButton* Button() const { return FBoton; }
    QWidget* ButtonContainer() const { return FContenedor; }

    // Opens the calculator on the edit's value (the button's click).
    void BtnClick();
    // The same with an operation preset by its character ("*", "+", "-", "/").
    void AbrirCalculadora(QChar aOperador);

    int ButtonStyle = cbsCustom;
    int ButtonEffects = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether a typed character opens the calculator instead of being inserted.
    bool AbreCalculadora(QChar c) const;
    void Acomodar();

    QWidget* FContenedor;
    QToolButton* FBoton;
    TvnxImgLst16* FImagenes;
    int FButtonWidth = 0;
    bool FShowButton = true;
};
