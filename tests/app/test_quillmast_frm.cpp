// The conversion window driven like an operator would: the company list, the
// selection, the security-database group, a whole conversion, cancelling and
// closing while a tool runs, and the event loop kept alive during a backup.
#include "QuillmastFrm.h"

#include "AppTestSupport.h"
#include "BDSeguridad.h"
#include "EmpresasALaVez.h"
#include "TrabajadoresRestauracion.h"
#include "ClosedPort.h"
#include "ConversionTestSupport.h"
#include "FirebirdProcMigracion.h"
#include "vnxButton.h"
#include "vnxDBGrid.h"
#include "vnxTestApp.h"

#include "MemTable.h"
#include "PasswordSeguridad.h"
#include "SmallFileSystem.h"
#include "TextosCausa.h"
#include "TextosCorrida.h"
#include "TextosRevision.h"
#include "TxmlRegistry.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <filesystem>
#include <memory>

using namespace testsupport;
using namespace apptest;

namespace {

const QString kDelim(64, QLatin1Char('*'));

QStringList LineasLog(const TQuillmastFrm& AFrm) { return AFrm.mmLog->toPlainText().split(QLatin1Char('\n')); }

// The run's own lines: the log without the checks before the run (up to the
// blank line after them) and without the report that closes it.
QStringList LineasCorrida(const TQuillmastFrm& AFrm)
{
    QStringList log = LineasLog(AFrm);
    if (!log.isEmpty() && log.first().startsWith(QStringLiteral("Ninguna otra conversión en curso")))
        log = log.mid(log.indexOf(QStringLiteral(" ")) + 1);
    const qsizetype informe = log.lastIndexOf(QStringLiteral("Informe de la conversión"));
    if (informe >= 2)
        log = log.mid(0, informe - 2);
    return log;
}

int ImagenTitulo(TQuillmastFrm& AFrm)
{
    TTitleImageAttributes atributos;
    AFrm.grdBasesDatos->OnCalcTitleImage(AFrm.grdBasesDatos, QStringLiteral("SELECCIONADO"), atributos);
    return atributos.ImageIndex;
}

// Calls AAccion every few milliseconds while the window works (the engine lets
// events through) until it answers true.
class Vigilante {
public:
    explicit Vigilante(std::function<bool()> AAccion) : FAccion(std::move(AAccion))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (!FHecho && FAccion())
                FHecho = true;
        });
        FTimer.start(5);
    }
    bool Hecho() const { return FHecho; }

private:
    std::function<bool()> FAccion;
    QTimer FTimer;
    bool FHecho = false;
};

// A bash loop that waits up to 60 s for AArchivo.
std::string Esperar(const std::string& AArchivo)
{
    return "for i in $(seq 3000); do [ -e '" + AArchivo + "' ] && break; sleep 0.02; done";
}

// The tool's side of PruebaDeVida: a bash script that says it runs (creates
// ACorre), then waits up to 60 s for ASiga and fails the tool without it.
std::string EsperarRespuesta(const std::string& ACorre, const std::string& ASiga)
{
    return "touch '" + ACorre + "'; " + Esperar(ASiga) + "; [ -e '" + ASiga +
           "' ] || { echo 'la ventana no respondió' >&2; exit 1; }";
}

// Shows without a clock that the window's event loop turns while a tool runs:
// the tool waits (EsperarRespuesta) for the file this writes once, while
// ACorre says the tool runs, ticks of a 20 ms timer have arrived, a queued
// click on a button was handled and AListo holds. A loop that stood still
// for the tool would leave it waiting until it gives up and fails the run,
// however slow the machine, and a busy machine only makes the tool wait longer.
class PruebaDeVida {
public:
    static constexpr int kTics = 10;

    PruebaDeVida(std::string ASiga, std::function<bool()> ACorre, std::function<bool()> AListo)
        : FSiga(std::move(ASiga)), FCorre(std::move(ACorre)), FListo(std::move(AListo))
    {
        QObject::connect(&FBoton, &QPushButton::clicked, [this] { FClicAtendido = true; });
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tic(); });
        FTimer.start(20);
    }
    bool Respondio() const { return FRespondio; }
    std::string Estado() const
    {
        return std::to_string(FTics) + " ticks while the tool ran, the click " +
               (FClicAtendido ? "handled" : "not handled");
    }

private:
    void Tic()
    {
        if (FRespondio || !FCorre())
            return;
        ++FTics;
        if (!FClicPedido) {
            FClicPedido = true;
            QMetaObject::invokeMethod(&FBoton, &QAbstractButton::click, Qt::QueuedConnection);
        }
        if (FTics >= kTics && FClicAtendido && FListo()) {
            std::ofstream(FSiga).put('\n');
            FRespondio = true;
        }
    }

    std::string FSiga;
    std::function<bool()> FCorre, FListo;
    QPushButton FBoton;
    QTimer FTimer;
    int FTics = 0;
    bool FClicPedido = false, FClicAtendido = false, FRespondio = false;
};

// A data folder, a window over it and the test server's credentials.
struct Conversion {
    ConversionFolder f;
    std::unique_ptr<TQuillmastFrm> frm;
    int terminaciones = 0;

