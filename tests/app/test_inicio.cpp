// The program as an administrator uses it, from its real start-up: the
// conversion window created first and hidden, the login shown over the
// connections of the test's own settings; the password typed, OK, the
// hand-over, the company list, a company unticked, "&Convertir", the summary
// in the log and the databases converted on disk, then Cancel ends the
// program. Everything happens inside the application's event loop, as it does
// for a user; a message box (none is expected) is closed and ends the loop,
// and a step that never comes ends it at a deadline instead of hanging.
#include "QuillmastInicio.h"

#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "MemTable.h"
#include "QuillmastFrm.h"
#include "TvnxDlgLogin.h"
#include "vnxButton.h"
#include "vnxDBGrid.h"
#include "vnxTestApp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace testsupport;
using namespace apptest;

namespace {

// Steps an operator takes, each once its window shows what it waits for.
// Polled from the event loop; while a step's action runs (a login, a whole
// conversion, with events processed inside) no other step starts.
class Guion {
public:
    struct Paso {
        const char* Nombre;
        std::function<bool()> Listo;
        std::function<void()> Accion;
    };

    explicit Guion(std::vector<Paso> APasos, int APlazoMs) : FPasos(std::move(APasos)), FPlazoMs(APlazoMs)
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tic(); });
    }

    // Runs the application's event loop until the program ends (or the deadline).
    int Ejecutar()
    {
        FReloj.start();
        FTimer.start(10);
        const int codigo = QApplication::exec();
        FTimer.stop();
        return codigo;
    }

    size_t PasosHechos() const { return FSiguiente; }
    QStringList MensajesInesperados;

private:
    void Tic()
    {
        if (auto* mensaje = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
            mensaje != nullptr && mensaje->isVisible()) {
            // Nothing in this flow asks the operator anything: the program ends here.
            MensajesInesperados << TextoMensaje(*mensaje);
            mensaje->done(mrOk);
            QCoreApplication::exit(1);
            return;
        }
        if (FReloj.elapsed() > FPlazoMs && !FVencido) {
            FVencido = true;
            ADD_FAILURE() << "deadline passed waiting for step "
                          << (FSiguiente < FPasos.size() ? FPasos[FSiguiente].Nombre : "(the program's end)");
            QCoreApplication::exit(1);
            return;
        }
        if (FEnAccion || FSiguiente >= FPasos.size() || !FPasos[FSiguiente].Listo())
            return;
        // Run from the event queue, not from this timer's own slot: Qt does
        // not fire a timer again while its slot is running, and the checks
        // above must go on inside the loops the action opens.
        FEnAccion = true;
        QMetaObject::invokeMethod(
            &FTimer,
            [this, paso = FSiguiente++] {
                FPasos[paso].Accion();
                FEnAccion = false;
            },
            Qt::QueuedConnection);
    }

    std::vector<Paso> FPasos;
    int FPlazoMs;
    QTimer FTimer;
    QElapsedTimer FReloj;
    size_t FSiguiente = 0;
    bool FEnAccion = false;
    bool FVencido = false;
};

bool Expuesta(QWidget& AVentana)
{
    return AVentana.isVisible() && AVentana.windowHandle() != nullptr && AVentana.windowHandle()->isExposed();
}

QStringList LineasLog(const TQuillmastFrm& AFrm) { return AFrm.mmLog->toPlainText().split(QLatin1Char('\n')); }

// Clicks the check box of the company ANombre in the grid.
void ClicEmpresa(TQuillmastFrm& AFrm, const QString& ANombre)
{
    const int columna = AFrm.tblBasesDatos->FieldIndex(QStringLiteral("NOMBRE_CORTO"));
    for (int fila = 0; fila < AFrm.tblBasesDatos->RecordCount(); ++fila) {
        if (AFrm.tblBasesDatos->CellValue(fila, columna).toString() == ANombre) {
            const QRect celda = AFrm.grdBasesDatos->visualRect(AFrm.grdBasesDatos->Modelo()->index(fila, 0));
            QTest::mouseClick(AFrm.grdBasesDatos->viewport(), Qt::LeftButton, {}, celda.center());
            return;
        }
    }
    ADD_FAILURE() << ANombre.toStdString() << " is not listed";
}

} // namespace

