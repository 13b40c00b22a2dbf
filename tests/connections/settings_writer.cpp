// settings_writer FILE PREFIX COUNT [fresh|shared]
// Writes COUNT integer values "<PREFIX>_<i>" under \Software\Test into FILE,
// flushing after each one: either with a fresh store per value (as the
// suite's programs do) or with one store that flushes again and again.
#include "TxmlRegistry.h"

#include <QString>
#include <cstdio>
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