    void Abrir()
    {
        frm = std::make_unique<TQuillmastFrm>();
        frm->TerminarAplicacion = [this] { ++terminaciones; };
        frm->RecibirAcceso(f.datos(), ConversionFolder::servidor(), q(testenv::fbUser()), q(testenv::fbPassword()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    }
    // The Firebird 3.0 gbak becomes a script that writes its process id to
    // "gbak.pid" in the root, then runs ACuerpo.
    std::string GbakLento(const std::string& ACuerpo)
    {
        const std::string pid = f.root() + "/gbak.pid";
        f.replaceTool("Firebird3", "gbak", "echo $$ > '" + pid + "'\n" + ACuerpo);
        return pid;
    }
    static std::string GbakReal() { return qm::platform::findInPath("gbak"); }
    QString Texto(const char* ARelativa) const { return QString::fromStdString(f.path(ARelativa)); }
};

} // namespace

TEST(TQuillmastFrm, ListsConvertsAndSummarisesInTheWindow)
{
    Conversion c;
    c.f.createConfig({"Norte", "Sur", "Hecha"});
    c.f.createCompany("Norte");
    c.f.createCompany("Sur");
    ConversionFolder::stampOds(c.f.createCompany("Hecha"), 13, 1);
    c.Abrir();

    EXPECT_EQ(companyRows(*c.frm->tblBasesDatos), (QStringList{"Norte=S", "Sur=S"}));
    EXPECT_EQ(c.frm->lblTotal->text(), "2 empresas/2 seleccionadas");
    EXPECT_EQ(ImagenTitulo(*c.frm), 229);
    const QStringList yaConvertidas{"Las siguientes bases de datos ya están convertidas a Firebird 5.0 por lo que no "
                                    "es necesario convertirlas:",
                                    "+ Hecha", " "};
    EXPECT_EQ(LineasCorrida(*c.frm), yaConvertidas);
    Captura(*c.frm, QStringLiteral("conversion-antes"));

    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    const QStringList log = LineasCorrida(*c.frm);
    EXPECT_EQ(log.mid(0, 3), (QStringList{kDelim, "Verificando que no haya usuarios conectados", kDelim}));
    EXPECT_FALSE(log.contains("+ Hecha")) << "listed only at the first showing";
    EXPECT_EQ(log.mid(log.size() - 5),
              (QStringList{kDelim, "Resultados del proceso de conversión", kDelim,
                           "El proceso de conversión terminó correctamente.",
                           "Se convirtieron correctamente 3 bases de datos."}))
        << log.join('\n').toStdString();
    for (const char* bd : {"System/Config.fdb", "Norte.fdb", "Sur.fdb"})
        EXPECT_EQ(ConversionFolder::odsOf(c.f.path(bd)), std::make_pair(13, 1)) << bd;
    EXPECT_EQ(c.f.readClients(c.f.path("ArchivarBDAnterior/Sur.fdb")), ConversionFolder::kDefaultClients);
    // The checks before the run open the log, the report closes it.
    const QStringList completo = LineasLog(*c.frm);
    EXPECT_EQ(completo.first(), "Ninguna otra conversión en curso en " + c.f.datos() + " ... ok");
    EXPECT_TRUE(completo.contains("Espacio libre en la carpeta de datos " + c.f.datos() + " ... ok"));
    EXPECT_EQ(completo.mid(completo.size() - 8),
              (QStringList{kDelim, "Informe de la conversión", kDelim, "Config: convertida", "Norte: convertida",
                           "Sur: convertida", "Bases de datos originales archivadas en: " + c.Texto("ArchivarBDAnterior"),
                           "Respaldos en: " + c.Texto("Respaldos")}));

    EXPECT_FALSE(c.frm->Procesando());
    EXPECT_TRUE(c.frm->btnMigrarBD->isEnabled());
    EXPECT_TRUE(c.frm->grdBasesDatos->isEnabled());
    EXPECT_TRUE(c.frm->grpbxUsuarios->isEnabled());
    EXPECT_FALSE(c.frm->tmrAvance->isActive());
    EXPECT_EQ(c.frm->pnlTextoAvance->text(), QString());
    EXPECT_EQ(companyRows(*c.frm->tblBasesDatos), (QStringList{"Norte=S", "Sur=S"})) << "not reloaded after a run";
    Captura(*c.frm, QStringLiteral("conversion-despues"));
}

TEST(TQuillmastFrm, AttachmentsFoundByThePreCheckStopTheRunBeforeAnythingIsWritten)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    c.Abrir();
    {
        ForeignAttachment otro(c.f.path("Norte.fdb"));
        QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    }
    const QStringList log = LineasCorrida(*c.frm);
    EXPECT_EQ(log.mid(log.size() - 5), (QStringList{" ", "Algunas bases de datos tienen sesiones activas. ",
                                                     "No es posible continuar con el proceso de migración.",
                                                     "Cierre estas sesiones antes de reintentar.", " "}))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("  La empresa Nortetiene usuarios conectados, no es posible convertirla: "));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Norte.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_FALSE(c.f.exists("Respaldos"));
    EXPECT_TRUE(c.frm->btnMigrarBD->isEnabled());
}

TEST(TQuillmastFrm, AFailedCheckBeforeTheRunStopsItWithItsReasonAndWritesNothing)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    c.Abrir();
    // The Firebird 5.0 gbak is the Firebird 3.0 one.
    c.f.replaceToolEntirely("Firebird5", "gbak", "exec '" + Conversion::GbakReal() + "' \"$@\"");
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    const QStringList log = LineasLog(*c.frm);
    const QString fb5 = q(c.f.working() + "/Firebird5");
    // Up to the 3.0 release's number.
    const QString linea = TvnxTextosRevision::Herramientas(5, fb5) + " ... " +
                          TvnxTextosRevision::HerramientaDeOtraVersion(fb5 + "/gbak", "3.0@", 5);
    EXPECT_TRUE(log.filter(linea.left(linea.indexOf('@'))).size() == 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), "No se puede convertir: corrija lo indicado en las revisiones.");
    EXPECT_FALSE(log.contains("Verificando que no haya usuarios conectados"));
    EXPECT_FALSE(c.f.exists("Respaldos"));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_TRUE(c.frm->btnMigrarBD->isEnabled());
    Captura(*c.frm, QStringLiteral("conversion-revision-fallida"));
}

// The data folder on a nearly full file system: the window's checks name the
// free space missing for the largest database and the run writes nothing.
TEST(TQuillmastFrm, ANearlyFullFileSystemStopsTheRunWithTheSpaceItLacks)
{
    Conversion c;
    const std::string small = c.f.root() + "/pequeno";
    SmallFileSystem fs(small);
    const std::string data = small + "/datos";
    std::filesystem::create_directories(data + "/System");
    const auto create = [&](const std::string& file, const std::string& sql) {
        c.f.runIsql("CREATE DATABASE '" + ConversionFolder::serverPath(data + "/" + file) +
                    "' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n" + sql + "\nCOMMIT;\n");
    };
    create("System/Config.fdb", "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY);\nCOMMIT;\n"
                                "INSERT INTO EMPRESAS VALUES ('Grande');\n");
    create("Grande.fdb", ConversionFolder::defaultSchema() + "CREATE TABLE RELLENO (T VARCHAR(4000));\nCOMMIT;\nSET TERM ^ ;\nEXECUTE BLOCK AS "
                         "DECLARE I INTEGER = 0; BEGIN WHILE (I < 300) DO BEGIN INSERT INTO RELLENO VALUES "
                         "(RPAD('', 4000, 'x')); I = I + 1; END END^\nSET TERM ; ^\n");
    const auto size = std::filesystem::file_size(data + "/Grande.fdb");
    fs.leaveFree(size + size / 2);

    c.frm = std::make_unique<TQuillmastFrm>();
    c.frm->TerminarAplicacion = [&c] { ++c.terminaciones; };
    c.frm->RecibirAcceso(q(data + "/"), ConversionFolder::servidor(), q(testenv::fbUser()), q(testenv::fbPassword()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.frm.get()));
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    const QStringList log = LineasLog(*c.frm);
    EXPECT_EQ(log.filter("Espacio libre en la carpeta de datos " + q(data) + "/ ... hay ").size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("(para " + q(data) + "/Grande.fdb, la base de datos más grande).").size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), "No se puede convertir: corrija lo indicado en las revisiones.");
    EXPECT_FALSE(log.contains("Verificando que no haya usuarios conectados"));
    EXPECT_FALSE(std::filesystem::exists(data + "/Respaldos"));
    EXPECT_EQ(ConversionFolder::odsOf(data + "/Grande.fdb"), std::make_pair(12, 0));
    EXPECT_TRUE(c.frm->btnMigrarBD->isEnabled());
    Captura(*c.frm, QStringLiteral("conversion-sin-espacio"));
}

