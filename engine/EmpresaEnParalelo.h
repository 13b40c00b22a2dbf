#pragma once
// One company converted on a thread of its own while the run's host thread
// keeps the window (or the console) alive. The engine's steps on that thread
// talk to this object as their caller: it holds their log lines and progress
// texts until the host thread takes them and answers GetCancelar from a flag
// the host sets. It never calls the host's caller, so that caller is used
// from the host's thread only.
//
// What the thread uses is its own: an engine of its own (its own attachment
// list, gstat output file and tool runs; see
// TvnxFirebirdProc::CompartirConfiguracion), its own attachments through the
// data-access layer (each with its own client handles; the client library is
// loaded once under a lock) and its own Qt value objects (QString, QFile,
// QDir, which are reentrant). Process launching hands every child exactly its
// own descriptors (close-on-exec on POSIX, an explicit handle list on
// Windows). The company table, the run's counters and the host's caller stay
// on the host's thread.
#include "FirebirdProcMigracion.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// Wakes the host's thread when a company's thread has something for it.
class TvnxAvisoHost {
public:
    // Any thread.
    void Avisar();
    // The host's thread: returns when something was reported since the last
    // return, or after AMaximo.
    void Esperar(std::chrono::milliseconds AMaximo);

private:
    std::mutex FMutex;
    std::condition_variable FCondicion;
    bool FAvisado = false;
};

// What became of one company whose error the run handles.
struct TvnxResultadoEmpresa {
    bool Convertida = false; // else counted as failed; the run goes on
    QString Motivo = QString(); // why not: the cause, else the first line of the error
    QString Aviso = QString();  // converted, with something left to do (TvnxFirebirdProcMigracion::AvisoBD)
    TvnxCausaFallo::TCodigo Causa = TvnxCausaFallo::TCodigo::Ninguna; // why not, for a script to group by
};

class TvnxEmpresaEnParalelo final : private IvnxFirebirdProcCaller {
public:
    // Runs on the company's thread with its engine and this object as the
    // caller; an error it raises ends the run (the host rethrows it).
    using TPaso = std::function<TvnxResultadoEmpresa(TvnxFirebirdProcMigracion& AMotor, IvnxFirebirdProcCaller& ACaller)>;

    // Starts the thread at once. ACancelar and AAviso must outlive this object.
    TvnxEmpresaEnParalelo(std::unique_ptr<TvnxFirebirdProcMigracion> AMotor, TPaso APaso,
                          const std::atomic<bool>& ACancelar, TvnxAvisoHost& AAviso);
    // Waits for the thread: with the cancel flag set, until the engine's next check.
    ~TvnxEmpresaEnParalelo();
    TvnxEmpresaEnParalelo(const TvnxEmpresaEnParalelo&) = delete;
    TvnxEmpresaEnParalelo& operator=(const TvnxEmpresaEnParalelo&) = delete;

    // ---- The host's thread only.
    // True once the step returned or raised; everything it logged is held by then.
    bool Terminada() const { return FTerminada.load(); }
    // True once the step raised the error that ends the run.
    bool TerminadaConError() const;
    // The backup file its backup tool writes, once that started
    // (RespaldoIniciado); empty before.
    QString RutaRespaldo() const;
    // True once its backup is written (RespaldoTerminado).
    bool Respaldada() const { return FRespaldada.load(); }
    // True once its restore may run (Restaurar).
    bool ConTurnoRestauracion() const { return FTurnoRestauracion.load(); }
    // True once its restore wrote the new file (RestauracionTerminada): its
    // checks and swap run now.
    bool Restaurada() const { return FRestaurada.load(); }
    // Lets the restore run: until then the company's thread waits after its
    // backup, unless the run is cancelled.
    void Restaurar();
    // The lines logged since the last call, in order.
    QStringList TomarLineas();
    // The names reported as converted since the last call.
    QStringList TomarReportes();
    // The progress text it shows now; empty when none.
    QString Animacion() const;
    // The step's outcome once Terminada; raises the error that ended it.
    TvnxResultadoEmpresa Resultado() const;

private:
    // The company's thread.
    void Log(const QString& AMensaje) override;
    void ProcessMessages() override {}
    bool GetCancelar() override { return FCancelar.load(); }
    void MostrarAnimacionAvance(const QString& ATexto) override;
    void ReportarBDConvertida(const QString& ABD) override;
    void OcultarAnimacionAvance() override;
    void RespaldoIniciado(const QString& ARutaRespaldo) override;
    void RespaldoTerminado() override;
    void RestauracionTerminada() override;
    void Ejecutar(const TPaso& APaso);

    const std::atomic<bool>& FCancelar;
    TvnxAvisoHost& FAviso;
    std::unique_ptr<TvnxFirebirdProcMigracion> FMotor;
    mutable std::mutex FMutex; // guards the five below
    QString FRutaRespaldo;
    QStringList FLineas;
    QStringList FReportes;
    QString FAnimacion;
    std::exception_ptr FError;
    TvnxResultadoEmpresa FResultado;
    std::atomic<bool> FTerminada{false};
    std::atomic<bool> FRespaldada{false};
    std::atomic<bool> FTurnoRestauracion{false};
    std::atomic<bool> FRestaurada{false};
    std::mutex FMutexTurno;
    std::condition_variable FTurno;
    std::thread FHilo; // last: started once everything above exists
};