TEST(Inicio, LoginCompanyListConversionAndSummaryFromTheProgramsStartUp)
{
    ConversionFolder f;
    f.createConfig({"Norte", "Centro", "Sur"});
    for (const char* empresa : {"Norte", "Centro", "Sur"})
        f.createCompany(empresa);
    QFile::remove(qm::TxmlRegistry().CommonAppData());
    QFile::remove(qm::TxmlRegistry().LocalAppData());
    // "Demo" as the demo stores it: the local server with its port, the folder
    // without its final separator; "Archivo" sorts first and is not the one remembered.
    GuardarConexion(QStringLiteral("Demo"), qm::taRemoto, ConversionFolder::servidor(), q(f.dataFolder()));
    GuardarConexion(QStringLiteral("Archivo"), qm::taLocal, {}, QStringLiteral("/no/existe/"));
    Recordar(QStringLiteral("Demo"));

    PrepararAplicacion();
    // The toolkit's own texts too are in Spanish (the file dialog's, for the security database).
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
    TQuillmastInicio inicio;
    TQuillmastFrm& frm = inicio.FrmQuillmast();
    TvnxDlgLogin& login = inicio.DlgLogin();
    EXPECT_FALSE(frm.isVisible()) << "the conversion window waits hidden for the login";
    EXPECT_TRUE(login.isVisible());

    const QString password = q(testenv::fbPassword());
    QStringList antes;
    Guion guion(
        {
            {"login shown",
             [&] { return Expuesta(login); },
             [&] {
                 EXPECT_EQ(login.cmbxConexion->currentText(), QStringLiteral("Demo"));
                 EXPECT_FALSE(login.btnAceptar->isEnabled());
                 QTest::keyClicks(login.edtPassword, password);
                 EXPECT_TRUE(login.btnAceptar->isEnabled());
                 QTest::mouseClick(login.btnAceptar, Qt::LeftButton);
             }},
            {"company list after the hand-over",
             [&] { return !login.isVisible() && Expuesta(frm) && frm.tblBasesDatos->RecordCount() == 3; },
             [&] {
                 EXPECT_EQ(frm.lblTotal->text(), QStringLiteral("3 empresas/3 seleccionadas"));
                 ClicEmpresa(frm, QStringLiteral("Sur"));
                 EXPECT_EQ(frm.lblTotal->text(), QStringLiteral("3 empresas/2 seleccionadas"));
                 antes = LineasLog(frm);
                 QTest::mouseClick(frm.btnMigrarBD, Qt::LeftButton);
             }},
            {"summary of the run",
             [&] { return !frm.Procesando() && frm.mmLog->toPlainText().contains("Resultados del proceso"); },
             [&] { QTest::mouseClick(frm.btnCancelar, Qt::LeftButton); }},
        },
        120000);
    EXPECT_EQ(guion.Ejecutar(), 0);
    EXPECT_EQ(guion.PasosHechos(), 3u);
    EXPECT_EQ(guion.MensajesInesperados, QStringList());

    EXPECT_EQ(antes, QStringList{QString()}) << "nothing is converted yet, nothing logged";
    const QStringList log = LineasLog(frm);
    // The engine's summary, then the report of what became of each database and where things went.
    const QString delim(64, QLatin1Char('*'));
    EXPECT_EQ(log.mid(log.size() - 14),
              (QStringList{delim, "Resultados del proceso de conversión", delim,
                           "El proceso de conversión terminó correctamente.",
                           "Se convirtieron correctamente 3 bases de datos.", " ", delim, "Informe de la conversión",
                           delim, "Config: convertida", "Centro: convertida", "Norte: convertida",
                           "Bases de datos originales archivadas en: " + q(f.dataFolder() + "/ArchivarBDAnterior"),
                           "Respaldos en: " + q(f.dataFolder() + "/Respaldos")}))
        << log.join('\n').toStdString();
    for (const char* bd : {"System/Config.fdb", "Norte.fdb", "Centro.fdb"})
        EXPECT_EQ(ConversionFolder::odsOf(f.path(bd)), std::make_pair(13, 1)) << bd;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Sur.fdb")), std::make_pair(12, 0)) << "unticked, left alone";
    EXPECT_EQ(f.readClients(f.path("ArchivarBDAnterior/Norte.fdb")), ConversionFolder::kDefaultClients);

    EXPECT_EQ(Recordada(QStringLiteral("Conexión")), QStringLiteral("Demo"));
    EXPECT_EQ(Recordada(QStringLiteral("Usuario")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(frm.RutaDirDatos, q(f.dataFolder() + "/"));
    EXPECT_EQ(frm.Server, ConversionFolder::servidor());
    EXPECT_EQ(frm.UserFBActual, QStringLiteral("SYSDBA"));
    EXPECT_FALSE(frm.isVisible()) << "Cancel while idle closed the program";
    EXPECT_FALSE(login.isVisible());
    EXPECT_FALSE(login.TieneMotor());
}