TEST(TQuillmastFrm, ADamagedCompanyIsRefusedUnlessTheOperatorTicksConvertingDamagedOnes)
{
    Conversion c;
    c.f.createConfig({"Norte", "Danada"});
    c.f.createCompany("Norte");
    const std::string page = c.f.createDamagedCompany("Danada");
    c.Abrir();
    EXPECT_EQ(c.frm->chkbxDanadas->text(), TextoOpcionConvertirDanadas());
    EXPECT_FALSE(c.frm->chkbxDanadas->isChecked());

    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    QStringList log = LineasLog(*c.frm);
    const QStringList refusal = log.filter(QRegularExpression(
        QStringLiteral("^Danada: no se pudo convertir: La validación de Firebird encontró daños en la base de datos "
                       "Danada \\(.*data page errors.*\\), por lo que no se convirtió")));
    ASSERT_EQ(refusal.size(), 1) << log.join('\n').toStdString();
    // The refusal names the choice of the window the operator is in.
    EXPECT_TRUE(refusal.first().endsWith("(en la ventana, \"" + TextoOpcionConvertirDanadas() + "\")."))
        << refusal.first().toStdString();
    EXPECT_TRUE(log.contains("Norte: convertida"));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Danada.fdb")), std::make_pair(12, 0));
    EXPECT_TRUE(ConversionFolder::fileContains(c.f.path("Danada.fdb"), page));
    EXPECT_TRUE(c.frm->chkbxDanadas->isEnabled());

    QTest::mouseClick(c.frm->chkbxDanadas, Qt::LeftButton);
    ASSERT_TRUE(c.frm->chkbxDanadas->isChecked());
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    log = LineasLog(*c.frm);
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral(
                             "^Danada: convertida\\. Aviso: la validación de Firebird encontró daños en la base de "
                             "datos original Danada \\(.*data page errors.*\\); se convirtió de todos modos")))
                  .size(),
              1)
        << log.join('\n').toStdString();
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Danada.fdb")), std::make_pair(13, 1));
    EXPECT_TRUE(ConversionFolder::fileContains(c.f.path("ArchivarBDAnterior/Danada.fdb"), page));
    Captura(*c.frm, QStringLiteral("conversion-danada"));
}

// A restore Firebird 5.0 refuses for an ib_udf function: the memo says why
// and what to do right after the fixed text, and the report's line gives the
// same cause, as on the command line.
TEST(TQuillmastFrm, AFailedRestoreShowsItsCauseInTheLogAndTheReport)
{
    Conversion c;
    c.f.createConfig({"Norte", "ConUdf"});
    c.f.createCompany("Norte");
    c.f.createCompany("ConUdf");
    c.f.replaceTool("Firebird5", "gbak",
                    "[[ ${!#} == *ConUdf* ]] && { printf '%s\\n' 'gbak:cannot commit index IX_CLI_LARGO' "
                    "'gbak: ERROR:invalid request BLR at offset 10' 'gbak: ERROR:    function STRLEN is not defined' "
                    "'gbak:Exiting before completion due to errors'; exit 1; }\nexec '" +
                        FirebirdWorkingFolder::firebird5Tool("gbak") + "' \"$@\"");
    c.Abrir();
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    const QString causa = TvnxTextosCausa::Udf(
        {"STRLEN"}, {TvnxTextosCausa::Objeto(TvnxTextosCausa::TTipoObjeto::Indice, QStringLiteral("IX_CLI_LARGO"))});
    const QStringList log = LineasLog(*c.frm);
    const qsizetype fijo = log.indexOf(QRegularExpression(
        QStringLiteral("^Ocurrió un error al restaurar el respaldo\\. Consulte el archivo '.*_ConUdf_RESTAURAR\\.txt' .*")));
    ASSERT_GE(fijo, 0) << log.join('\n').toStdString();
    EXPECT_EQ(log.mid(fijo + 1, 2), (QStringList{causa, TvnxTextosCorrida::SeContinuaConSiguienteEmpresa()}));
    EXPECT_TRUE(log.contains("ConUdf: no se pudo convertir: " + causa)) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Norte: convertida"));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("ConUdf.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(c.f.readClients(c.f.path("ConUdf.fdb")), ConversionFolder::kDefaultClients);
    Captura(*c.frm, QStringLiteral("conversion-causa-udf"));
}

TEST(TQuillmastFrm, CountersAndTitleImageFollowTheSelection)
{
    Conversion c;
    c.f.createConfig({"A", "B", "C"}); // not converted: their files need not exist to be listed
    c.Abrir();
    ASSERT_EQ(c.frm->lblTotal->text(), "3 empresas/3 seleccionadas");

    const QRect celda = c.frm->grdBasesDatos->visualRect(c.frm->grdBasesDatos->Modelo()->index(1, 0));
    QTest::mouseClick(c.frm->grdBasesDatos->viewport(), Qt::LeftButton, {}, celda.center());
    EXPECT_EQ(c.frm->lblTotal->text(), "3 empresas/2 seleccionadas");
    EXPECT_EQ(ImagenTitulo(*c.frm), 228);
    EXPECT_FALSE(c.frm->Seleccionados());

    QHeaderView* titulos = c.frm->grdBasesDatos->horizontalHeader();
    const auto clicTitulo = [&](int AColumna) {
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(AColumna) + 5, titulos->height() / 2));
    };
    clicTitulo(0);
    EXPECT_EQ(c.frm->lblTotal->text(), "3 empresas/3 seleccionadas");
    EXPECT_EQ(ImagenTitulo(*c.frm), 229);
    EXPECT_EQ(companyRows(*c.frm->tblBasesDatos), (QStringList{"A=S", "B=S", "C=S"}));

    clicTitulo(1);
    EXPECT_EQ(c.frm->lblTotal->text(), "3 empresas/3 seleccionadas") << "the company title does nothing";
    clicTitulo(0);
    EXPECT_EQ(c.frm->lblTotal->text(), "3 empresas");
    EXPECT_EQ(ImagenTitulo(*c.frm), 228);
    EXPECT_EQ(companyRows(*c.frm->tblBasesDatos), (QStringList{"A=N", "B=N", "C=N"}));
}

TEST(TQuillmastFrm, NoCompanyLeftShowsZeroAndTheAllSelectedImage)
{
    Conversion c;
    c.f.createConfig({});
    c.Abrir();
    EXPECT_EQ(c.frm->lblTotal->text(), "0 empresas");
    EXPECT_EQ(ImagenTitulo(*c.frm), 229);
}

