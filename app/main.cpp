// quillmast: the desktop program. The conversion window is created first and
// left hidden, so that it is the application's main window; the login shows,
// proves the administrator's password and hands over to it. Closing the login
// without that hand-over ends the program, and so does closing the conversion
// window.
#include "QuillmastFrm.h"
#include "TvnxDlgLogin.h"
#include "vnxGanchosGUI.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmast"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmast"));
    InstalarGanchosGUI();

    TQuillmastFrm frmQuillmast;
    TvnxDlgLogin dlgLogin(nullptr, &frmQuillmast);
    dlgLogin.show();
    return QApplication::exec();
}
