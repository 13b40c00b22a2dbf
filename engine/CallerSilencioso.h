#pragma once
// A caller that reports nothing anywhere: for a tool run on a thread of its
// own (the thread that waits for it handles the events) and for checks whose
// progress nobody is shown.
#include "IvnxFirebirdProcCaller.h"

class TvnxCallerSilencioso final : public IvnxFirebirdProcCaller {
public:
    void Log(const QString&) override {}
    void ProcessMessages() override {}
    bool GetCancelar() override { return false; }
    void MostrarAnimacionAvance(const QString&) override {}
    void ReportarBDConvertida(const QString&) override {}
    void OcultarAnimacionAvance() override {}
};