TEST(TQuillmastFrm, SecurityGroupIsEnabledOnlyWhileTickedAndTakesTheChosenFile)
{
    ConversionFolder f;
    TQuillmastFrm frm;
    const QList<QWidget*> controles{frm.lblRutaSecurity, frm.edtBdUsuarios, frm.btnSeleccionarBdUsuarios, frm.Label1};
    for (QWidget* control : controles)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(frm.chkbxUsuarios->isChecked());
    EXPECT_TRUE(frm.edtBdUsuarios->isReadOnly());

    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    QTest::mouseClick(frm.chkbxUsuarios, Qt::LeftButton);
    for (QWidget* control : controles)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();

    const QString elegido = QString::fromStdString(f.dataPath("security3.fdb"));
    { std::ofstream(elegido.toStdString()) << "x"; }
    vnxtest::AlMostrarModal<QFileDialog>([&](QFileDialog* dialogo) {
        EXPECT_EQ(dialogo->windowTitle(), "Base de deatos de seguridad Firebird 3");
        EXPECT_EQ(dialogo->defaultSuffix(), "fdb");
        EXPECT_EQ(dialogo->nameFilters(), QStringList{"security3 (security3.fdb)"});
        vnxtest::ElegirArchivo(dialogo, elegido);
        static_cast<QDialog*>(dialogo)->accept(); // QFileDialog keeps its override protected
    });
    QTest::mouseClick(frm.btnSeleccionarBdUsuarios, Qt::LeftButton);
    EXPECT_EQ(frm.edtBdUsuarios->text(), elegido);

    // The file name's completion list open when the dialog closes goes with it.
    bool listaAbierta = false;
    vnxtest::AlMostrarModal<QFileDialog>([&](QFileDialog* dialogo) {
        for (QCompleter* completer : dialogo->findChildren<QCompleter*>()) {
            completer->setCompletionPrefix(QString::fromStdString(f.dataFolder()) + "/");
            completer->complete();
            listaAbierta = listaAbierta || completer->popup()->isVisible();
        }
        static_cast<QDialog*>(dialogo)->reject();
    });
    QTest::mouseClick(frm.btnSeleccionarBdUsuarios, Qt::LeftButton);
    EXPECT_TRUE(listaAbierta) << "the test opened the completion list";
    for (QCompleter* completer : frm.OpenDialog->findChildren<QCompleter*>())
        EXPECT_FALSE(completer->popup()->isVisible());
    EXPECT_EQ(frm.edtBdUsuarios->text(), elegido) << "a cancelled dialog changes nothing";

    QTest::mouseClick(frm.chkbxUsuarios, Qt::LeftButton);
    for (QWidget* control : controles)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(frm.edtBdUsuarios->text(), elegido) << "the path stays";
}

// The log keeps its last line in sight while it grows, also once a long line
// brings the horizontal scroll bar, and stays where the operator scrolled up to.
TEST(TQuillmastFrm, ProposesTheServersOwnSecurityDatabaseWhereTheSystemKeepsIt)
{
    ConversionFolder f;
    TQuillmastFrm frm;
    // The test machine runs Debian's Firebird 3.0 server.
    EXPECT_EQ(frm.edtBdUsuarios->text(), "/var/lib/firebird/3.0/system/security3.fdb");
    EXPECT_EQ(RutaBdSeguridadPropuesta("/opt/fb/", {"/no/existe/security3.fdb"}), "/opt/fb/Security3.fdb");
    EXPECT_EQ(RutaBdSeguridadPropuesta("/opt/fb", {}), "/opt/fb/Security3.fdb");
    EXPECT_EQ(RutaBdSeguridadPropuesta("", {"/no/existe/security3.fdb"}), "");
}

TEST(TQuillmastFrm, LogFollowsItsLastLineUnlessScrolledUp)
{
    ConversionFolder f;
    TQuillmastFrm frm;
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    QScrollBar* barra = frm.mmLog->verticalScrollBar();
    for (int i = 0; i < 30; ++i)
        frm.Log(QStringLiteral("línea %1").arg(i));
    frm.Log(QString(400, QLatin1Char('x')));
    frm.Log(QStringLiteral("última"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(frm.mmLog->horizontalScrollBar()->isVisible()) << "a long line wraps";
    EXPECT_GT(barra->maximum(), 0);
    EXPECT_EQ(barra->value(), barra->maximum());

    barra->setValue(5);
    for (int i = 0; i < 10; ++i)
        frm.Log(QStringLiteral("más %1").arg(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->value(), 5) << "left where the operator reads";

    barra->setValue(barra->maximum());
    frm.Log(QStringLiteral("otra"));
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->value(), barra->maximum());
}

TEST(TQuillmastFrm, CancelDuringARunStopsItAndLeavesTheDatabasesAsTheyWere)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    c.Abrir();
    // The backup goes on only once the window has been cancelled (a minute at most).
    const std::string seguir = c.f.root() + "/gbak-sigue";
    c.GbakLento("for i in $(seq 3000); do [ -e '" + seguir + "' ] && break; sleep 0.02; done\nexec '" +
                Conversion::GbakReal() + "' \"$@\"");
    bool deshabilitado = false;
    QString barra;
    Vigilante cancelar([&] {
        if (c.frm->pnlTextoAvance->text() != "Respaldando...")
            return false;
        barra = c.frm->lblAvanceBD->text();
        QTest::mouseClick(c.frm->btnCancelar, Qt::LeftButton);
        deshabilitado = !c.frm->btnCancelar->isEnabled();
        std::ofstream(seguir).put('\n');
        return true;
    });
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    ASSERT_TRUE(cancelar.Hecho());
    EXPECT_TRUE(deshabilitado) << "Cancel is disabled until the run ends";
    // The database under way and its time, beside the step.
    EXPECT_TRUE(QRegularExpression("^Config \\d+:\\d\\d · total \\d+:\\d\\d$").match(barra).hasMatch())
        << barra.toStdString();
    const QStringList log = LineasCorrida(*c.frm);
    EXPECT_TRUE(log.contains("Cancelando el proceso de conversión, espere por favor..."));
    EXPECT_EQ(log.last(), "El usuario canceló el proceso de conversión.") << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("Resultados del proceso de conversión"));
    // Cancelled after its backup, Config is still the Firebird 3.0 file: the report says so.
    EXPECT_EQ(c.frm->Informe().mid(3, 2),
              (QStringList{"Config: no se pudo convertir: El usuario canceló el proceso de conversión.",
                           "Norte: no se intentó"}));
    EXPECT_EQ(LineasLog(*c.frm).last(), c.frm->Informe().last());
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Norte.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(c.terminaciones, 0) << "a cancelled run does not end the program";
    EXPECT_TRUE(c.frm->btnCancelar->isEnabled());
    EXPECT_TRUE(c.frm->btnMigrarBD->isEnabled());
    EXPECT_TRUE(c.frm->isVisible());
}

