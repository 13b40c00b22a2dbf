/*
 * Implements the session on Firebird through the TvnxDA classes: one database object carries the
 * session's attachment, and a second is attached only while ValidarUsuario checks a login. A query
 * and a dataset share the main transaction, and SetQuery decides which of them gets the statement
 * and its parameters; the stored procedure uses that transaction too. Semaphore inserts and
 * deletes run on a transaction of their own and commit at once. Calls on the main transaction pass
 * through the base class's ownership record, so only the owning class starts, commits or rolls
 * back, and driver errors leave as TvnxExceptionBaseDatos.
 */
#include "SesionBDFirebird.h"

#include "IndicacionOcupado.h"
#include "TraduccionErrores.h"
#include "ParametrosLineaComando.h"
#include "ReglasSentencias.h"

#include "DADatabase.h"
#include "DAErrors.h"
#include "MemTable.h"
#include "DAQuery.h"
#include "DAStoredProc.h"
#include "DATransaction.h"
#include "DAValue.h"

#include <QIODevice>

#include <thread>

using SesionErrores::ClaseSesion;

namespace {

// Character set that prepararAdjunto writes into the options of every attachment.
const QString kCharset = QStringLiteral("ISO8859_1");
// Every attachment of the suite's programs carries this role.
const QString kParametroRol = QStringLiteral("sql_role_name=BXBTPCJ_JRVFRNTC");
const QString kInsertarSemaforo =
    QStringLiteral("INSERT INTO SEMAFOROS (CLAVE_SEMAF, USUARIO) VALUES (:CLAVE_SEMAF, :USUARIO)");
const QString kBorrarSemaforo = QStringLiteral("DELETE FROM SEMAFOROS WHERE CLAVE_SEMAF = :CLAVE_SEMAF");

// For DatabasePath "srv:/datos/" and NombreBD "empresa1" this gives "srv:/datos/empresa1.fdb"; no
// separator is added.
QString archivoBD(const TvnxParametrosDeSesion& p)
{
    return p.DatabasePath + p.NombreBD + QStringLiteral(".fdb");
}

// The connection named in the attach messages is command-line argument 5.
// Only that argument is read: a malformed company id elsewhere on the command
// line must not replace the attach error the user needs to see.
QString nombreConexion()
{
    return TvnxParametrosLineaComando::Argumento(TvnxParametrosLineaComando::ArgumentosDelPrograma(), 5);
}

void prepararAdjunto(TvnxDADatabase& bd, const TvnxParametrosDeSesion& p, const QString& usuario,
                     const QString& password)
{
    bd.SetDatabaseName(archivoBD(p));
    // Clearing first drops the parameters of any earlier attach, including the role that Conectar
    // appends, so each attach starts from user and password alone.
    bd.DBParams().clear();
    bd.Options().Charset = kCharset;
    bd.DBParams() << QStringLiteral("user_name=") + usuario << QStringLiteral("password=") + password;
}

// The driver's message becomes the user text; the code comes from
// SesionErrores::CodigoErrorSentencia, and Referencia stays empty.
TvnxExceptionBaseDatos errorSentencia(const TvnxDAFirebirdError& e, const QString& operacion)
{
    return TvnxExceptionBaseDatos(e.Message(), SesionErrores::CodigoErrorSentencia(e.ErrorCode()), ClaseSesion,
                                  operacion, QString());
}

QString sOn(bool valor)
{
    // Booleans travel as the strings S and N; GetProcParamAsBoolean reads only an exact S as true.
    return valor ? QStringLiteral("S") : QStringLiteral("N");
}

} // namespace

