#pragma once
// Keeps the column defaults of a dataset across closing and reopening the
// same statement text, so the metadata is read only at the first open.
#include "ParametrosCaptura.h"

#include <QString>

class TvnxDADataset;

class TvnxDADefaultValuesBuffer {
public:
    explicit TvnxDADefaultValuesBuffer(TvnxDADataset& Dataset);

    bool DefaultsGuardados() const { return FDefaultsGuardados; }
    const TvnxParametrosCaptura& Defaults() const { return FParametrosCaptura; }

    // Before close: captures field name -> default expression once per statement text.
    void GuardaDefaults();
    // Before open: a changed text reads the metadata again; an unchanged one with
    // captured defaults skips it.
    void CheckLoadDefaults();
    // After open: gives the fields their captured defaults back.
    void LoadDefaults();

private:
    bool FDefaultsGuardados = false;
    QString FSQLStringAlGuardar;
    TvnxDADataset& FDataset;
    TvnxParametrosCaptura FParametrosCaptura;
};
