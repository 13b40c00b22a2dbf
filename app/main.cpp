// quillmast: the desktop program (start-up in QuillmastInicio.h).
#include "QuillmastInicio.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication aplicacion(argc, argv);
    PrepararAplicacion();
    const TQuillmastInicio inicio;
    return QApplication::exec();
}