TvnxSesionBDFirebird::TvnxSesionBDFirebird()
    : FBD(std::make_unique<TvnxDADatabase>()),
      FDBAux(std::make_unique<TvnxDADatabase>()),
      FTransaction(std::make_unique<TvnxDATransaction>()),
      FTransactionSemaforo(std::make_unique<TvnxDATransaction>()),
      FDataSet(std::make_unique<TvnxDADataset>()),
      FQuery(std::make_unique<TvnxDAQuery>()),
      FQuerySemaforo(std::make_unique<TvnxDAQuery>()),
      FStoredProcedure(std::make_unique<TvnxDAStoredProc>())
{
    // Both database objects get the same client library, no login dialog and dialect 3, so
    // ValidarUsuario attaches the way Conectar does.
    for (TvnxDADatabase* bd : {FBD.get(), FDBAux.get()}) {
        bd->SetLibraryName(QStringLiteral("fbclient.dll"));
        bd->SetUseLoginPrompt(false);
        bd->SetSQLDialect(3);
    }
    FTransaction->SetDefaultDatabase(FBD.get());
    // FTransactionSemaforo also targets FBD, so semaphore work uses the session's own attachment
    // but commits apart from the main transaction.
    FTransactionSemaforo->SetDefaultDatabase(FBD.get());
    FBD->SetDefaultTransaction(FTransaction.get());

    FDataSet->SetDatabase(FBD.get());
    FDataSet->SetTransaction(FTransaction.get());
    FQuery->SetDatabase(FBD.get());
    FQuery->SetTransaction(FTransaction.get());
    // Needed so that EjecutarQuery can read RowsAffected after a non-select.
    FQuery->Options().QueryRowsAffected = true;
    FStoredProcedure->SetDatabase(FBD.get());
    FStoredProcedure->SetTransaction(FTransaction.get());

    FQuerySemaforo->SetDatabase(FBD.get());
    FQuerySemaforo->SetTransaction(FTransactionSemaforo.get());
    FQuerySemaforo->SetParamCheck(true);
}

TvnxSesionBDFirebird::~TvnxSesionBDFirebird() = default;

// ---- Attachment ------------------------------------------------------------

void TvnxSesionBDFirebird::Conectar()
{
    const TvnxParametrosDeSesion& p = ParametrosDeSesion();
    // A second Conectar while attached raises the already-connected error instead of attaching
    // again.
    if (FBD->Connected())
        throw SesionErrores::ErrorYaConectada(p);
    prepararAdjunto(*FBD, p, p.Usuario, p.Password);
    // The role is added after the clear in prepararAdjunto; ValidarUsuario's check attachment does
    // not add it.
    FBD->DBParams() << kParametroRol;
    try {
        FBD->Open();
    } catch (const TvnxDAFirebirdError& e) {
        // Only driver errors are translated, here with the Conectar context; any other exception
        // from Open passes through unchanged.
        throw SesionErrores::ErrorAlConectar(e.ErrorCode(), e.Message(), p, nombreConexion(),
                                             SesionErrores::Adjunto::Conectar);
    }
}

void TvnxSesionBDFirebird::Desconectar()
{
    // Detaching an unattached session does nothing.
    if (FBD->Connected())
        FBD->Close();
}

bool TvnxSesionBDFirebird::SesionConectada()
{
    return FBD->Connected();
}

bool TvnxSesionBDFirebird::ValidarUsuario(const QString& usuario, const QString& password)
{
    // The check's own attachment never outlives it, whatever happens.
    struct Desprender {
        TvnxDADatabase& bd;
        ~Desprender()
        {
            // The destructor swallows std::exception so it cannot throw while another exception,
            // such as the attach error, is already leaving the function.
            try {
                if (bd.Connected())
                    bd.Close();
            } catch (const std::exception&) {
                // A failed detach changes nothing in the answer; the client drops the handle.
            }
        }
    } desprender{*FDBAux};

    const TvnxParametrosDeSesion& p = ParametrosDeSesion();
    // The given user and password are used, not the session's own, and the session's attachment on
    // FBD is left untouched.
    prepararAdjunto(*FDBAux, p, usuario, password);
    try {
        FDBAux->Open();
    } catch (const TvnxDAFirebirdError& e) {
        throw SesionErrores::ErrorAlConectar(e.ErrorCode(), e.Message(), p, nombreConexion(),
                                             SesionErrores::Adjunto::ValidarUsuario);
    }
    // Reaching this line means the open succeeded; a refused login leaves as an exception, never
    // as false.
    return true;
}

// ---- Statements ------------------------------------------------------------

void TvnxSesionBDFirebird::SetQuery(const QString& sql)
{
    // Each call closes the chosen object and replaces its statement; the other object keeps
    // whatever it had.
    if (SesionReglas::EsSentenciaSelect(sql)) {
        FDataSet->Close();
        FDataSet->SQL() = QStringList{sql};
        // FQuerySelect decides where ParamQuery looks and which path EjecutarQuery takes, so
        // parameters must be set after SetQuery.
        FQuerySelect = true;
    } else {
        FQuery->Close();
        FQuery->SQL() = QStringList{sql};
        FQuerySelect = false;
    }
}

TvnxDAParam& TvnxSesionBDFirebird::ParamQuery(const QString& nombre)
{
    // Returns the driver's parameter by reference, so the setters write straight into the
    // statement about to run.
    return *(FQuerySelect ? FDataSet->ParamByName(nombre) : FQuery->ParamByName(nombre));
}

