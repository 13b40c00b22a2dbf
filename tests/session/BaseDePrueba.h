#pragma once
// A Firebird database of its own for one test, in its own temporary folder,
// created through the local test server with isql.
#include "ClosedPort.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

class BaseDePrueba {
public:
    BaseDePrueba()
    {
        if (!FCarpeta.isValid())
            throw std::runtime_error("no temporary folder");
        // The server runs under its own account and must reach the folder.
        QFile::setPermissions(FCarpeta.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther);
    }

    // Folder with a trailing separator, as a session's DatabasePath.
    QString carpeta() const { return FCarpeta.path() + QLatin1Char('/'); }
    // The connection string prefix that reaches the test server.
    static QString servidor()
    {
        return QString::fromStdString(testenv::fbHost()) + QLatin1Char('/') +
               QString::fromStdString(testenv::fbPort()) + QLatin1Char(':');
    }
    // The same prefix for a port nothing listens on: a server that is down.
    static QString servidorCaido()
    {
        return QStringLiteral("127.0.0.1/") + QString::fromStdString(testenv::closedPort()) + QLatin1Char(':');
    }
    QString databasePath() const { return servidor() + carpeta(); }
    QString archivo(const QString& nombreBD) const { return carpeta() + nombreBD + QStringLiteral(".fdb"); }

    // Creates nombreBD.fdb and runs `esquema` (isql script text) in it.
    void crear(const QString& nombreBD, const QString& esquema = QString()) const
    {
        const QString script = QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' "
                                              "DEFAULT CHARACTER SET ISO8859_1;\nSET AUTODDL OFF;\n")
                                   .arg(servidor() + archivo(nombreBD), QString::fromStdString(testenv::fbUser()),
                                        QString::fromStdString(testenv::fbPassword())) +
                               esquema + QStringLiteral("\nCOMMIT;\n");
        isql(script);
    }

    // Marks a detached database file as on-disk structure 13.0, which a
    // Firebird 3.0 server refuses.
    void marcarODS13(const QString& nombreBD) const
    {
        QFile f(archivo(nombreBD));
        if (!f.open(QIODevice::ReadWrite) || !f.seek(18) || f.write("\x0D\x80", 2) != 2)
            throw std::runtime_error("cannot mark the on-disk structure");
    }

private:
    static void isql(const QString& script)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")});
        if (!p.waitForStarted())
            throw std::runtime_error("isql-fb cannot be started");
        p.write(script.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(60000);
        const QByteArray salida = p.readAll();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || salida.contains("Statement failed"))
            throw std::runtime_error("isql-fb failed: " + salida.toStdString());
    }

    QTemporaryDir FCarpeta;
};
