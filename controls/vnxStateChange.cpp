/*
 * Relays the data source's stateChanged signal to up to three optional callbacks, in this order:
 * the edit one if the new state is Edit, the insert one if it is Insert, then the general one.
 */
#include "vnxStateChange.h"

void TvnxStateChange::Loaded()
{
    // Drops any earlier link so calling Loaded again never delivers the signal twice; with no data
    // source the object stays unlinked.
    disconnect(FStateChangeDataLink);
    if (FDataSource)
        FStateChangeDataLink = connect(FDataSource, &TvnxDataSource::stateChanged, this, &TvnxStateChange::EstadoCambiado);
}

void TvnxStateChange::EstadoCambiado()
{
    DetectaEdit();
    DetectaInsert();
    StateChange();
}

void TvnxStateChange::DetectaEdit()
{
    if (FDataSource && FDataSource->state() == TvnxEstadoDataset::Edit && OnDetectaEdit)
        OnDetectaEdit(this);
}

void TvnxStateChange::DetectaInsert()
{
    if (FDataSource && FDataSource->state() == TvnxEstadoDataset::Insert && OnDetectaInsert)
        OnDetectaInsert(this);
}

void TvnxStateChange::StateChange()
{
    if (OnStateChange)
        OnStateChange(this);
}
