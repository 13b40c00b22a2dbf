// Backup with the Firebird 3.0 gbak and restore with the Firebird 5.0 gbak:
// the steps that actually change a database's on-disk structure.
#include "FirebirdProc.h"

#include "ArchivosTexto.h"
#include "CausaFallo.h"
#include "TextosCorrida.h"
#include "ToolCommand.h"

#include <QFile>

using qm::engine::UnirRuta;

namespace {

// The step's fixed text, with the cause read from what gbak wrote to its log.
TvnxExceptionGbak FalloConCausa(const QString& AFijo, const QString& ARutaLog)
{
    return TvnxExceptionGbak(AFijo, TvnxCausaFallo::Leer(qm::engine::LeerTexto(ARutaLog)));
}

} // namespace

void TvnxFirebirdProc::RespaldarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaBD,
                                   const QString& ARutaRespaldo, const QString& ANombreBD, const QString& APassword,
                                   const QString& AServer)
{
    ACaller.Log(TvnxTextosCorrida::Respaldando(ANombreBD));
    // A gbak that dies of a signal (the client has been seen to crash at its
    // exit on a loaded machine) gets one more try; the file it wrote is not
    // trusted and is written again.
    for (int intento = 1;; ++intento) {
        const QString nombreLog = NombreArchivoLog(ANombreBD, QStringLiteral("RESPALDAR"));
        const QString rutaLog = UnirRuta(LogPath, nombreLog);
        const auto comando = qm::engine::ComandoRespaldo(CarpetaFirebird3(), ARutaBD, ARutaRespaldo, ANombreBD,
                                                         APassword, rutaLog, AServer);
        const std::uint32_t codigo = EjecutarOculto(comando, ACaller, true);
        if (codigo == 0)
            break;
        const std::uint32_t anormal = qm::platform::abnormalEnd(codigo);
        if (anormal == 0)
            throw FalloConCausa(TvnxTextosCorrida::FalloRespaldo(nombreLog), rutaLog);
        QFile::remove(ARutaRespaldo);
        if (intento == 2 || ACaller.GetCancelar())
            throw TvnxExceptionGbak(TvnxTextosCorrida::HerramientaAnormal(QStringLiteral("gbak"), anormal, ANombreBD,
                                                                          nombreLog, false));
        ACaller.Log(TvnxTextosCorrida::HerramientaAnormal(QStringLiteral("gbak"), anormal, ANombreBD, nombreLog, true));
    }
    ACaller.Log(TvnxTextosCorrida::Respaldada(ANombreBD));
}

void TvnxFirebirdProc::RestaurarBD(IvnxFirebirdProcCaller& ACaller, const QString& ARutaRespaldo,
                                   const QString& ANombreBD, const QString& ARutaDestino)
{
    const QString nombreLog = NombreArchivoLog(ANombreBD, QStringLiteral("RESTAURAR"));
    const QString rutaLog = UnirRuta(LogPath, nombreLog);
    ACaller.Log(TvnxTextosCorrida::Restaurando(ANombreBD));
    const auto comando = qm::engine::ComandoRestauracion(CarpetaFirebird5(), ARutaRespaldo, ARutaDestino, rutaLog,
                                                             FTrabajadoresRestauracion);
    if (const std::uint32_t codigo = EjecutarOculto(comando, ACaller, true); codigo != 0) {
        // A restore that died of a signal is not tried again: the database
        // is not converted, and this says why.
        if (const std::uint32_t anormal = qm::platform::abnormalEnd(codigo))
            throw TvnxExceptionGbak(TvnxTextosCorrida::HerramientaAnormal(QStringLiteral("gbak"), anormal, ANombreBD,
                                                                          nombreLog, false) +
                                    QStringLiteral("\n\r") + TvnxTextosCorrida::FalloRestauracion(nombreLog));
        throw FalloConCausa(TvnxTextosCorrida::FalloRestauracion(nombreLog), rutaLog);
    }
    ACaller.Log(TvnxTextosCorrida::ConversionExitosa(ANombreBD));
}
