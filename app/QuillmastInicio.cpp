#include "QuillmastInicio.h"

#include "QuillmastFrm.h"
#include "TvnxDlgLogin.h"
#include "vnxGanchosGUI.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void PrepararAplicacion()
{
    QApplication::setApplicationName(QStringLiteral("Quillmast"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmast"));
    // The toolkit's own texts (the file dialog's buttons and labels) in
    // Spanish like the rest of the program, where the translation is installed.
    auto* traductor = new QTranslator(qApp);
    if (traductor->load(QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(traductor);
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
