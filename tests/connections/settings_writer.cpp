// settings_writer FILE PREFIX COUNT [fresh|shared] [STEP]
// Writes COUNT integer values "<PREFIX>_<i>" under \Software\Test into FILE,
// flushing after each one: either with a fresh store per value (as the
// suite's programs do) or with one store that flushes again and again.
// Prints "writing" on standard output before it opens the file.
// With STEP (a number of TvnxAppXMLFileStorage::FlushStep) the program kills
// itself with SIGKILL right before that step of its first flush, as a
// crash or a power cut would stop it.
#include "TvnxAppXMLFileStorage.h"
#include "TxmlRegistry.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: settings_writer FILE PREFIX COUNT [fresh|shared]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    const bool shared = argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("shared");
    // Tells a waiting test that the work, and so the wait for the file's lock, begins.
    std::printf("writing\n");
    std::fflush(stdout);
    if (argc > 5) {
        const int killBefore = QString::fromLocal8Bit(argv[5]).toInt();
        qm::TvnxAppXMLFileStorage::setFlushStepHook([killBefore](qm::TvnxAppXMLFileStorage::FlushStep step) {
            if (static_cast<int>(step) == killBefore) {
#ifdef SIGKILL
                std::raise(SIGKILL);
                std::_Exit(137);
#else
                // Windows: ends with a crash's status (STATUS_STACK_BUFFER_OVERRUN,
                // as a failed fast does), which QProcess reports as a crash.
                std::_Exit(static_cast<int>(0xC0000409u));
#endif
            }
            return true;
        });
    }
    try {
        std::unique_ptr<qm::TxmlRegistry> store;
        for (int i = 0; i < count; ++i) {
            if (!store || !shared)
                store = std::make_unique<qm::TxmlRegistry>(file, QStringLiteral("ProgramData"));
            store->OpenKey(QStringLiteral("\\Software\\Test"), true);
            store->WriteInteger(prefix + QLatin1Char('_') + QString::number(i), i);
            store->CloseKey();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
