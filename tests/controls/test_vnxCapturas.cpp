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

// Saves the picture for a person to look at.
void Guardar(const QImage& imagen, const QString& archivo)
{
    const QString ruta = Carpeta() + QLatin1Char('/') + archivo;
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
    std::printf("picture saved: %s\n", qPrintable(ruta));
}

// The error picture: a red disc with a white cross.
bool Rojo(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110; }
bool Blanco(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

bool UnSoloColor(const QImage& imagen)
{
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            if (imagen.pixel(x, y) != imagen.pixel(0, 0))
                return false;
    return true;
}

// The same part of two pictures, pixel for pixel.
bool Iguales(const QImage& imagen, const QRect& a, const QRect& b)
{
    return imagen.copy(a) == imagen.copy(b);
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
    const QWidget* icono = dialogo->findChild<QWidget*>(QStringLiteral("Image"));
    ASSERT_NE(icono, nullptr);
    // On the disc left of the cross, and the cross's middle (in 32 x 32 pixels).
    const QRect zona = icono->geometry();
    QImage imagen;
    const bool dibujado = QTest::qWaitFor(
        [&] {
            imagen = dialogo->grab().toImage();
            return Rojo(imagen.pixel(zona.x() + zona.width() * 3 / 16, zona.center().y())) &&
                   Blanco(imagen.pixel(zona.center()));
        },
        30000);
    Guardar(imagen, QStringLiteral("dialogo_mensaje_error.png"));
    EXPECT_TRUE(dibujado) << "the picture does not show the error icon";
    EXPECT_TRUE(Blanco(imagen.pixel(zona.right() + 4, zona.center().y()))) << "the icon spills out of its place";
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
    // The check-box cells of rows 2 and 4 ("S") look alike; the one of row 3 ("N")
    // differs. (Row 1 holds the current cell, drawn highlighted.)
    const auto celda = [&](int fila) {
        const QRect r = grid->visualRect(grid->Modelo()->index(fila, 0));
        return QRect(grid->viewport()->mapTo(grid, r.topLeft()), r.size());
    };
    ASSERT_FALSE(celda(0).isEmpty());
    QImage imagen;
    const bool dibujado = QTest::qWaitFor(
        [&] {
            imagen = grid->grab().toImage();
            return Iguales(imagen, celda(1), celda(3)) && !Iguales(imagen, celda(1), celda(2));
        },
        30000);
    Guardar(imagen, QStringLiteral("grid_empresas.png"));
    EXPECT_TRUE(dibujado) << "the picture does not tell a ticked company from one that is not";
    // The name column shows text: not one flat colour.
    const QRect r = grid->visualRect(grid->Modelo()->index(0, 1));
    const QImage nombre = imagen.copy(QRect(grid->viewport()->mapTo(grid, r.topLeft()), r.size()));
    EXPECT_FALSE(UnSoloColor(nombre)) << "no company name drawn";
}
