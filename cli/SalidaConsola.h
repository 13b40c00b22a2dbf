#pragma once
// What the conversion window shows, on a console: the log lines on standard
// output exactly as the memo would hold them, and the progress of each backup
// and restore on standard error when that is a terminal.
#include "IvnxFirebirdProcCaller.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace qm::cli {

class SalidaConsola : public IvnxFirebirdProcCaller {
public:
    SalidaConsola(std::FILE* ALog, std::FILE* AAvance, bool AMostrarAvance);

    // Called from ProcessMessages on the first and on the second Ctrl+C.
    std::function<void()> AlCancelar;
    std::function<void()> AlInterrumpir;

    void Log(const QString& AMensaje) override;
    void ProcessMessages() override;
    bool GetCancelar() override { return false; }
    void MostrarAnimacionAvance(const QString& ATexto) override;
    void ReportarBDConvertida(const QString&) override {}
    void OcultarAnimacionAvance() override;

    // A plain line on the log output (the company names of --listar).
    void Linea(const QString& ATexto);

private:
    void BorrarAvance();
    void DibujarAvance();

    std::FILE* FLog;
    std::FILE* FAvance;
    const bool FMostrarAvance;
    bool FAvanceVisible = false;
    QString FTextoAvance;
    std::chrono::steady_clock::time_point FInicioAvance;
    std::chrono::steady_clock::time_point FUltimoDibujo;
    int FPulsacionesAtendidas = 0;
};

} // namespace qm::cli
