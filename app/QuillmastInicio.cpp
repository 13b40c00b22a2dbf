#include "QuillmastInicio.h"

#include "QuillmastFrm.h"
#include "TvnxDlgLogin.h"
#include "vnxGanchosGUI.h"

#include <QApplication>

void PrepararAplicacion()
{
    QApplication::setApplicationName(QStringLiteral("Quillmast"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmast"));
    InstalarGanchosGUI();
}

TQuillmastInicio::TQuillmastInicio()
    : FFrmQuillmast(std::make_unique<TQuillmastFrm>()),
      FDlgLogin(std::make_unique<TvnxDlgLogin>(nullptr, FFrmQuillmast.get()))
{
    FDlgLogin->show();
}

// The login goes first: it refers to the conversion window.
TQuillmastInicio::~TQuillmastInicio() { FDlgLogin.reset(); }
