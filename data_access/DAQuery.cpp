/*
 * Runs a statement through the command, opening it as a dataset when it returns rows and otherwise
 * executing it directly.
 */
#include "DAQuery.h"

#include "DASQL.h"

TvnxDAQuery::TvnxDAQuery(QObject* parent) : TvnxDADataset(parent)
{
    Options().DefaultValues = false;
    SetDefaultValuesVnx(false);
}

void TvnxDAQuery::ExecQuery()
{
    TvnxDADataset::Close();
    Prepare();
    // An EXECUTE PROCEDURE with output columns yields one row, so it opens like a select.
    const bool returnsRows = Command().IsSelect()
                             || (Command().StatementType() == isc_info_sql_stmt_exec_procedure
                                 && !Command().Columns().empty());
    if (returnsRows) {
        TvnxDADataset::Open();
        return;
    }
    Command().SetAutoCommit(AutoCommit());
    Command().Execute();
}
