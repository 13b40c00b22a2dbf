/*
 * Carries column defaults across reopening one statement: GuardaDefaults records non-empty field
 * defaults by name along with the statement text, CheckLoadDefaults compares that text to choose
 * between reading the metadata and using the capture, and LoadDefaults copies the captured
 * expressions back onto the fields.
 */
#include "DADefaultValuesBuffer.h"

#include "DADataset.h"

TvnxDADefaultValuesBuffer::TvnxDADefaultValuesBuffer(TvnxDADataset& Dataset) : FDataset(Dataset) {}

void TvnxDADefaultValuesBuffer::GuardaDefaults()
{
    // Once captured, later closes keep the first capture until the statement text changes.
    if (FDefaultsGuardados)
        return;
    for (int i = 0; i < FDataset.FieldCount(); ++i) {
        const TvnxDAField* field = FDataset.Fields(i);
        if (!field->DefaultExpression().isEmpty())
            FParametrosCaptura.SetParamValue(field->FieldName(), field->DefaultExpression());
    }
    FDefaultsGuardados = true;
    FSQLStringAlGuardar = FDataset.SelectSQL().join(QLatin1Char('\n'));
}

void TvnxDADefaultValuesBuffer::CheckLoadDefaults()
{
    if (FDataset.SelectSQL().join(QLatin1Char('\n')) != FSQLStringAlGuardar) {
        FDataset.Options().DefaultValues = true;
        FDefaultsGuardados = false;
        FParametrosCaptura.Clear(true);
    } else if (FDefaultsGuardados) {
        FDataset.Options().DefaultValues = false;
    }
}

void TvnxDADefaultValuesBuffer::LoadDefaults()
{
    if (!FDefaultsGuardados)
        return;
    for (int i = 0; i < FParametrosCaptura.Count(); ++i) {
        TvnxDAField* field = FDataset.FindField(FParametrosCaptura.GetParamName(i));
        // Fields absent from the new result are skipped.
        if (field)
            field->SetDefaultExpression(FParametrosCaptura.GetParamValue(i));
    }
}
