/*
 * Runs one stored procedure through an owned TvnxDASQL command. Prepare reads the procedure's
 * parameters from the system tables with a second, temporary command, rebuilds FParams from them
 * and prepares an EXECUTE PROCEDURE text with one "?" per input. Execute copies the inputs onto
 * the command, runs it and copies the result row back into the output parameters. Params,
 * ParamByName, GetField and GetFieldIndex prepare on first use once a database is reachable.
 * Changing the database or the name unprepares, and the object registers with the database it is
 * prepared on, which can then call ReleaseHandles to unprepare it.
 */
#include "DAStoredProc.h"

#include "DAErrors.h"
#include "DASQL.h"
#include "DATransaction.h"

namespace {

// Maps the system-table type code, subtype and scale to a parameter type. The three integer codes
// give ftBCD when the scale is negative, so an integer with scale -2 gives ftBCD. Blob code 261
// gives ftMemo for subtype 1 and ftBlob otherwise, and any unlisted code gives ftUnknown.
TvnxDAFieldType parameterType(int fieldType, int subType, int scale)
{
    // RDB$FIELDS.RDB$FIELD_TYPE codes
    switch (fieldType) {
    case 7: return scale < 0 ? ftBCD : ftSmallint;
    case 8: return scale < 0 ? ftBCD : ftInteger;
    case 16: return scale < 0 ? ftBCD : ftLargeint;
    case 10:
    case 27: return ftFloat;
    case 12: return ftDate;
    case 13: return ftTime;
    case 35: return ftDateTime;
    case 14:
    case 37: return ftString;
    case 23: return ftBoolean;
    case 261: return subType == 1 ? ftMemo : ftBlob;
    default: return ftUnknown;
    }
}

} // namespace

TvnxDAStoredProc::TvnxDAStoredProc(QObject* parent) : QObject(parent), FCommand(std::make_unique<TvnxDASQL>())
{
    FCommand->SetParamCheck(false);
}

TvnxDAStoredProc::~TvnxDAStoredProc()
{
    if (FRegisteredWith)
        FRegisteredWith->UnregisterClient(this);
}

TvnxDADatabase* TvnxDAStoredProc::Database() const { return FCommand->Database(); }

// The prepared statement belongs to the old database, so it is dropped before switching, and the
// registration moves from the old database to the new one.
void TvnxDAStoredProc::SetDatabase(TvnxDADatabase* database)
{
    if (database == FCommand->Database())
        return;
    Unprepare();
    if (FRegisteredWith)
        FRegisteredWith->UnregisterClient(this);
    FRegisteredWith = database;
    if (database)
        database->RegisterClient(this);
    FCommand->SetDatabase(database);
}

TvnxDATransaction* TvnxDAStoredProc::Transaction() const { return FCommand->Transaction(); }
void TvnxDAStoredProc::SetTransaction(TvnxDATransaction* transaction) { FCommand->SetTransaction(transaction); }

// Parameters read for the old name no longer apply, so they are cleared along with the prepared
// statement; values set earlier are lost.
void TvnxDAStoredProc::SetStoredProcName(const QString& name)
{
    if (name == FStoredProcName)
        return;
    Unprepare();
    FParams.Clear();
    FStoredProcName = name;
}

// Turns the written name into the form stored in the system tables. "Mi""Proc" in quotes becomes
// Mi"Proc, with the doubled quotes undone, while calc_total becomes CALC_TOTAL.
QString TvnxDAStoredProc::serverName() const
{
    const QString name = FStoredProcName.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name.toUpper();
}

void TvnxDAStoredProc::prepareIfNeeded()
{
    if (!FPrepared && FCommand->UsedDatabase() != nullptr)
        Prepare();
}

