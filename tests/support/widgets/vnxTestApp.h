#pragma once
// The widget tests' application object, created once before the first test,
// and settings folders of the test's own (never the user's). Without a
// display platform (QT_QPA_PLATFORM) Qt stops the test loudly. Also the
// answering of modal windows, which must end a test, never hang it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

namespace vnxtest {

// The handlers AlMostrarModal armed, while they wait for their window.
inline std::vector<QPointer<QTimer>>& ManejadoresModales()
{
    static std::vector<QPointer<QTimer>> manejadores;
    return manejadores;
}

// Runs aAccion on the modal window once it is shown; call it just before the
// code that shows it. If none appears within 30 seconds (a loaded machine can
// be slow to show one) the test fails and the modal window that is open, if
// any, is rejected, so the test ends instead of waiting forever.
template <class T>
void AlMostrarModal(std::function<void(T*)> aAccion)
{
    auto* temporizador = new QTimer;
    temporizador->setObjectName(QString::fromLatin1(T::staticMetaObject.className()));
    QElapsedTimer reloj;
    reloj.start();
    QObject::connect(temporizador, &QTimer::timeout, [temporizador, reloj, aAccion] {
        if (auto* ventana = qobject_cast<T*>(QApplication::activeModalWidget()); ventana != nullptr && ventana->isVisible()) {
            temporizador->stop();
            temporizador->deleteLater();
            aAccion(ventana);
        } else if (reloj.elapsed() > 30000) {
            temporizador->stop();
            temporizador->deleteLater();
            ADD_FAILURE() << "no modal window appeared";
            if (auto* abierta = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                abierta->reject();
        }
    });
    ManejadoresModales().emplace_back(temporizador);
    temporizador->start(10);
}

// A handler still waiting when its test ends was armed for a window that never
// came: the test fails, and the handler goes with it, so that it cannot run
// in the next test with references to the variables of this one.
class ManejadoresAlTerminar : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::vector<QPointer<QTimer>> manejadores;
        manejadores.swap(ManejadoresModales());
        for (const QPointer<QTimer>& manejador : manejadores) {
            if (manejador.isNull())
                continue;
            if (manejador->isActive())
                ADD_FAILURE() << "a handler for a modal " << manejador->objectName().toStdString()
                              << " was armed, and no such window was shown before the test ended";
            delete manejador.data();
        }
    }

    // GoogleTest tells the end of a test to the listeners last appended first:
    // this one runs before the result printer, and its failure counts for the
    // test that ends.
    static void Instalar()
    {
        static bool instalado = false;
        if (!instalado)
            ::testing::UnitTest::GetInstance()->listeners().Append(new ManejadoresAlTerminar);
        instalado = true;
    }
};

class AplicacionQt : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(FAjustes.isValid());
        qputenv("QUILLMAST_COMMON_APPDATA", FAjustes.filePath("common").toLocal8Bit());
        qputenv("QUILLMAST_LOCAL_APPDATA", FAjustes.filePath("local").toLocal8Bit());
        // Qt's own file dialogs, whose fields a test can fill: a system's
        // native dialog (Windows') runs outside Qt's widgets, where no test
        // can answer it and closing it from under its own loop crashes.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        static int argc = 1;
        static char nombre[] = "quillmast-controls-test";
        static char* argv[] = {nombre, nullptr};
        FApp = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("quillmast-pruebas"));
        QApplication::setApplicationDisplayName(QStringLiteral("Quillmast pruebas"));
        ManejadoresAlTerminar::Instalar();
        FVigilante = new QTimer;
        QObject::connect(FVigilante, &QTimer::timeout, [this] { VigilarModal(); });
        FVigilante->start(1000);
    }
    void TearDown() override
    {
        delete FVigilante;
        FVigilante = nullptr;
        delete FApp;
        FApp = nullptr;
    }

    static QString CarpetaAjustes() { return qEnvironmentVariable("QUILLMAST_LOCAL_APPDATA"); }

private:
    // A modal window that nobody answers would keep its exec() and the test
    // waiting until ctest gives up minutes later. Tests answer theirs within
    // milliseconds, so one that stays on top for 30 seconds fails the test
    // running, named, and is closed so that the test can end.
    void VigilarModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != FModal) {
            FModal = modal;
            FDesde.start();
            return;
        }
        if (modal == nullptr || FDesde.elapsed() < 30000)
            return;
        ADD_FAILURE() << "the modal window " << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\" was left open with nobody to answer it";
        FDesde.start();
        if (auto* dialogo = qobject_cast<QDialog*>(modal))
            dialogo->reject();
        else
            modal->close();
    }

    QTemporaryDir FAjustes;
    QApplication* FApp = nullptr;
    QTimer* FVigilante = nullptr;
    QPointer<QWidget> FModal;
    QElapsedTimer FDesde;
};

inline ::testing::Environment* const gAplicacion = ::testing::AddGlobalTestEnvironment(new AplicacionQt);

// Answers a shown file dialog with aRuta the way a user does: its folder, and
// its name typed into the name field. QFileDialog::selectFile alone leaves the
// name field as it is while the field has the keyboard focus, and the field
// gets the focus only when the window system has activated the dialog, which
// may happen before or after the handler runs: the dialog would then answer
// with the name it proposed instead of aRuta.
inline void ElegirArchivo(QFileDialog* aDialogo, const QString& aRuta)
{
    auto* nombre = aDialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nombre, nullptr) << "a file dialog of Qt's own widgets was expected";
    aDialogo->selectFile(aRuta); // the folder, and no file left selected in the list
    nombre->setText(QFileInfo(aRuta).fileName());
}

} // namespace vnxtest
