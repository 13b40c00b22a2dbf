#pragma once
// What the conversion window shows, on a console: the log lines exactly as
// the memo would hold them (on standard output, or on standard error when
// standard output carries a JSON document), errors on standard error, and the
// progress of each backup and restore on standard error when that is a
// terminal. Every line shown is kept for the transcript in the log folder.
#include "IvnxFirebirdProcCaller.h"

#include <QFile>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <functional>

namespace qm::cli {

class SalidaConsola : public IvnxFirebirdProcCaller {
public:
    SalidaConsola(std::FILE* ALog, std::FILE* AErrores, bool AMostrarAvance);

    // Called from ProcessMessages on the first and on the second Ctrl+C.
    std::function<void()> AlCancelar;
    std::function<void()> AlInterrumpir;

    void Log(const QString& AMensaje) override;
    void ProcessMessages() override;
    bool GetCancelar() override { return false; }
    void MostrarAnimacionAvance(const QString& ATexto) override;
    void ReportarBDConvertida(const QString& ABD) override;
    void OcultarAnimacionAvance() override;

    // A plain line on the log output.
    void Linea(const QString& ATexto);
    // An error for the operator, on standard error; CR LF inside counts as a line break.
    void Error(const QString& ATexto);
    // While false, Log shows nothing (the listing collects names instead of prose).
    void SetMostrarLog(bool AMostrar) { FMostrarLog = AMostrar; }

    // Which database the run is at: the progress reads "n de M NAME: step".
    void SetAvanceBD(int ANumero, int ATotal, const QString& ANombre);
    // When set, the progress line ends with " · " and its text: the
    // databases under way with their time and the run's (TvnxAvanceCorrida).
    std::function<QString()> DetalleAvance;

    // The databases reported as already converted, in order.
    const QStringList& BdsConvertidas() const { return FBdsConvertidas; }

    // From now on every line shown is also written to ARuta; the lines shown
    // so far go first. False when the file cannot be created.
    bool IniciarTranscripcion(const QString& ARuta);

private:
    void Escribir(std::FILE* ADestino, const QString& ATexto);
    void BorrarAvance();
    void DibujarAvance();

    std::FILE* FLog;
    std::FILE* FErrores;
    const bool FMostrarAvance;
    bool FMostrarLog = true;
    bool FAvanceVisible = false;
    QString FTextoAvance;
    QString FPrefijoAvance;
    std::chrono::steady_clock::time_point FInicioAvance;
    std::chrono::steady_clock::time_point FUltimoDibujo;
    int FPulsacionesAtendidas = 0;
    QStringList FBdsConvertidas;
    QStringList FMostradas; // until the transcript starts
    QFile FTranscripcion;
};

} // namespace qm::cli
