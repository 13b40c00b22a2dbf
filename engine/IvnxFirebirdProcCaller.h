#pragma once
// What the engine needs from whoever runs it (the conversion window, the
// login window, the command line). The engine never owns its caller and keeps
// it only for the duration of the call that received it.
#include <QString>

class IvnxFirebirdProcCaller {
public:
    // The text is shown to the user; "\n\r" separates lines.
    virtual void Log(const QString& AMensaje) = 0;
    // Pending window events are handled. The engine calls it at least every
    // 100 ms while a tool runs, so a window stays responsive and Cancel works.
    virtual void ProcessMessages() = 0;
    // True once the user asked to cancel the run.
    virtual bool GetCancelar() = 0;
    // A long step begins ("Respaldando...", "Restaurando...").
    virtual void MostrarAnimacionAvance(const QString& ATexto) = 0;
    // ABD already has the Firebird 5.0 format.
    virtual void ReportarBDConvertida(const QString& ABD) = 0;
    // The long step ended.
    virtual void OcultarAnimacionAvance() = 0;
    // A company's backup through the Firebird 3.0 server starts writing
    // ARutaRespaldo. A caller that converts several companies at once
    // measures how fast the running backups write (RitmoRespaldos.h).
    // Nothing to do otherwise.
    virtual void RespaldoIniciado(const QString& ARutaRespaldo) { static_cast<void>(ARutaRespaldo); }
    // A company's backup through the Firebird 3.0 server is written and its
    // restore is next. A caller that converts several companies at once paces
    // them with it: the server is free for the next backup, and this thread
    // may be held here until the restore's turn comes or the run is
    // cancelled (GetCancelar is asked right after). Nothing to do otherwise.
    virtual void RespaldoTerminado() {}
    // A company's restore with the Firebird 5.0 gbak wrote its new file; the
    // checks of that file and the swap are next. A caller that converts
    // several companies at once lets the next restore start meanwhile.
    // Nothing to do otherwise.
    virtual void RestauracionTerminada() {}

protected:
    // Never deleted through this interface: the engine does not own its caller.
    ~IvnxFirebirdProcCaller() = default;
};