TEST(TQuillmastFrm, CancelWhileIdleClosesTheProgram)
{
    Conversion c;
    c.f.createConfig({});
    c.frm = std::make_unique<TQuillmastFrm>(); // ends the program the real way
    c.frm->RecibirAcceso(c.f.datos(), ConversionFolder::servidor(), q(testenv::fbUser()), q(testenv::fbPassword()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.frm.get()));
    bool vencido = false;
    QTimer::singleShot(0, c.frm.get(), [&] { QTest::mouseClick(c.frm->btnCancelar, Qt::LeftButton); });
    QTimer plazo;
    plazo.setSingleShot(true);
    QObject::connect(&plazo, &QTimer::timeout, [&] {
        vencido = true;
        QCoreApplication::exit(1);
    });
    plazo.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(vencido);
    EXPECT_FALSE(c.frm->isVisible());
    // Ending the program also asks the window system to close every window:
    // that request is delivered now, not to the next test's windows.
    QCoreApplication::processEvents();
}

TEST(TQuillmastFrm, ClosingDuringARunAsksStopsAfterTheStepAndShowsEveryDatabase)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    c.Abrir();
    int preguntas = 0;
    bool aceptar = false;
    c.frm->ConfirmarCierre = [&] {
        ++preguntas;
        return aceptar;
    };
    QStringList resumen;
    c.frm->MostrarResumenFinal = [&](const QStringList& ALineas) { resumen = ALineas; };
    // The backup goes on only once the window has been closed (a minute at most).
    const std::string seguir = c.f.root() + "/gbak-sigue";
    c.GbakLento("for i in $(seq 3000); do [ -e '" + seguir + "' ] && break; sleep 0.02; done\nexec '" +
                Conversion::GbakReal() + "' \"$@\"");
    bool siguioTrasNo = false, esperoTrasSi = false;
    Vigilante cerrar([&] {
        if (c.frm->pnlTextoAvance->text() != "Respaldando...")
            return false;
        c.frm->close(); // "No": the run goes on
        siguioTrasNo = c.frm->isVisible() && c.frm->Procesando();
        aceptar = true;
        c.frm->close(); // "Sí": the run stops once the backup has ended
        esperoTrasSi = c.frm->isVisible();
        std::ofstream(seguir).put('\n');
        return true;
    });
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    ASSERT_TRUE(cerrar.Hecho()) << LineasLog(*c.frm).join('\n').toStdString();
    EXPECT_EQ(preguntas, 2);
    EXPECT_TRUE(siguioTrasNo) << "a close answered No leaves the run alone";
    EXPECT_TRUE(esperoTrasSi) << "the window waits for the step in progress";
    EXPECT_FALSE(c.frm->isVisible());
    EXPECT_EQ(resumen, (QStringList{"Se canceló la conversión. Así quedó cada base de datos:",
                                    "Config: no se pudo convertir: El usuario canceló el proceso de conversión.",
                                    "Norte: no se intentó",
                                    "Bases de datos originales archivadas en: " + c.Texto("ArchivarBDAnterior"),
                                    "Respaldos en: " + c.Texto("Respaldos")}));
    // Nothing was cut off: no failed tool, no check of a damaged file.
    const QStringList log = LineasLog(*c.frm);
    EXPECT_FALSE(log.join('\n').contains("Ocurrió un error")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("Validando estructura")) << log.join('\n').toStdString();
    EXPECT_TRUE(c.f.exists("Respaldos/System/Config_MIGRACION.fbk"));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Norte.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(c.terminaciones, 0);
}

// Closed while Config's restore runs: the restore is not cut off (no failed
// tool, no structure check that reads like damage), the run stops after it,
// and the summary says what each file is.
TEST(TQuillmastFrm, ClosingDuringARestoreWaitsForItAndShowsEveryDatabase)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    c.Abrir();
    c.frm->ConfirmarCierre = [] { return true; };
    QStringList resumen;
    c.frm->MostrarResumenFinal = [&](const QStringList& ALineas) { resumen = ALineas; };
    // The restore goes on only once the window has been closed (a minute at most).
    const std::string seguir = c.f.root() + "/gbak-sigue";
    c.f.replaceTool("Firebird5", "gbak",
                    "for i in $(seq 3000); do [ -e '" + seguir + "' ] && break; sleep 0.02; done\nexec '" +
                        FirebirdWorkingFolder::firebird5Tool("gbak") + "' \"$@\"");
    bool esperoLaRestauracion = false;
    Vigilante cerrar([&] {
        if (c.frm->pnlTextoAvance->text() != "Restaurando...")
            return false;
        c.frm->close();
        esperoLaRestauracion = c.frm->isVisible();
        std::ofstream(seguir).put('\n');
        return true;
    });
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    ASSERT_TRUE(cerrar.Hecho()) << LineasLog(*c.frm).join('\n').toStdString();
    EXPECT_TRUE(esperoLaRestauracion) << "the window waits for the restore";
    EXPECT_FALSE(c.frm->isVisible());
    const QStringList log = LineasLog(*c.frm);
    EXPECT_FALSE(log.join('\n').contains("Ocurrió un error")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("Validando estructura")) << log.join('\n').toStdString();
    // The restore was Config's last step but the swap: Config is converted,
    // and the run stopped before the company.
    EXPECT_EQ(resumen, (QStringList{"Se canceló la conversión. Así quedó cada base de datos:", "Config: convertida",
                                    "Norte: no se intentó",
                                    "Bases de datos originales archivadas en: " + c.Texto("ArchivarBDAnterior"),
                                    "Respaldos en: " + c.Texto("Respaldos")}));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("System/Config.fdb")), std::make_pair(13, 1));
    EXPECT_TRUE(c.f.exists("ArchivarBDAnterior/System/Config.fdb"));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Norte.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(c.terminaciones, 0);
}

TEST(TQuillmastFrm, ClosingTwiceDuringAToolRunEndsTheToolAndKeepsTheOriginal)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    c.Abrir();
    c.frm->ConfirmarCierre = [] { return true; };
    c.frm->MostrarResumenFinal = [](const QStringList&) {};
    const std::string archivoPid = c.GbakLento("exec sleep 60");
    pid_t gbak = 0;
    Vigilante cerrar([&] {
        const std::string texto = ConversionFolder::readFile(archivoPid);
        if (texto.empty() || texto.back() != '\n')
            return false;
        gbak = static_cast<pid_t>(std::stol(texto));
        // The first close waits for the step; a second one does not.
        c.frm->close();
        c.frm->close();
        EXPECT_TRUE(c.frm->isVisible()) << "the window waits for the run";
        return true;
    });
    QElapsedTimer reloj;
    reloj.start();
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    ASSERT_TRUE(cerrar.Hecho()) << LineasCorrida(*c.frm).join('\n').toStdString();
    EXPECT_LT(reloj.elapsed(), 30000) << "the tool was ended, not waited for";
    EXPECT_FALSE(c.frm->isVisible());
    ASSERT_GT(gbak, 0);
