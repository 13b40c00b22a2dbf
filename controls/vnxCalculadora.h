#pragma once
// The arithmetic of the suite's four-function calculator: one pending
// operation on a first operand, results kept to 12 significant characters and
// refused beyond 12 integer digits.
#include <QString>

enum TEnumOp { opSinOperacion, opIgual, opSuma, opResta, opMult, opDiv, opError };

class TvnxCalculadora {
public:
    TEnumOp Operacion = opSinOperacion;
    double NumOperacion = 0;
    int Precision = 12;

    // NumOperacion (Operacion) aNumOperacion, rounded to Precision
    // characters; an arithmetic failure or a result beyond Precision integer
    // digits sets Operacion to opError (the returned value is then meaningless).
    double GetResultado(double aNumOperacion);
};

// The largest amount the calculator takes: 10^aPrecision − 1.
double MaximoCalculadora(int aPrecision);
// Whether |aValor| exceeds that amount (within 0.000001).
bool ExcedeCalculadora(double aValor, int aPrecision);
// aValor rounded, ties to even, to 10^(L − aPrecision), L being the length of
// the decimal text of its truncated value (a minus sign counts).
double RedondearCalculadora(double aValor, int aPrecision);
// The shortest decimal text of a rounded value ("." as decimal point, no
// exponent, no grouping): 0.66666666667, -8, 1234567.5.
QString TextoCalculadora(double aValor, int aPrecision);
// The calculator's text with "," every three digits left of the decimal
// point (or of an "E", or of the end), never after a leading minus sign.
QString AgruparCalculadora(const QString& aTexto);
// The digits of a number's text: every character but "." and "-".
int DigitosCalculadora(const QString& aTexto);
// The number in a calculator text ("." decimal point); false when it is none.
bool LeerNumeroCalculadora(const QString& aTexto, double* aValor);
