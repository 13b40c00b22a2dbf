#pragma once
// The suite's error types. The message is always the complete user-visible
// text; the four context fields let handlers branch without parsing it.
#include "Exception.h"

#include <QString>

// Codes carried in CodigoError. Code 9 is not used.
namespace CodigoErrorBD {
constexpr int NoClasificado = 0;          // the driver's own message
constexpr int YaConectada = 1;
constexpr int SinAccesoBaseDatos = 2;     // Firebird I/O error on the file
constexpr int UsuarioInvalido = 3;
constexpr int SinContactoServidor = 4;    // server unavailable or network error
constexpr int LlaveForanea = 5;
constexpr int LlaveDuplicada = 6;
constexpr int ConflictoConcurrencia = 7;  // deadlock, lock conflict, update conflict, lock time-out
constexpr int ExcepcionUsuarioBD = 8;     // exception raised by the database's own code
constexpr int TomarSemaforo = 10;
constexpr int LiberarSemaforo = 11;
constexpr int ODSNoSoportado = 12;
} // namespace CodigoErrorBD

class TvnxException : public qm::Exception {
public:
    TvnxException(const QString& AMessage, int ACodigoError, const QString& AClase,
                  const QString& AOperacion, const QString& AReferencia);
    TvnxException(const QString& AMessage, int ACodigoError, const QString& AReferencia);

    QString Message() const;

    int CodigoError() const { return FCodigoError; }
    void SetCodigoError(int value) { FCodigoError = value; }
    const QString& Clase() const { return FClase; }
    void SetClase(const QString& value) { FClase = value; }
    const QString& Operacion() const { return FOperacion; }
    void SetOperacion(const QString& value) { FOperacion = value; }
    const QString& Referencia() const { return FReferencia; }
    void SetReferencia(const QString& value) { FReferencia = value; }

private:
    int FCodigoError;
    QString FClase;
    QString FOperacion;
    QString FReferencia;
};

// Its type alone marks a failure of database work.
class TvnxExceptionBaseDatos : public TvnxException {
public:
    using TvnxException::TvnxException;
};
