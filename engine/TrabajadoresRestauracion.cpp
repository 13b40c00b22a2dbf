#include "TrabajadoresRestauracion.h"

#include "Platform.h"
#include "ToolCommand.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The line without its comment: '#' outside double quotes ends it.
QByteArray SinComentario(const QByteArray& ALinea)
{
    bool enComillas = false;
    for (qsizetype i = 0; i < ALinea.size(); ++i) {
        if (ALinea[i] == '"')
            enComillas = !enComillas;
        else if (ALinea[i] == '#' && !enComillas)
            return ALinea.left(i);
    }
    return ALinea;
}

// An integer as the tools read one: optional sign, digits, then an optional
// k, m or g (powers of 1024). Nothing when it is not such a number.
std::optional<long long> Entero(QByteArray AValor)
{
    AValor = AValor.trimmed();
    if (AValor.size() >= 2 && AValor.startsWith('"') && AValor.endsWith('"'))
        AValor = AValor.mid(1, AValor.size() - 2).trimmed();
    long long multiplicador = 1;
    if (!AValor.isEmpty()) {
        switch (std::tolower(static_cast<unsigned char>(AValor.back()))) {
        case 'k': multiplicador = 1024; break;
        case 'm': multiplicador = 1024 * 1024; break;
        case 'g': multiplicador = 1024 * 1024 * 1024; break;
        default: break;
        }
        if (multiplicador != 1)
            AValor.chop(1);
    }
    bool correcto = false;
    const long long numero = AValor.trimmed().toLongLong(&correcto);
    if (!correcto)
        return std::nullopt;
    // Saturates instead of overflowing: anything this large is capped anyway.
    if (numero > 0 && numero > (1LL << 40) / multiplicador)
        return 1LL << 40;
    return numero * multiplicador;
}

} // namespace

int TvnxTrabajadoresRestauracion::MaximoDeConfiguracion(const QByteArray& ATextoConf)
{
    std::optional<long long> valor;
    for (QByteArray linea : ATextoConf.split('\n')) {
        linea = SinComentario(linea).trimmed();
        const qsizetype igual = linea.indexOf('=');
        if (igual <= 0)
            continue;
        if (linea.left(igual).trimmed().compare("MaxParallelWorkers", Qt::CaseInsensitive) != 0)
            continue;
        valor = Entero(linea.mid(igual + 1));
    }
    if (!valor || *valor < 1)
        return 1;
    return static_cast<int>(std::min<long long>(*valor, MaximoFirebird));
}

int TvnxTrabajadoresRestauracion::MaximoDeArchivo(const QString& ARutaConf)
{
    QFile archivo(ARutaConf);
    if (!archivo.open(QIODevice::ReadOnly))
        return 1;
    // A configuration file is small; anything beyond this is not one.
    return MaximoDeConfiguracion(archivo.read(1024 * 1024));
}

QString TvnxTrabajadoresRestauracion::RutaConfiguracion(const QString& ACarpetaFirebird5)
{
    return qm::engine::UnirRuta(ACarpetaFirebird5, QStringLiteral("firebird.conf"));
}

int TvnxTrabajadoresRestauracion::PorRestauracion(int AMaximoConf, int ANucleos, int ABDsALaVez)
{
    const int nucleos = std::max(ANucleos, 1);
    const int porBD = nucleos / std::max(ABDsALaVez, 1);
    // One restore's workers wait for one another: beyond half the cores they
    // cost more than they give (an 800 MB restore on 8 cores took 13.5 s with
    // 4 workers, 16 s with 6 and 27 s with 8). A restore with one worker
    // keeps about one and a half cores busy, so two cores still take two.
    const int tope = std::max(2, nucleos / 2);
    return std::clamp(std::min({porBD, tope, AMaximoConf}), 1, MaximoFirebird);
}

int TvnxTrabajadoresRestauracion::NucleosDelEquipo()
{
    // The processors this process may run on, not all the machine has: started
    // narrowed to some of them (taskset, a container, a job object), the
    // restores and their workers share only those, and counting the rest would
    // crowd them.
    return qm::platform::usableProcessorCount();
}

QString TvnxTrabajadoresRestauracion::AvisoUnSoloTrabajador(const QString& ACarpetaFirebird5)
{
    const QString ruta = RutaConfiguracion(ACarpetaFirebird5);
    if (MaximoDeArchivo(ruta) > 1)
        return QString();
    return QStringLiteral("Las herramientas de Firebird 5.0 permiten un solo proceso por restauración "
                          "(MaxParallelWorkers vale 1 o no está definido en '%1'). Para restaurar más rápido, "
                          "defina en ese archivo MaxParallelWorkers = %2 (el número de núcleos de este equipo).")
        .arg(ruta)
        .arg(NucleosDelEquipo());
}
