/*
 * Chooses and enters the working folder and names what lies in it; Elegir relies on
 * TieneHerramientas, which judges a folder only by its Firebird3 and Firebird5 subfolders.
 */
#include "CarpetaTrabajo.h"

#include "ToolCommand.h"

#include <QDir>
#include <QFileInfo>

bool TvnxCarpetaTrabajo::TieneHerramientas(const QString& ACarpeta)
{
    return QFileInfo(Firebird3(ACarpeta)).isDir() && QFileInfo(Firebird5(ACarpeta)).isDir();
}

QString TvnxCarpetaTrabajo::Elegir(const QString& AIndicada, const QString& AActual, const QString& ADelPrograma)
{
    // With no AIndicada, an AActual lacking the tools and an ADelPrograma holding them,
    // ADelPrograma is chosen; when neither holds them, AActual is.
    const QString elegida = !AIndicada.isEmpty()                                              ? AIndicada
                            : TieneHerramientas(AActual) || !TieneHerramientas(ADelPrograma) ? AActual
                                                                                          : ADelPrograma;
    // cleanPath drops "." parts and a final separator, so "/opt/q/./" becomes "/opt/q".
    return QDir::cleanPath(QFileInfo(elegida).absoluteFilePath());
}

bool TvnxCarpetaTrabajo::Establecer(const QString& ACarpeta)
{
    return QFileInfo(ACarpeta).isDir() && QDir::setCurrent(ACarpeta);
}

QString TvnxCarpetaTrabajo::Firebird3(const QString& ACarpeta)
{
    return qm::engine::UnirRuta(ACarpeta, QStringLiteral("Firebird3"));
}

QString TvnxCarpetaTrabajo::Firebird5(const QString& ACarpeta)
{
    return qm::engine::UnirRuta(ACarpeta, QStringLiteral("Firebird5"));
}

QString TvnxCarpetaTrabajo::Log(const QString& ACarpeta) { return qm::engine::UnirRuta(ACarpeta, QStringLiteral("log")); }

// Numbered by the caller: 2 gives "tempVer_2.txt".
QString TvnxCarpetaTrabajo::ReporteGstatEmpresa(qsizetype ANumero) { return QStringLiteral("tempVer_%1.txt").arg(ANumero); }

QString TvnxCarpetaTrabajo::ReporteGstatRanura(qsizetype ANumero)
{
    return QStringLiteral("tempVer_ranura_%1.txt").arg(ANumero);
}
