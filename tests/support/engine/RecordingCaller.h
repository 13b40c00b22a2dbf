#pragma once
// An engine caller for tests: records everything the engine reports, answers
// GetCancelar from a flag and runs an optional action on ProcessMessages.
#include "IvnxFirebirdProcCaller.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {

class RecordingCaller : public IvnxFirebirdProcCaller {
public:
    void Log(const QString& AMensaje) override { logs << AMensaje; }
    void ProcessMessages() override
    {
        ++processMessagesCalls;
        if (onProcessMessages)
            onProcessMessages();
    }
    bool GetCancelar() override { return cancelar; }
    void MostrarAnimacionAvance(const QString& ATexto) override { events << QStringLiteral("Mostrar:") + ATexto; }
    void ReportarBDConvertida(const QString& ABD) override { reported << ABD; }
    void OcultarAnimacionAvance() override { events << QStringLiteral("Ocultar"); }

    QStringList logs;
    QStringList reported;
    QStringList events;
    int processMessagesCalls = 0;
    bool cancelar = false;
    std::function<void()> onProcessMessages;
};

} // namespace testsupport
