#pragma once
// Pictures of windows for a person to look at, saved by the tests in the
// folder "capturas" beside the test executable (run the tests on a real X
// display to see the platform's own drawing).
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace vnxtest {

inline void Capturar(QWidget* aVentana, const QString& aArchivo)
{
    const QString carpeta = QCoreApplication::applicationDirPath() + QStringLiteral("/capturas");
    QDir().mkpath(carpeta);
    EXPECT_TRUE(aVentana->grab().save(carpeta + QLatin1Char('/') + aArchivo, "PNG")) << aArchivo.toStdString();
}

} // namespace vnxtest
