#pragma once
// The suite's database session: one object that attaches to one database,
// runs one statement or stored procedure at a time, steers one main
// transaction with a single owner, takes named semaphores, draws new
// identifiers and reads the server's clock. Failures of database work leave
// it as TvnxExceptionBaseDatos.
#include "ParametrosDeSesion.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <string>
#include <typeinfo>

class QIODevice;
class TvnxMemTable;

enum TvnxTransactionType { trntpSnapShot = 0, trntpReadCommitted = 1, trntpReadCommittedRV = 2 };

// The run-time class of whoever starts or ends the main transaction.
// Ownership goes by class, not by object: two objects of one class are one owner.
class SenderClass {
public:
    template <class T>
    SenderClass(const T& sender) : FNombre(typeid(sender).name()) {}
    template <class T>
    SenderClass(T* sender) : FNombre(typeid(*sender).name()) {}

    const std::string& Nombre() const { return FNombre; }

private:
    std::string FNombre;
};

class TvnxSesionBD {
public:
    TvnxSesionBD();
    virtual ~TvnxSesionBD();
    TvnxSesionBD(const TvnxSesionBD&) = delete;
    TvnxSesionBD& operator=(const TvnxSesionBD&) = delete;

    // A label for the creator; the session never reads it.
    QString Nombre;
    TvnxParametrosDeSesion& ParametrosDeSesion() { return *FParametrosDeSesion; }

    virtual void Conectar() = 0;
    virtual void Desconectar() = 0;
    virtual bool SesionConectada() = 0;
    virtual bool ValidarUsuario(const QString& usuario, const QString& password) = 0;

    virtual void SetQuery(const QString& sql) = 0;
    virtual void SetQueryParamAsString(const QString& nombre, const QString& valor) = 0;
    virtual void SetQueryParamAsInteger(const QString& nombre, qint32 valor) = 0;
    virtual void SetQueryParamAsDouble(const QString& nombre, double valor) = 0;
    virtual void SetQueryParamAsBoolean(const QString& nombre, bool valor) = 0;
    virtual void SetQueryParamAsDate(const QString& nombre, const QDate& valor) = 0;
    virtual void SetQueryParamAsDateTime(const QString& nombre, const QDateTime& valor) = 0;
    virtual void SetQueryParamAsVariant(const QString& nombre, const QVariant& valor) = 0;
    virtual void SetQueryParamToNull(const QString& nombre) = 0;
    virtual void SetQueryParamAsStream(const QString& nombre, QIODevice& valor) = 0;
    // A select needs the caller's table (filled and left detached); any other statement takes none.
    virtual void EjecutarQuery(TvnxMemTable* tabla = nullptr) = 0;

    virtual void SetProc(const QString& nombre) = 0;
    virtual void SetProcParamAsString(const QString& nombre, const QString& valor) = 0;
    virtual void SetProcParamAsInteger(const QString& nombre, qint32 valor) = 0;
    virtual void SetProcParamAsDouble(const QString& nombre, double valor) = 0;
    virtual void SetProcParamAsBoolean(const QString& nombre, bool valor) = 0;
    virtual void SetProcParamAsDate(const QString& nombre, const QDate& valor) = 0;
    virtual void SetProcParamAsDateTime(const QString& nombre, const QDateTime& valor) = 0;
    virtual void SetProcParamToNull(const QString& nombre) = 0;
    virtual void EjecutarProc() = 0;
    virtual QString GetProcParamAsString(const QString& nombre) = 0;
    virtual qint32 GetProcParamAsInteger(const QString& nombre) = 0;
    virtual double GetProcParamAsDouble(const QString& nombre) = 0;
    virtual bool GetProcParamAsBoolean(const QString& nombre) = 0;
    virtual QDateTime GetProcParamAsDate(const QString& nombre) = 0;
    virtual QDateTime GetProcParamAsDateTime(const QString& nombre) = 0;

    virtual void SetTransactionType(TvnxTransactionType tipo, bool espera) = 0;
    virtual void StartTransaction(const SenderClass& sender) = 0;
    virtual void CommitTransaction(const SenderClass& sender) = 0;
    virtual void RollbackTransaction(const SenderClass& sender) = 0;

    virtual void TomarSemaforo(const QString& clave) = 0;
    virtual void LiberarSemaforo(const QString& clave) = 0;

    virtual qint32 GenId(const QString& nombre) = 0;
    virtual QDateTime GetFechaHoraServer() = 0;

    qint32 RowsAffected() const { return FLastRowsAffected; }
    // 0 stands for "no identifier" and is sent as NULL.
    void SetQueryParamAsId(const QString& nombre, qint32 valor);

    bool IniciaTranUnica(const SenderClass& sender);
    bool TerminaTranUnica(const SenderClass& sender);
    bool TranUnica() const { return !FClassNameTransaction.empty(); }

    // How often and how far apart TomarSemaforo tries a key held by somebody else.
    void SetSemaforoIntentos(qint32 intentos) { FSemafIntentos = intentos; }
    void SetSemaforoPausa(std::chrono::milliseconds pausa) { FSemafTiempoEntreReintentos = pausa; }

protected:
    qint32 FLastRowsAffected = 0;
    qint32 FSemafIntentos = 100;                          // attempts TomarSemaforo starts with
    qint32 FSemafMaxReintentos = FSemafIntentos;          // attempts left in TomarSemaforo
    std::chrono::milliseconds FSemafTiempoEntreReintentos{500};

private:
    std::unique_ptr<TvnxParametrosDeSesion> FParametrosDeSesion;
    std::string FClassNameTransaction;                    // owner of the main transaction; empty when none
};
