// The conversion window's responsiveness while its tools run: the largest
// pause of the event loop (between ticks of a 20 ms timer) while the
// companies are backed up and restored, one company alone and then three side
// by side. Goal: at most 150 ms on an idle machine. A figure, not a test: a
// loaded machine gives larger pauses without anything being wrong, so no test
// asserts it.
//
// Needs the test server's settings in the environment
// (source scripts/test-settings.sh). The tools are the Firebird 5.0 test
// double, whose restore is Firebird 3.0's, unless QUILLMAST_TEST_FB5_BIN
// names the bin folder of a Firebird 5.0 installation of one's own (the
// project brings none): the pauses are the window's, the tools' times are
// not a real conversion's. Settings go to a temporary folder of its own,
// never the machine's.
#include "ConversionTestSupport.h"
#include "PasswordSeguridad.h"
#include "Platform.h"
#include "QuillmastFrm.h"
#include "TxmlRegistry.h"
#include "vnxButton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

void EmpresasALaVez(int AValor)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
    if (!registro.OpenKey(QString::fromLatin1(ClavePasswordSeguridad), true))
        throw std::runtime_error("the machine-wide setting cannot be written");
    registro.WriteString(QStringLiteral("EmpresasALaVez"), QString::number(AValor));
    registro.CloseKey();
}

struct Medida {
    qint64 mayorPausa = 0;      // while a tool of a company runs
    qint64 mayorPausaTotal = 0; // anywhere in the companies' turn
    int tics = 0;
    bool convertidas = false;
};

// Converts Config and AEmpresas through the window, each company's backup
// held 1.5 seconds longer, and measures while the companies' turn lasts.
Medida Medir(const std::vector<std::string>& AEmpresas)
{
    EmpresasALaVez(static_cast<int>(AEmpresas.size()));
    ConversionFolder f;
    f.createConfig(AEmpresas);
    for (const std::string& e : AEmpresas)
        f.createCompany(e);
    f.replaceTool("Firebird3", "gbak", "sleep 1.5\nexec '" + qm::platform::findInPath("gbak") + "' \"$@\"");

    TQuillmastFrm frm;
    frm.TerminarAplicacion = [] {};
    frm.RecibirAcceso(f.datos(), ConversionFolder::servidor(), q(testenv::fbUser()), q(testenv::fbPassword()));
    QElapsedTimer espera;
    espera.start();
    while (!(frm.windowHandle() && frm.windowHandle()->isExposed()) && espera.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    Medida m;
    QElapsedTimer reloj;
    qint64 anterior = -1;
    bool herramientaAntes = false;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] {
        // From the moment Config is archived, the companies' turn; a tool runs
        // while the window shows its animation text.
        const bool empresas = frm.Procesando() && f.exists("ArchivarBDAnterior/System/Config.fdb");
        const bool herramienta = empresas && !frm.pnlTextoAvance->text().isEmpty();
        if (empresas && anterior >= 0) {
            const qint64 pausa = reloj.elapsed() - anterior;
            m.mayorPausaTotal = std::max(m.mayorPausaTotal, pausa);
            if (herramienta && herramientaAntes) {
                m.mayorPausa = std::max(m.mayorPausa, pausa);
                ++m.tics;
            }
        }
        anterior = empresas ? reloj.elapsed() : -1;
        herramientaAntes = herramienta;
    });
    reloj.start();
    latido.start(20);
    frm.btnMigrarBD->click();
    latido.stop();
    m.convertidas = frm.mmLog->toPlainText().contains(
        QStringLiteral("Se convirtieron correctamente %1 bases de datos.").arg(AEmpresas.size() + 1));
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir ajustes;
    if (!ajustes.isValid() || !QDir().mkpath(ajustes.filePath(QStringLiteral("common"))) ||
        !QDir().mkpath(ajustes.filePath(QStringLiteral("local")))) {
        std::fprintf(stderr, "no temporary folder for the settings\n");
        return 2;
    }
    qputenv("QUILLMAST_COMMON_APPDATA", ajustes.filePath(QStringLiteral("common")).toUtf8());
    qputenv("QUILLMAST_LOCAL_APPDATA", ajustes.filePath(QStringLiteral("local")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        bool bien = true;
        for (const auto& [nombre, empresas] :
             {std::pair{"one company", std::vector<std::string>{"Alfa"}},
              std::pair{"three side by side", std::vector<std::string>{"Alfa", "Beta", "Gamma"}}}) {
            const Medida m = Medir(empresas);
            std::printf("%s: largest event-loop pause while a tool runs %lld ms over %d ticks (goal <= 150 ms on an "
                        "idle machine); in the whole companies' turn %lld ms%s\n",
                        nombre, static_cast<long long>(m.mayorPausa), m.tics,
                        static_cast<long long>(m.mayorPausaTotal),
                        m.convertidas ? "" : " -- the conversion did not succeed");
            bien = bien && m.convertidas;
        }
        return bien ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 2;
    }
}