void TvnxSesionBDFirebird::SetQueryParamAsString(const QString& nombre, const QString& valor)
{
    ParamQuery(nombre).SetAsString(valor);
}

void TvnxSesionBDFirebird::SetQueryParamAsInteger(const QString& nombre, qint32 valor)
{
    ParamQuery(nombre).SetAsInteger(valor);
}

void TvnxSesionBDFirebird::SetQueryParamAsDouble(const QString& nombre, double valor)
{
    ParamQuery(nombre).SetAsFloat(valor);
}

void TvnxSesionBDFirebird::SetQueryParamAsBoolean(const QString& nombre, bool valor)
{
    ParamQuery(nombre).SetAsString(sOn(valor));
}

void TvnxSesionBDFirebird::SetQueryParamAsDate(const QString& nombre, const QDate& valor)
{
    ParamQuery(nombre).SetAsDate(valor);
}

void TvnxSesionBDFirebird::SetQueryParamAsDateTime(const QString& nombre, const QDateTime& valor)
{
    ParamQuery(nombre).SetAsDateTime(valor);
}

void TvnxSesionBDFirebird::SetQueryParamAsVariant(const QString& nombre, const QVariant& valor)
{
    ParamQuery(nombre).SetAsVariant(valor);
}

void TvnxSesionBDFirebird::SetQueryParamToNull(const QString& nombre)
{
    // An empty QVariant is how a parameter becomes NULL here; SetQueryParamAsId relies on this
    // when the value is 0.
    ParamQuery(nombre).SetAsVariant(QVariant());
}

void TvnxSesionBDFirebird::SetQueryParamAsStream(const QString& nombre, QIODevice& valor)
{
    // Rewinding first makes the whole device load even if it was read or written before.
    valor.seek(0);
    ParamQuery(nombre).LoadFromStream(valor);
}

void TvnxSesionBDFirebird::EjecutarQuery(TvnxMemTable* tabla)
{
    // Declared first, so the busy state also covers the argument checks and ends on every exit.
    AmbitoOcupado ocupado;
    // A select without a table, or a table for a non-select, is refused before any database work,
    // with a plain qm::Exception rather than a database error.
    if (FQuerySelect && tabla == nullptr)
        throw qm::Exception(
            "Método: TvnxSesionBDFirebird.EjecutarQuery, Error: Se intentó ejecutar un query de SELECT sin proporcionar un TClientDataSet");
    if (!FQuerySelect && tabla != nullptr)
        throw qm::Exception(
            "Método: TvnxSesionBDFirebird.EjecutarQuery, Error: Se proporcionó un TClientDataSet al intentar ejecutar un query que no es de SELECT");
    try {
        if (FQuerySelect) {
            // The table is closed before loading and the dataset is closed afterwards, so no
            // cursor stays open between calls.
            tabla->Close();
            FDataSet->Open();
            tabla->LoadFromDataSet(*FDataSet);
            FDataSet->Close();
        } else {
            FQuery->ExecQuery();
            // Read before Close; a select leaves FLastRowsAffected at the count from the last
            // non-select.
            FLastRowsAffected = FQuery->RowsAffected();
            FQuery->Close();
        }
    } catch (const TvnxDAFirebirdError& e) {
        throw errorSentencia(e, QStringLiteral("EjecutarQuery"));
    }
}

// ---- Stored procedures -----------------------------------------------------

void TvnxSesionBDFirebird::SetProc(const QString& nombre)
{
    // Only the name is set; parameters are then addressed by name on the same stored-procedure
    // object.
    FStoredProcedure->SetStoredProcName(nombre);
}

TvnxDAParam& TvnxSesionBDFirebird::ParamProc(const QString& nombre)
{
    return *FStoredProcedure->ParamByName(nombre);
}

void TvnxSesionBDFirebird::SetProcParamAsString(const QString& nombre, const QString& valor)
{
    ParamProc(nombre).SetAsString(valor);
}

void TvnxSesionBDFirebird::SetProcParamAsInteger(const QString& nombre, qint32 valor)
{
    ParamProc(nombre).SetAsInteger(valor);
}

void TvnxSesionBDFirebird::SetProcParamAsDouble(const QString& nombre, double valor)
{
    ParamProc(nombre).SetAsFloat(valor);
}

void TvnxSesionBDFirebird::SetProcParamAsBoolean(const QString& nombre, bool valor)
{
    ParamProc(nombre).SetAsString(sOn(valor));
}

void TvnxSesionBDFirebird::SetProcParamAsDate(const QString& nombre, const QDate& valor)
{
    ParamProc(nombre).SetAsDate(valor);
}

