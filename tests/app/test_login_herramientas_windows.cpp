// The login window's check of the Firebird tools on Windows, with the test
// double of the tools (tests/windows_standin) in the working folder: the
// check asks every tool for its version on a thread of its own, and those
// threads end while the window lives on. Twenty checks in a row, each passing
// and going on to Config (an empty file here, refused by its first bytes
// before any tool or client library opens it).
#include "AppTestSupport.h"
#include "CarpetaTrabajo.h"
#include "QuillmastFrm.h"
#include "RutasDatos.h"
#include "TextosArchivo.h"
#include "TvnxDlgLogin.h"
#include "vnxTestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#ifndef QUILLMAST_WINDOWS_STANDIN_DIR
#error "QUILLMAST_WINDOWS_STANDIN_DIR must name the build folder of tests/windows_standin"
#endif

using namespace apptest;

namespace {

constexpr int kComprobaciones = 20;

// Copies the test double's Firebird3 and Firebird5 folders into AWorking.
void CopiarHerramientas(const QString& ATrabajo)
{
    const QString origen = QFileInfo(QStringLiteral(QUILLMAST_WINDOWS_STANDIN_DIR)).absoluteFilePath();
    for (const QString& serie : {QStringLiteral("Firebird3"), QStringLiteral("Firebird5")}) {
        ASSERT_TRUE(QDir().mkpath(ATrabajo + QLatin1Char('/') + serie));
        for (const QString& herramienta : {QStringLiteral("gbak.exe"), QStringLiteral("gstat.exe"), QStringLiteral("isql.exe")}) {
            const QString desde = origen + QLatin1Char('/') + serie + QLatin1Char('/') + herramienta;
            ASSERT_TRUE(QFile::copy(desde, ATrabajo + QLatin1Char('/') + serie + QLatin1Char('/') + herramienta))
                << "the test double is missing: " << desde.toStdString();
        }
    }
}

// Answers the next message box with OK and hands back its text; the last
// one's picture is kept.
std::shared_ptr<QString> Responder(bool ACaptura)
{
    auto texto = std::make_shared<QString>();
    vnxtest::AlMostrarModal<TMessageForm>([texto, ACaptura](TMessageForm* d) {
        *texto = TextoMensaje(*d);
        if (ACaptura)
            Captura(*d, QStringLiteral("login_herramientas_windows"));
        d->done(mrOk);
    });
    return texto;
}

} // namespace

TEST(LoginHerramientasWindows, TheToolsCheckPassesTwentyTimesInARowAndTheLoginGoesOnToConfig)
{
    QFile::remove(qm::TxmlRegistry().CommonAppData());
    QFile::remove(qm::TxmlRegistry().LocalAppData());
    // Beside the test, on the build's drive, where the pictures go too.
    const QString anterior = QDir::currentPath();
    QTemporaryDir raiz(QDir(anterior).filePath(QStringLiteral("login-herramientas-XXXXXX")));
    ASSERT_TRUE(raiz.isValid());
    const QString trabajo = raiz.filePath(QStringLiteral("trabajo"));
    CopiarHerramientas(trabajo);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QString carpeta = QDir::toNativeSeparators(raiz.filePath(QStringLiteral("datos"))) + QLatin1Char('\\');
    const TvnxRutasDatos rutas(carpeta);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rutas.Config()).absolutePath()));
    QFile config(rutas.Config());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.close();
    GuardarConexion(QStringLiteral("Local"), qm::taLocal, {}, carpeta);
    // The engines take the working folder they are created in.
    ASSERT_TRUE(TvnxCarpetaTrabajo::Establecer(trabajo));

    {
        TQuillmastFrm principal;
        principal.TerminarAplicacion = [] {};
        TvnxDlgLogin login(nullptr, &principal);
        int terminaciones = 0;
        login.TerminarAplicacion = [&] { ++terminaciones; };
        login.show();
        const QString esperado =
            TvnxTextosArchivo::NoConvertible(QStringLiteral("Config"), rutas.Config(), TvnxTextosArchivo::Vacio());
        for (int i = 1; i <= kComprobaciones; ++i) {
            const auto mensaje = Responder(i == kComprobaciones);
            login.edtPassword->setText(QStringLiteral("masterkey"));
            login.btnAceptar->click();
            EXPECT_EQ(*mensaje, esperado) << "check " << i;
        }
        EXPECT_TRUE(login.isVisible());
        EXPECT_FALSE(principal.isVisible());
        EXPECT_EQ(terminaciones, 0);
    }
    QDir::setCurrent(anterior);
}