#ifndef _WIN32 // the slow gbak is a shell script: this test runs on Linux
    EXPECT_EQ(::kill(gbak, 0), -1) << "no tool left running";
#endif
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_FALSE(c.f.exists("System/Config_ODSNuevo.fdb"));
    EXPECT_FALSE(c.f.exists("ArchivarBDAnterior/System/Config.fdb"));
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Norte.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(c.terminaciones, 0);
}

TEST(TQuillmastFrm, EventLoopKeepsTickingAndTheAnimationMovesWhileABackupRuns)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    c.Abrir();
    // Config's backup waits for the window's answer; Norte's finds it given.
    const std::string corre = c.f.root() + "/respaldo-corre", siga = c.f.root() + "/siga";
    c.GbakLento(EsperarRespuesta(corre, siga) + "\nexec '" + Conversion::GbakReal() + "' \"$@\"");
    const PruebaDeVida vida(
        siga,
        [&] { return std::filesystem::exists(corre) && c.frm->pnlTextoAvance->text() == "Respaldando..."; },
        [&] { return c.frm->prgrsbrConvertir->value() >= 10; }); // the one-second animation stepped
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    EXPECT_TRUE(vida.Respondio()) << "the event loop stood still or the animation did not step while a backup ran: "
                                  << vida.Estado();
    EXPECT_EQ(LineasCorrida(*c.frm).last(), "Se convirtieron correctamente 2 bases de datos.");
}

// The procedure for the server's own security database: Config (and the
// companies) converted while the server runs; then, the server stopped and no
// company selected, a run with the security database ticked converts only
// that one, and with nothing left to do the window says so.
TEST(TQuillmastFrm, SecurityDatabaseAloneOnceConfigIsConvertedAndTheServerStopped)
{
    Conversion c;
    c.f.createConfig({"Norte"});
    c.f.createCompany("Norte");
    const std::string seguridad = c.f.root() + "/security3.fdb";
    std::filesystem::copy_file("/var/lib/firebird/3.0/system/security3.fdb", seguridad);
    c.Abrir();
    QHeaderView* titulos = c.frm->grdBasesDatos->horizontalHeader();
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                      QPoint(titulos->sectionViewportPosition(0) + 5, titulos->height() / 2));
    ASSERT_EQ(c.frm->lblTotal->text(), "1 empresa");
    const QStringList resumenVacio{kDelim, "Resultados del proceso de conversión", kDelim,
                                   "El proceso de conversión terminó correctamente."};
    const QStringList resumenUna = resumenVacio + QStringList{"Se convirtió correctamente 1 base de datos."};

    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    QStringList log = LineasCorrida(*c.frm);
    ASSERT_EQ(log.mid(log.size() - 5), resumenUna) << "Config alone: " << log.join('\n').toStdString();
    ASSERT_EQ(ConversionFolder::odsOf(c.f.path("System/Config.fdb")), std::make_pair(13, 1));

    // The server is stopped: nothing answers where the window would attach.
    c.frm->Server = q(testenv::fbHost() + "/" + testenv::closedPort());
    QTest::mouseClick(c.frm->chkbxUsuarios, Qt::LeftButton);
    c.frm->edtBdUsuarios->setText(q(seguridad));
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    log = LineasCorrida(*c.frm);
    EXPECT_EQ(log.mid(0, 6), (QStringList{kDelim, "Verificando que no haya usuarios conectados", kDelim,
                                          "+ Base de datos de seguridad", MensajeBDSeguridadAccesible(), " "}))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Conversión de base de datos security5.fdb exitosa.")) << log.join('\n').toStdString();
    EXPECT_EQ(log.mid(log.size() - 5), resumenUna) << log.join('\n').toStdString();
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("BdSeguridad5/security5.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(ConversionFolder::odsOf(seguridad), std::make_pair(12, 0)) << "the chosen file stays as it was";
    EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Norte.fdb")), std::make_pair(12, 0));

    QTest::mouseClick(c.frm->chkbxUsuarios, Qt::LeftButton);
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    // Nothing left to convert: said so, as the command line does, and no run.
    EXPECT_EQ(LineasLog(*c.frm), (QStringList{"No hay bases de datos pendientes de convertir."}));
}

// ---- Several companies at once ---------------------------------------------------------

namespace {

// The machine-wide "EmpresasALaVez" for the windows of one test; removed at its end.
class EmpresasALaVezDelEquipo {
public:
    explicit EmpresasALaVezDelEquipo(int AValor) { Escribir(QString::number(AValor)); }
    ~EmpresasALaVezDelEquipo()
    {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
        if (registro.OpenKey(QString::fromLatin1(ClavePasswordSeguridad), false)) {
            registro.DeleteValue(QStringLiteral("EmpresasALaVez"));
            registro.CloseKey();
        }
    }

private:
    static void Escribir(const QString& AValor)
    {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registro.OpenKey(QString::fromLatin1(ClavePasswordSeguridad), true));
        registro.WriteString(QStringLiteral("EmpresasALaVez"), AValor);
        registro.CloseKey();
    }
};

// The memo with each log timestamp replaced by "T".
QStringList LineasSinHora(const TQuillmastFrm& AFrm)
{
    static const QRegularExpression marca(QStringLiteral("\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d"));
    QStringList lineas = LineasCorrida(AFrm);
    for (QString& linea : lineas)
        linea.replace(marca, QStringLiteral("T"));
    return lineas;
}

// A shell test for the gbak stand-in: true when its arguments name company AEmpresa's database.
std::string SiEmpresa(const std::string& AEmpresa) { return "case \"$*\" in *" + AEmpresa + ".fdb*) "; }
// The same for a restore, which names the company's backup.
std::string SiRestauracion(const std::string& AEmpresa) { return "case \"$*\" in *" + AEmpresa + "_MIGRACION*) "; }

// The Firebird 5.0 gbak runs ABash first.
void RestauracionPrimero(const FirebirdWorkingFolder& AF, const std::string& ABash)
{
    AF.replaceTool("Firebird5", "gbak",
                   ABash + "exec '" + FirebirdWorkingFolder::originalTool("Firebird5", "gbak") + "' \"$@\"");
}

} // namespace

