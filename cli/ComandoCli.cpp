#include "ComandoCli.h"

#include "ComandoConvertir.h"
#include "ComandoListar.h"
#include "ComandoVerificar.h"
#include "ComandoVersion.h"

#include <cstdio>

namespace qm::cli {

int ComandoCli::ErrorDeUso(const QString& AMensaje)
{
    std::fprintf(stderr, "quillmast-cli: %s\nUse --ayuda para ver las opciones.\n", AMensaje.toUtf8().constData());
    return CodigoSalida::ErrorUso;
}

std::unique_ptr<ComandoCli> ComandoCli::Crear(const OpcionesCli& AOpciones)
{
    switch (AOpciones.modo) {
    case Modo::Version:
        return std::make_unique<ComandoVersion>();
    case Modo::Listar:
        return std::make_unique<ComandoListar>(AOpciones);
    case Modo::Verificar:
        return std::make_unique<ComandoVerificar>(AOpciones);
    default:
        return std::make_unique<ComandoConvertir>(AOpciones);
    }
}

} // namespace qm::cli