void TvnxSesionBDFirebird::SetProcParamAsDateTime(const QString& nombre, const QDateTime& valor)
{
    ParamProc(nombre).SetAsDateTime(valor);
}

void TvnxSesionBDFirebird::SetProcParamToNull(const QString& nombre)
{
    ParamProc(nombre).SetAsVariant(QVariant());
}

void TvnxSesionBDFirebird::EjecutarProc()
{
    AmbitoOcupado ocupado;
    try {
        // The busy state lasts only for this call; reading the outputs afterwards is not covered.
        FStoredProcedure->Execute();
    } catch (const TvnxDAFirebirdError& e) {
        throw errorSentencia(e, QStringLiteral("EjecutarProc"));
    }
}

QString TvnxSesionBDFirebird::GetProcParamAsString(const QString& nombre)
{
    return ParamProc(nombre).AsString();
}

qint32 TvnxSesionBDFirebird::GetProcParamAsInteger(const QString& nombre)
{
    return ParamProc(nombre).AsInteger();
}

double TvnxSesionBDFirebird::GetProcParamAsDouble(const QString& nombre)
{
    return ParamProc(nombre).AsFloat();
}

bool TvnxSesionBDFirebird::GetProcParamAsBoolean(const QString& nombre)
{
    return ParamProc(nombre).AsString() == QStringLiteral("S");
}

QDateTime TvnxSesionBDFirebird::GetProcParamAsDate(const QString& nombre)
{
    // Same reading as GetProcParamAsDateTime; the time of day is not cut off here.
    return ParamProc(nombre).AsDateTime();
}

QDateTime TvnxSesionBDFirebird::GetProcParamAsDateTime(const QString& nombre)
{
    return ParamProc(nombre).AsDateTime();
}

// ---- Main transaction --------------------------------------------------------

void TvnxSesionBDFirebird::SetTransactionType(TvnxTransactionType tipo, bool espera)
{
    // While any class owns the main transaction its mode stays as it is, so a running transaction
    // is never reconfigured here.
    if (TranUnica())
        return;
    // The parameter block is rebuilt from scratch; for trntpReadCommittedRV with espera false the
    // lines are read_committed, rec_version, nowait.
    FTransaction->SetTPBMode(tpbDefault);
    QStringList& lineas = FTransaction->TRParams();
    lineas.clear();
    switch (tipo) {
    case trntpSnapShot:
        lineas << QStringLiteral("concurrency");
        break;
    case trntpReadCommitted:
        lineas << QStringLiteral("read_committed");
        break;
    case trntpReadCommittedRV:
        lineas << QStringLiteral("read_committed") << QStringLiteral("rec_version");
        break;
    }
    lineas << (espera ? QStringLiteral("wait") : QStringLiteral("nowait"));
}

void TvnxSesionBDFirebird::StartTransaction(const SenderClass& sender)
{
    // When any class, this one included, already owns the transaction, the call returns silently
    // and nothing is started.
    if (!IniciaTranUnica(sender))
        return;
    try {
        FTransaction->StartTransaction();
    } catch (...) {
        // Nothing started, so nobody owns it.
        TerminaTranUnica(sender);
        throw;
    }
}

void TvnxSesionBDFirebird::CommitTransaction(const SenderClass& sender)
{
    // Only the owning class commits; a call from any other sender is ignored without error.
    if (!TerminaTranUnica(sender))
        return;
    try {
        FTransaction->Commit();
    } catch (...) {
        // Still open: it stays its owner's, who can roll it back.
        IniciaTranUnica(sender);
        throw;
    }
}

void TvnxSesionBDFirebird::RollbackTransaction(const SenderClass& sender)
{
    // A rollback from a sender that does not own the transaction is ignored; if Rollback throws,
    // ownership is already cleared.
    if (TerminaTranUnica(sender))
        FTransaction->Rollback();
}

// ---- Semaphores --------------------------------------------------------------