// Alfa and Gamma convert, Beta's backup fails, Delta's file is missing. With
// three at once Alfa's restore waits until Gamma is converted (only companies
// running side by side get there); the memo still reads line for line as the
// one-at-a-time run's.
TEST(TQuillmastFrm, SideBySideRunShowsTheSameMemoAsOneAtATime)
{
    const std::string fallaBeta = SiEmpresa("Beta") + "echo 'respaldo simulado fallido'; exit 1;; esac\n";
    QStringList memoUnaALaVez;
    for (const int aLaVez : {1, 3}) {
        SCOPED_TRACE(aLaVez);
        const EmpresasALaVezDelEquipo ajuste(aLaVez);
        Conversion c;
        c.f.createConfig({"Alfa", "Beta", "Gamma", "Delta"});
        for (const char* e : {"Alfa", "Beta", "Gamma"})
            c.f.createCompany(e);
        const std::string gamma = c.f.path("ArchivarBDAnterior/Gamma.fdb");
        if (aLaVez > 1)
            RestauracionPrimero(c.f, SiRestauracion("Alfa") + Esperar(gamma) + "\n  [ -e '" + gamma +
                                         "' ] || exit 1;; esac\n");
        c.f.replaceTool("Firebird3", "gbak", fallaBeta + "exec '" + Conversion::GbakReal() + "' \"$@\"");
        c.Abrir();
        ASSERT_EQ(c.frm->lblTotal->text(), "4 empresas/4 seleccionadas");

        QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

        const QStringList memo = LineasSinHora(*c.frm);
        EXPECT_EQ(memo.mid(memo.size() - 6),
                  (QStringList{kDelim, "Resultados del proceso de conversión", kDelim,
                               "El proceso de conversión terminó con algunos errores.",
                               "Se convirtieron correctamente 3 bases de datos.",
                               "No fue posible convertir 2 bases de datos."}))
            << memo.join('\n').toStdString();
        EXPECT_EQ(memo.filter("Ocurrió un error al respaldar la base de datos. Consulte el archivo 'T_Beta_RESPALDAR.txt'")
                      .size(),
                  1)
            << memo.join('\n').toStdString();
        EXPECT_EQ(c.frm->lblTotal->text(), "4 empresas/4 seleccionadas");
        EXPECT_EQ(companyRows(*c.frm->tblBasesDatos), (QStringList{"Alfa=S", "Beta=S", "Delta=S", "Gamma=S"}));
        for (const char* bd : {"System/Config.fdb", "Alfa.fdb", "Gamma.fdb"})
            EXPECT_EQ(ConversionFolder::odsOf(c.f.path(bd)), std::make_pair(13, 1)) << bd;
        EXPECT_EQ(ConversionFolder::odsOf(c.f.path("Beta.fdb")), std::make_pair(12, 0));
        EXPECT_EQ(c.f.readClients(c.f.path("Beta.fdb")), ConversionFolder::kDefaultClients);
        EXPECT_FALSE(c.f.exists("ArchivarBDAnterior/Beta.fdb"));
        EXPECT_FALSE(c.f.exists("Delta.fdb"));
        EXPECT_FALSE(c.frm->Procesando());
        EXPECT_TRUE(c.frm->btnMigrarBD->isEnabled());
        EXPECT_FALSE(c.frm->tmrAvance->isActive());
        EXPECT_EQ(c.frm->pnlTextoAvance->text(), QString());
        const QScrollBar* barra = c.frm->mmLog->verticalScrollBar();
        EXPECT_EQ(barra->value(), barra->maximum()) << "the memo shows its last lines";
        Captura(*c.frm, QStringLiteral("conversion-%1-a-la-vez").arg(aLaVez));
        if (aLaVez == 1)
            memoUnaALaVez = memo;
        else
            EXPECT_EQ(memo, memoUnaALaVez) << memo.join('\n').toStdString();
    }
}

// Three restores run at the same time: the window keeps processing its
// events, the progress animation steps and the status bar names the three
// meanwhile, and it is stopped and empty once the run is over.
TEST(TQuillmastFrm, EventLoopKeepsTickingWhileThreeCompaniesRunSideBySide)
{
    const EmpresasALaVezDelEquipo ajuste(3);
    Conversion c;
    c.f.createConfig({"Alfa", "Beta", "Gamma"});
    for (const char* e : {"Alfa", "Beta", "Gamma"})
        c.f.createCompany(e);
    // Alfa's backup runs until the window was seen showing it; the restores
    // run side by side, each held until the window answered while the three ran.
    const std::string respaldaAlfa = c.f.root() + "/respalda-Alfa", vistoRespaldo = c.f.root() + "/visto-respaldo",
                      siga = c.f.root() + "/siga";
    c.f.replaceTool("Firebird3", "gbak",
                    SiEmpresa("Alfa") + "touch '" + respaldaAlfa + "'; " + Esperar(vistoRespaldo) + ";; esac\nexec '" +
                        Conversion::GbakReal() + "' \"$@\"");
    const auto corre = [&](const char* AEmpresa) { return c.f.root() + "/corre-" + AEmpresa; };
    std::string espera;
    for (const char* e : {"Alfa", "Beta", "Gamma"})
        espera += SiRestauracion(e) + EsperarRespuesta(corre(e), siga) + ";; esac\n";
    RestauracionPrimero(c.f, espera);
    c.Abrir();
    const auto corren = [&] {
        return std::filesystem::exists(corre("Alfa")) && std::filesystem::exists(corre("Beta")) &&
               std::filesystem::exists(corre("Gamma"));
    };
    // Each company under way with its time, not only the last one started.
    static const QRegularExpression tres(QStringLiteral("^Alfa \\d+:\\d\\d, Beta \\d+:\\d\\d, Gamma \\d+:\\d\\d · total "));
    bool juntas = false;
    bool tresEnLaBarra = false;
    QSet<QString> textos;
    QTimer latido;
    QObject::connect(&latido, &QTimer::timeout, [&] {
        // From the moment Config is archived, the companies' turn.
        if (!c.frm->Procesando() || !c.f.exists("ArchivarBDAnterior/System/Config.fdb"))
            return;
        textos << c.frm->pnlTextoAvance->text();
        if (c.frm->pnlTextoAvance->text() == "Respaldando..." && std::filesystem::exists(respaldaAlfa))
            std::ofstream(vistoRespaldo).put('\n');
        if (corren() && !c.f.exists("ArchivarBDAnterior/Alfa.fdb"))
            juntas = true;
        if (tres.match(c.frm->lblAvanceBD->text()).hasMatch())
            tresEnLaBarra = true;
    });
    latido.start(20);
    const PruebaDeVida vida(siga, corren, [&] {
        return c.frm->prgrsbrConvertir->value() >= 10 && tres.match(c.frm->lblAvanceBD->text()).hasMatch();
    });
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    latido.stop();

    EXPECT_TRUE(vida.Respondio())
        << "the event loop stood still, the animation did not step or the status bar did not name the three while "
           "the restores ran: "
        << vida.Estado();
    EXPECT_TRUE(juntas) << "the three restores ran at the same time";
    EXPECT_TRUE(tresEnLaBarra) << "the status bar named the three companies under way";
    EXPECT_TRUE(c.frm->lblAvanceBD->text().startsWith("total ")) << c.frm->lblAvanceBD->text().toStdString();
    EXPECT_TRUE(textos.contains("Respaldando...")) << QStringList(textos.values()).join('|').toStdString();
    for (const QString& texto : textos)
        EXPECT_TRUE(texto.isEmpty() || texto == "Respaldando..." || texto == "Restaurando...") << texto.toStdString();
    EXPECT_EQ(LineasCorrida(*c.frm).last(), "Se convirtieron correctamente 4 bases de datos.");
    EXPECT_FALSE(c.frm->tmrAvance->isActive());
    EXPECT_EQ(c.frm->pnlTextoAvance->text(), QString());
    EXPECT_EQ(c.frm->prgrsbrConvertir->value(), 0);
}