// Reads the parameter list from the metadata, then prepares the call with
// one "?" per input; the name travels quoted, so it can only name a procedure.
void TvnxDAStoredProc::Prepare()
{
    if (FPrepared)
        return;
    const QString name = serverName();
    TvnxDASQL describe;
    describe.SetDatabase(FCommand->UsedDatabase());
    describe.SetTransaction(FCommand->UsedTransaction());
    // Rows come ordered by parameter type, inputs (type 0) before outputs, each in declared order.
    // The inputs' order here is therefore the order of the "?" marks and of the values Execute
    // binds.
    describe.SetSQLText(QStringLiteral(
        "SELECT P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
        "F.RDB$FIELD_SCALE FROM RDB$PROCEDURE_PARAMETERS P "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
        "WHERE P.RDB$PROCEDURE_NAME = :NOMBRE AND P.RDB$PACKAGE_NAME IS NULL "
        "ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER"));
    describe.ParamByName(QStringLiteral("NOMBRE"))->SetAsString(name);
    describe.Execute();
    QStringList inputs;
    QStringList outputs;
    std::vector<TvnxDAParam> described;
    while (describe.Fetch()) {
        TvnxDAParam param(qm::da::toString(describe.ColumnValue(0)).trimmed(),
                          qm::da::toInt64(describe.ColumnValue(1)) == 0 ? ptInput : ptOutput);
        const int scale = static_cast<int>(qm::da::toInt64(describe.ColumnValue(4)));
        param.SetDataType(parameterType(static_cast<int>(qm::da::toInt64(describe.ColumnValue(2))),
                                        static_cast<int>(qm::da::toInt64(describe.ColumnValue(3))), scale));
        // System tables store a negative scale for decimals; the parameter keeps it positive, so
        // -2 becomes 2.
        param.SetScale(-scale);
        described.push_back(param);
    }
    describe.CloseCursor();

    // Values the caller gave before preparing are kept by name.
    TvnxDAParams previous;
    for (int i = 0; i < FParams.Count(); ++i)
        previous.Add(FParams.Items(i)->Name())->SetValue(FParams.Items(i)->Value());
    // The list is rebuilt from the server's description alone, so parameters the caller added
    // under names the procedure lacks are dropped.
    FParams.Clear();
    int inputCount = 0;
    for (const TvnxDAParam& d : described) {
        TvnxDAParam* param = FParams.Add(d.Name(), d.ParamType());
        param->SetDataType(d.DataType());
        param->SetScale(d.Scale());
        if (TvnxDAParam* old = previous.FindParam(d.Name()))
            param->SetValue(old->Value());
        if (d.ParamType() == ptInput)
            ++inputCount;
    }
    QStringList marks;
    for (int i = 0; i < inputCount; ++i)
        marks << QStringLiteral("?");
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // With two inputs the text is EXECUTE PROCEDURE "NAME"(?,?); with none the parentheses are
    // left out.
    FCommand->SetSQLText(QStringLiteral("EXECUTE PROCEDURE \"%1\"%2")
                             .arg(quoted, marks.isEmpty() ? QString() : QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')')));
    FCommand->Prepare();
    // The database actually used can differ from the one set through SetDatabase, so the
    // registration follows the database the statement was prepared on.
    if (FRegisteredWith != FCommand->UsedDatabase()) {
        if (FRegisteredWith)
            FRegisteredWith->UnregisterClient(this);
        FRegisteredWith = FCommand->UsedDatabase();
        FRegisteredWith->RegisterClient(this);
    }
    FPrepared = true;
}

void TvnxDAStoredProc::Unprepare()
{
    FCommand->Unprepare();
    FPrepared = false;
}

void TvnxDAStoredProc::ReleaseHandles() { Unprepare(); }

void TvnxDAStoredProc::Close() { FCommand->CloseCursor(); }

void TvnxDAStoredProc::Execute()
{
    prepareIfNeeded();
    // Raised when no database could be found, since prepareIfNeeded then leaves FPrepared false.
    if (!FPrepared)
        throw TvnxDAError(QStringLiteral("El procedimiento no tiene una base de datos asignada."));
    // The command binds its "?" to the inputs, in order.
    TvnxDAParams& bound = FCommand->Params();
    // The command's list is refilled on every call, and input-output parameters are bound as well,
    // in the order they appear in FParams.
    bound.Clear();
    for (int i = 0; i < FParams.Count(); ++i)
        if (FParams.Items(i)->ParamType() == ptInput || FParams.Items(i)->ParamType() == ptInputOutput)
            bound.Add(FParams.Items(i)->Name())->SetValue(FParams.Items(i)->Value());
    FCommand->SetAutoCommit(FAutoCommit);
    FCommand->Execute();
    // A procedure without outputs returns no columns and leaves the parameters untouched.
    if (FCommand->Columns().empty())
        return;
    // Only the first row is read; when there is none, every output is set to a null value. Columns
    // with no matching parameter are added as new outputs.
    const bool hasRow = FCommand->Fetch();
    for (size_t c = 0; c < FCommand->Columns().size(); ++c) {
        TvnxDAParam* param = FParams.FindParam(FCommand->Columns()[c].FieldName);
        if (param == nullptr)
            param = FParams.Add(FCommand->Columns()[c].FieldName, ptOutput);
        param->SetValue(hasRow ? FCommand->ColumnValue(static_cast<int>(c)) : QVariant());
    }
    FCommand->CloseCursor();
}

TvnxDAParams& TvnxDAStoredProc::Params()
{
    prepareIfNeeded();
    return FParams;
}

TvnxDAParam* TvnxDAStoredProc::ParamByName(const QString& name)
{
    prepareIfNeeded();
    return FParams.ParamByName(name);
}

// Counts only parameters of type ptOutput, so input-output parameters take no position here or in
// GetFieldIndex.
TvnxDAParam* TvnxDAStoredProc::GetField(int Index)
{
    prepareIfNeeded();
    int position = 0;
    for (int i = 0; i < FParams.Count(); ++i)
        if (FParams.Items(i)->ParamType() == ptOutput) {
            if (position == Index)
                return FParams.Items(i);
            ++position;
        }
    return nullptr;
}

int TvnxDAStoredProc::GetFieldIndex(const QString& FieldName)
{
    prepareIfNeeded();
    int position = 0;
    for (int i = 0; i < FParams.Count(); ++i)
        if (FParams.Items(i)->ParamType() == ptOutput) {
            if (FParams.Items(i)->Name() == FieldName)
                return position;
            ++position;
        }
    return -1;
}
