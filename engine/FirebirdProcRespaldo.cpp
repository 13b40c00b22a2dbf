// Backup with the Firebird 3.0 gbak and restore with the Firebird 5.0 gbak:
// the steps that actually change a database's on-disk structure.
#include "FirebirdProc.h"

#include "ArchivosTexto.h"
#include "CausaFallo.h"
#include "TextosCorrida.h"
#include "ToolCommand.h"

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
    const QString nombreLog = NombreArchivoLog(ANombreBD, QStringLiteral("RESPALDAR"));
    const QString rutaLog = UnirRuta(LogPath, nombreLog);
    ACaller.Log(TvnxTextosCorrida::Respaldando(ANombreBD));
    const auto comando =
        qm::engine::ComandoRespaldo(CarpetaFirebird3(), ARutaBD, ARutaRespaldo, ANombreBD, APassword, rutaLog, AServer);
    if (EjecutarOculto(comando, ACaller, true) != 0)
        throw FalloConCausa(TvnxTextosCorrida::FalloRespaldo(nombreLog), rutaLog);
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
    if (EjecutarOculto(comando, ACaller, true) != 0)
        throw FalloConCausa(TvnxTextosCorrida::FalloRestauracion(nombreLog), rutaLog);
    ACaller.Log(TvnxTextosCorrida::ConversionExitosa(ANombreBD));
}