void TvnxSesionBDFirebird::TomarSemaforo(const QString& clave)
{
    const QString operacion = QStringLiteral("TomarSemaforo");
    // The attempt counter starts again at FSemafIntentos on every call; with the defaults that is
    // 100 tries 500 ms apart, about 50 s before giving up.
    FSemafMaxReintentos = FSemafIntentos;
    QString ultimoMensaje;
    bool tomado = false;
    do {
        try {
            // A transaction left open by an earlier failed attempt is reused instead of being
            // started again.
            if (!FTransactionSemaforo->InTransaction())
                FTransactionSemaforo->StartTransaction();
            FQuerySemaforo->Close();
            FQuerySemaforo->SQL() = QStringList{kInsertarSemaforo};
            FQuerySemaforo->ParamByName(QStringLiteral("CLAVE_SEMAF"))->SetAsString(clave);
            FQuerySemaforo->ParamByName(QStringLiteral("USUARIO"))->SetAsString(ParametrosDeSesion().Usuario);
            FQuerySemaforo->ExecQuery();
            FTransactionSemaforo->Commit();
            tomado = true;
        } catch (const TvnxDAFirebirdError& e) {
            // Any other driver failure ends the loop at once; only the errors that
            // SesionErrores::EsSemaforoOcupado recognises are retried.
            if (!SesionErrores::EsSemaforoOcupado(e.ErrorCode()))
                throw TvnxExceptionBaseDatos(e.Message(), CodigoErrorBD::TomarSemaforo, ClaseSesion, operacion, clave);
            // Held by somebody else: try again in the same transaction after a pause.
            ultimoMensaje = e.Message();
            --FSemafMaxReintentos;
            std::this_thread::sleep_for(FSemafTiempoEntreReintentos);
        }
    } while (!tomado && FSemafMaxReintentos > 0);
    // After the last attempt the error carries the driver's latest message and the key as
    // Referencia.
    if (!tomado)
        throw TvnxExceptionBaseDatos(ultimoMensaje, CodigoErrorBD::TomarSemaforo, ClaseSesion, operacion, clave);
}

void TvnxSesionBDFirebird::LiberarSemaforo(const QString& clave)
{
    try {
        if (!FTransactionSemaforo->InTransaction())
            FTransactionSemaforo->StartTransaction();
        FQuerySemaforo->Close();
        FQuerySemaforo->SQL() = QStringList{kBorrarSemaforo};
        FQuerySemaforo->ParamByName(QStringLiteral("CLAVE_SEMAF"))->SetAsString(clave);
        FQuerySemaforo->ExecQuery();
        FTransactionSemaforo->Commit();
    } catch (const std::exception& e) {
        throw TvnxExceptionBaseDatos(QString::fromUtf8(e.what()), CodigoErrorBD::LiberarSemaforo, ClaseSesion,
                                     QStringLiteral("LiberarSemaforo"), clave);
    }
}

// ---- Identifiers and the server's clock --------------------------------------

// Runs `trabajo` in a read-committed, no-wait main transaction that the session
// owns, unless another class owns it already: then inside that one. A failure
// rolls back what the session started, so no transaction stays owned by it.
template <class Trabajo>
auto TvnxSesionBDFirebird::EnTransaccionPropia(Trabajo trabajo)
{
    // Both calls do nothing when another class owns the transaction, so the work then runs inside
    // that transaction and the commit below is skipped too.
    SetTransactionType(trntpReadCommitted, false);
    // *this names the session's own run-time class as the owner.
    StartTransaction(*this);
    // Needs a result type that can be default-constructed; qint32 and QDateTime both can.
    decltype(trabajo()) resultado;
    try {
        resultado = trabajo();
    } catch (...) {
        try {
            RollbackTransaction(*this);
        } catch (const std::exception&) {
            // The work's own error is the one to report.
        }
        throw;
    }
    // A commit that throws leaves the transaction open and still owned by the session.
    CommitTransaction(*this);
    return resultado;
}

qint32 TvnxSesionBDFirebird::GenId(const QString& nombre)
{
    return EnTransaccionPropia([&] {
        // An unknown name gives an empty procedure name, which is passed on to SetProc as it is.
        SetProc(SesionReglas::ProcedimientoGenId(nombre));
        EjecutarProc();
        // The new identifier is the procedure's first result field.
        const qint32 id = FStoredProcedure->Fields(0)->AsInteger();
        FStoredProcedure->Close();
        return id;
    });
}

QDateTime TvnxSesionBDFirebird::GetFechaHoraServer()
{
    return EnTransaccionPropia([&] {
        SetProc(QStringLiteral("FECHA_SERVIDOR"));
        // Unlike GenId, the results here are read by name as output parameters, after an explicit
        // Prepare.
        FStoredProcedure->Prepare();
        EjecutarProc();
        // Both read as day numbers: the date's whole days plus the time's fraction.
        const double dias = ParamProc(QStringLiteral("FECHA")).AsFloat() + ParamProc(QStringLiteral("HORA")).AsFloat();
        FStoredProcedure->Close();
        // For example, 45000.0 plus 0.75 is day 45000 at 18:00, converted by
        // qm::da::numberToDateTime.
        return qm::da::numberToDateTime(dias);
    });
}
