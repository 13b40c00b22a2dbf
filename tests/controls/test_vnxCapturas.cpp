// Pictures of a message dialog and of the company grid, drawn by a real X
// server (a private Xvfb display this test starts), saved as PNG files in the
// folder "capturas" beside the test executable for a person to look at.
#include "Platform.h"
#include "vnxDBGrid.h"
#include "vnxDialogos.h"
#include "vnxImgLst.h"
#include "vnxMemDataSource.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts Xvfb on the first free display and a QApplication on it. Without
// Xvfb the executable stops: the pictures are the point of this test.
class XvfbAplicacion : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string xvfb = qm::platform::findInPath("Xvfb");
        if (xvfb.empty())
            Abortar("Xvfb is not installed (package xvfb): the screenshot test needs it");
        int tubo[2];
        if (::pipe(tubo) != 0)
            Abortar("cannot create a pipe for Xvfb");
        FPid = ::fork();
        if (FPid == 0) {
            ::close(tubo[0]);
            const std::string fd = std::to_string(tubo[1]);
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(tubo[1]);
        // Xvfb writes the display number it chose once it accepts clients.
        std::string pantalla;
        char c;
        while (::read(tubo[0], &c, 1) == 1 && c != '\n')
            pantalla += c;
        ::close(tubo[0]);
        if (FPid < 0 || pantalla.empty())
            Abortar("Xvfb did not start");
        ::setenv("DISPLAY", (":" + pantalla).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char nombre[] = "quillmast-capturas";
        static char* argv[] = {nombre, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Quillmast pruebas"));
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            Abortar("the X platform plugin did not load");
    }

    void TearDown() override
    {
        FApp.reset();
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
    }

private:
    [[noreturn]] void Abortar(const char* mensaje)
    {
        std::fprintf(stderr, "%s\n", mensaje);
        if (FPid > 0)
            ::kill(FPid, SIGTERM);
        std::abort();
    }

    pid_t FPid = -1;
    std::unique_ptr<QApplication> FApp;
};

::testing::Environment* const gXvfb = ::testing::AddGlobalTestEnvironment(new XvfbAplicacion);

QString Carpeta()
{
    const QString carpeta = QCoreApplication::applicationDirPath() + QStringLiteral("/capturas");
    QDir().mkpath(carpeta);
    return carpeta;
}

// A picture that shows something: the right size and more than one colour.
void GuardarYRevisar(QWidget* ventana, const QString& archivo)
{
    const QImage imagen = ventana->grab().toImage();
    ASSERT_EQ(imagen.size(), ventana->size());
    bool variado = false;
    for (int y = 0; y < imagen.height() && !variado; y += 2)
        for (int x = 0; x < imagen.width() && !variado; x += 2)
            variado = imagen.pixel(x, y) != imagen.pixel(0, 0);
    EXPECT_TRUE(variado) << "a blank picture";
    const QString ruta = Carpeta() + QLatin1Char('/') + archivo;
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
    std::printf("picture saved: %s\n", qPrintable(ruta));
}

} // namespace

TEST(Capturas, MessageDialog)
{
    QWidget forma;
    forma.setWindowTitle(QStringLiteral("Ventana principal"));
    forma.resize(400, 300);
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));
    std::unique_ptr<TMessageForm> dialogo(CrearDialogoMensaje(
        &forma,
        QString::fromUtf8("No es posible encontrar la calculadora estándar de Windows.\r\nVerifique que el archivo "
                          "\"Calc.exe\" exista o se encuentre disponible en la ruta de acceso a los archivos."),
        TMsgDlgType::mtError, TituloAplicacion(), Botones({mbOK}), mbOK, mbOK));
    dialogo->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo.get()));
    QTest::qWait(100);
    GuardarYRevisar(dialogo.get(), QStringLiteral("dialogo_mensaje_error.png"));
}

TEST(Capturas, CompanyGrid)
{
    QWidget forma;
    forma.resize(753, 228);
    QVector<QVariantList> filas;
    const char* empresas[] = {"ABARROTES_DEL_NORTE", "COMERCIAL_SANCHEZ", "DISTRIBUIDORA_PENA", "FERRETERIA_CENTRAL",
                              "PAPELERIA_LA_ESTRELLA", "TRANSPORTES_ORIENTE"};
    for (int i = 0; i < 6; ++i)
        filas.append({i == 2 ? "N" : "S", QString::fromLatin1(empresas[i])});
    MemDataSource datos({"SELECCIONADO", "NOMBRE_CORTO"}, {TvnxTipoCampo::Texto, TvnxTipoCampo::Texto}, filas);
    TvnxImgLst16 imgList;
    auto* grid = new TvnxDBGridDetalle(&forma);
    grid->setObjectName(QStringLiteral("grdBasesDatos"));
    grid->setGeometry(8, 8, 737, 212);
    grid->setDataSource(&datos);
    grid->setSelected({"SELECCIONADO\t4\t\tF", "NOMBRE_CORTO\t50\tEmpresa\tT"});
    grid->setControlType({"SELECCIONADO;CheckBox;S;N"});
    grid->setTitleButtons(true);
    grid->setTitleImageList(&imgList);
    grid->OnCalcTitleImage = [&](QObject*, const QString& campo, TTitleImageAttributes& atributos) {
        if (campo == QLatin1String("SELECCIONADO")) {
            atributos.ImageIndex = 228; // "CheckBoxOff": not every company is selected
            atributos.Alignment = Qt::AlignCenter;
        }
    };
    forma.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));
    QTest::qWait(100);
    GuardarYRevisar(grid, QStringLiteral("grid_empresas.png"));
}
