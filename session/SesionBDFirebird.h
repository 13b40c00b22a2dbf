/*
 * Implements the TvnxSesionBD interface over data-access objects that the session holds by
 * unique_ptr, so the session owns and frees them. Statements run as a build-then-execute cycle:
 * SetQuery or SetProc, then the parameter setters, then EjecutarQuery or EjecutarProc. The
 * transaction and semaphore calls sit beside that cycle.
 */
#pragma once
// The database session over the suite's Firebird data-access classes.
#include "SesionBD.h"

#include <memory>

// Forward declarations keep the data-access headers out of every file that includes this one. The
// unique_ptr fields below need complete types only where the class's special members are defined.
class TvnxDADatabase;
class TvnxDATransaction;
class TvnxDADataset;
class TvnxDAQuery;
class TvnxDAStoredProc;
class TvnxDAParam;
class TvnxDAFirebirdError;

class TvnxSesionBDFirebird : public TvnxSesionBD {
public:
    TvnxSesionBDFirebird();
    // Must be defined out of line, where the forward-declared types are complete, because
    // destroying a unique_ptr to an incomplete type does not compile.
    ~TvnxSesionBDFirebird() override;

    void Conectar() override;
    void Desconectar() override;
    bool SesionConectada() override;
    bool ValidarUsuario(const QString& usuario, const QString& password) override;

    void SetQuery(const QString& sql) override;
    void SetQueryParamAsString(const QString& nombre, const QString& valor) override;
    void SetQueryParamAsInteger(const QString& nombre, qint32 valor) override;
    void SetQueryParamAsDouble(const QString& nombre, double valor) override;
    void SetQueryParamAsBoolean(const QString& nombre, bool valor) override;
    void SetQueryParamAsDate(const QString& nombre, const QDate& valor) override;
    void SetQueryParamAsDateTime(const QString& nombre, const QDateTime& valor) override;
    void SetQueryParamAsVariant(const QString& nombre, const QVariant& valor) override;
    void SetQueryParamToNull(const QString& nombre) override;
    void SetQueryParamAsStream(const QString& nombre, QIODevice& valor) override;
    // Default arguments on a virtual come from the static type of the call, so a call through a
    // TvnxSesionBD reference gets the base declaration's default, not this nullptr.
    void EjecutarQuery(TvnxMemTable* tabla = nullptr) override;

    void SetProc(const QString& nombre) override;
    void SetProcParamAsString(const QString& nombre, const QString& valor) override;
    void SetProcParamAsInteger(const QString& nombre, qint32 valor) override;
    void SetProcParamAsDouble(const QString& nombre, double valor) override;
    void SetProcParamAsBoolean(const QString& nombre, bool valor) override;
    void SetProcParamAsDate(const QString& nombre, const QDate& valor) override;
    void SetProcParamAsDateTime(const QString& nombre, const QDateTime& valor) override;
    void SetProcParamToNull(const QString& nombre) override;
    void EjecutarProc() override;
    QString GetProcParamAsString(const QString& nombre) override;
    qint32 GetProcParamAsInteger(const QString& nombre) override;
    double GetProcParamAsDouble(const QString& nombre) override;
    bool GetProcParamAsBoolean(const QString& nombre) override;
    // Returns QDateTime although the matching setter takes a QDate, so callers that want the day
    // take its date part.
    QDateTime GetProcParamAsDate(const QString& nombre) override;
    QDateTime GetProcParamAsDateTime(const QString& nombre) override;

    void SetTransactionType(TvnxTransactionType tipo, bool espera) override;
    void StartTransaction(const SenderClass& sender) override;
    void CommitTransaction(const SenderClass& sender) override;
    void RollbackTransaction(const SenderClass& sender) override;

    void TomarSemaforo(const QString& clave) override;
    void LiberarSemaforo(const QString& clave) override;

    qint32 GenId(const QString& nombre) override;
    QDateTime GetFechaHoraServer() override;

    // For callers that need the data-access classes directly.
    TvnxDADatabase& GetDatabase() { return *FBD; }

private:
    // These return references, so a setter writes into the stored parameter object in place rather
    // than into a copy.
    TvnxDAParam& ParamQuery(const QString& nombre);
    TvnxDAParam& ParamProc(const QString& nombre);
    // The main transaction as the session's own, for GenId and GetFechaHoraServer.
    template <class Trabajo>
    auto EnTransaccionPropia(Trabajo trabajo);

    // Declared in creation order, so they are destroyed statements first,
    // then transactions, then databases: nothing outlives what it refers to.
    bool FQuerySelect = false;
    std::unique_ptr<TvnxDADatabase> FBD;
    std::unique_ptr<TvnxDADatabase> FDBAux;
    std::unique_ptr<TvnxDATransaction> FTransaction;
    std::unique_ptr<TvnxDATransaction> FTransactionSemaforo;
    std::unique_ptr<TvnxDADataset> FDataSet;
    std::unique_ptr<TvnxDAQuery> FQuery;
    std::unique_ptr<TvnxDAQuery> FQuerySemaforo;
    std::unique_ptr<TvnxDAStoredProc> FStoredProcedure;
};