// The companies go in the list's order: Alfa straight through; Beta's and
// Delta's restores and Gamma's backup (the next one through the server) wait
// for the test, which presses Cancel once Alfa is archived and those three
// are running, and Omega's backup too when the server takes more than one
// backup at a time on this machine. Beta and Delta finish their restores and
// are converted, Gamma (and Omega, if it started) stops after its backup;
// otherwise Omega is never started. Each company ends converted or as it
// was; the program started again lists the rest and converts them.
TEST(TQuillmastFrm, CancelWhileThreeCompaniesRunLeavesEachConvertedOrUntouched)
{
    const EmpresasALaVezDelEquipo ajuste(3);
    const bool omegaRespalda = RespaldosALaVezPredeterminado(TvnxTrabajadoresRestauracion::NucleosDelEquipo(), 3) > 1;
    Conversion c;
    const std::vector<std::string> empresas{"Alfa", "Beta", "Delta", "Gamma", "Omega"};
    c.f.createConfig(empresas);
    for (const std::string& e : empresas)
        c.f.createCompany(e);
    const std::string siga = c.f.root() + "/siga";
    std::string espera;
    for (const char* e : {"Beta", "Delta"})
        espera += SiRestauracion(e) + "touch '" + c.f.root() + "/corre-" + e + "'; " + Esperar(siga) + ";; esac\n";
    RestauracionPrimero(c.f, espera);
    std::string respaldos;
    for (const char* e : {"Gamma", "Omega"})
        respaldos += SiEmpresa(e) + "touch '" + c.f.root() + "/corre-" + e + "'; " + Esperar(siga) + ";; esac\n";
    c.f.replaceTool("Firebird3", "gbak", respaldos + "exec '" + Conversion::GbakReal() + "' \"$@\"");
    c.Abrir();
    ASSERT_EQ(companyRows(*c.frm->tblBasesDatos), (QStringList{"Alfa=S", "Beta=S", "Delta=S", "Gamma=S", "Omega=S"}));
    const auto corre = [&](const char* AEmpresa) { return std::filesystem::exists(c.f.root() + "/corre-" + AEmpresa); };
    bool deshabilitado = false;
    Vigilante cancelar([&] {
        if (!c.f.exists("ArchivarBDAnterior/Alfa.fdb") || !corre("Beta") || !corre("Delta") || !corre("Gamma") ||
            (omegaRespalda && !corre("Omega")))
            return false;
        QTest::mouseClick(c.frm->btnCancelar, Qt::LeftButton);
        deshabilitado = !c.frm->btnCancelar->isEnabled();
        std::ofstream(siga).put('\n');
        return true;
    });
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);

    ASSERT_TRUE(cancelar.Hecho()) << LineasCorrida(*c.frm).join('\n').toStdString();
    EXPECT_TRUE(deshabilitado) << "Cancel is disabled until the run ends";
    const QStringList log = LineasCorrida(*c.frm);
    EXPECT_EQ(log.count("Cancelando el proceso de conversión, espere por favor..."), 1);
    EXPECT_EQ(log.last(), "El usuario canceló el proceso de conversión.") << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("Resultados del proceso de conversión"));
    EXPECT_EQ(log.contains("Convirtiendo empresa Omega"), omegaRespalda) << "no company starts after the cancel";
    for (const std::string& e : empresas) {
        const std::string bd = c.f.path(e + ".fdb");
        if (c.f.exists("ArchivarBDAnterior/" + e + ".fdb")) {
            EXPECT_EQ(ConversionFolder::odsOf(bd), std::make_pair(13, 1)) << e;
            EXPECT_EQ(c.f.readConvertedClients(bd), ConversionFolder::kDefaultClients) << e;
            EXPECT_EQ(c.f.readClients(c.f.path("ArchivarBDAnterior/" + e + ".fdb")), ConversionFolder::kDefaultClients)
                << e;
        } else {
            EXPECT_EQ(ConversionFolder::odsOf(bd), std::make_pair(12, 0)) << e;
            EXPECT_EQ(c.f.readClients(bd), ConversionFolder::kDefaultClients) << e << ": in place and online";
            EXPECT_FALSE(c.f.exists("TrabajoConversion/" + e + ".fdb")) << e;
        }
    }
    for (const std::string e : {"Alfa", "Beta", "Delta"})
        EXPECT_TRUE(c.f.exists("ArchivarBDAnterior/" + e + ".fdb")) << e << " was restoring when cancelled";
    for (const std::string e : {"Gamma", "Omega"})
        EXPECT_FALSE(c.f.exists("ArchivarBDAnterior/" + e + ".fdb")) << e << " was stopped or not started";
    EXPECT_TRUE(c.f.exists("Respaldos/Gamma_MIGRACION.fbk"));
    EXPECT_EQ(c.f.exists("Respaldos/Omega_MIGRACION.fbk"), omegaRespalda);
    EXPECT_FALSE(c.frm->Procesando());
    EXPECT_TRUE(c.frm->btnMigrarBD->isEnabled());
    EXPECT_TRUE(c.frm->btnCancelar->isEnabled());
    EXPECT_TRUE(c.frm->grdBasesDatos->isEnabled());
    EXPECT_FALSE(c.frm->tmrAvance->isActive());
    EXPECT_EQ(c.frm->pnlTextoAvance->text(), QString());
    EXPECT_EQ(c.terminaciones, 0);

    // Started again, the program lists what is left and converts it.
    c.frm.reset();
    c.Abrir();
    ASSERT_EQ(companyRows(*c.frm->tblBasesDatos), (QStringList{"Gamma=S", "Omega=S"}));
    QTest::mouseClick(c.frm->btnMigrarBD, Qt::LeftButton);
    EXPECT_EQ(LineasCorrida(*c.frm).last(), "Se convirtieron correctamente 2 bases de datos.")
        << LineasCorrida(*c.frm).join('\n').toStdString();
    for (const std::string& e : empresas) {
        EXPECT_EQ(ConversionFolder::odsOf(c.f.path(e + ".fdb")), std::make_pair(13, 1)) << e;
        EXPECT_EQ(c.f.readClients(c.f.path("ArchivarBDAnterior/" + e + ".fdb")), ConversionFolder::kDefaultClients)
            << e;
    }
}
