// quillmast: the desktop program (start-up in QuillmastInicio.h).
#include "CarpetaTrabajo.h"
#include "QuillmastInicio.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication aplicacion(argc, argv);
    PrepararAplicacion();
    // The tools' folders: the current folder's when it holds them, else the program's own.
    TvnxCarpetaTrabajo::Establecer(TvnxCarpetaTrabajo::Elegir(QString(), QDir::currentPath(),
                                                               QCoreApplication::applicationDirPath()));
    const TQuillmastInicio inicio;
    return QApplication::exec();
}
