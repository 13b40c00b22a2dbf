#pragma once
// The widget tests' application object, created once before the first test,
// and settings folders of the test's own (never the user's). Without a
// display platform (QT_QPA_PLATFORM) Qt stops the test loudly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace vnxtest {

class AplicacionQt : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(FAjustes.isValid());
        qputenv("QUILLMAST_COMMON_APPDATA", FAjustes.filePath("common").toLocal8Bit());
        qputenv("QUILLMAST_LOCAL_APPDATA", FAjustes.filePath("local").toLocal8Bit());
        static int argc = 1;
        static char nombre[] = "quillmast-controls-test";
        static char* argv[] = {nombre, nullptr};
        FApp = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("quillmast-pruebas"));
        QApplication::setApplicationDisplayName(QStringLiteral("Quillmast pruebas"));
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

    static QString CarpetaAjustes() { return qEnvironmentVariable("QUILLMAST_LOCAL_APPDATA"); }

private:
    QTemporaryDir FAjustes;
    QApplication* FApp = nullptr;
};

inline ::testing::Environment* const gAplicacion = ::testing::AddGlobalTestEnvironment(new AplicacionQt);

// Runs aAccion on the modal window once it is shown; call it just before the
// code that shows it. If none appears within 30 seconds (a loaded machine can
// be slow to show one) the test fails and the modal window that is open, if
// any, is rejected, so the test ends instead of waiting forever.
template <class T>
void AlMostrarModal(std::function<void(T*)> aAccion)
{
    auto* temporizador = new QTimer;
    auto* reloj = new QElapsedTimer;
    reloj->start();
    QObject::connect(temporizador, &QTimer::timeout, [temporizador, reloj, aAccion] {
        if (auto* ventana = qobject_cast<T*>(QApplication::activeModalWidget()); ventana != nullptr && ventana->isVisible()) {
            temporizador->stop();
            temporizador->deleteLater();
            delete reloj;
            aAccion(ventana);
        } else if (reloj->elapsed() > 30000) {
            temporizador->stop();
            temporizador->deleteLater();
            delete reloj;
            ADD_FAILURE() << "no modal window appeared";
            if (auto* abierta = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                abierta->reject();
        }
    });
    temporizador->start(10);
}

} // namespace vnxtest
