#include "CarpetaTrabajo.h"

#include <QDir>
#include <QFileInfo>

bool TvnxCarpetaTrabajo::TieneHerramientas(const QString& ACarpeta)
{
    const QDir carpeta(ACarpeta);
    return QFileInfo(carpeta.filePath(QStringLiteral("Firebird3"))).isDir() &&
           QFileInfo(carpeta.filePath(QStringLiteral("Firebird5"))).isDir();
}

QString TvnxCarpetaTrabajo::Elegir(const QString& AIndicada, const QString& AActual, const QString& ADelPrograma)
{
    const QString elegida = !AIndicada.isEmpty()                                              ? AIndicada
                            : TieneHerramientas(AActual) || !TieneHerramientas(ADelPrograma) ? AActual
                                                                                          : ADelPrograma;
    return QDir::cleanPath(QFileInfo(elegida).absoluteFilePath());
}

bool TvnxCarpetaTrabajo::Establecer(const QString& ACarpeta)
{
    return QFileInfo(ACarpeta).isDir() && QDir::setCurrent(ACarpeta);
}
