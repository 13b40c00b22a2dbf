#include "QuillmastFrm.h"

#include "BDSeguridad.h"
#include "EmpresasALaVez.h"
#include "FirebirdProcMigracion.h"
#include "InformeConversion.h"
#include "LineasLog.h"
#include "PasswordSeguridad.h"
#include "PlanConversion.h"
#include "TablaEmpresas.h"
#include "MemTable.h"
#include "vnxButton.h"
#include "vnxDBGrid.h"
#include "vnxImgLst.h"
#include "vnxFuentes.h"
#include "vnxMemTableDataSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

// The window as designed; the grid, the counters and the log follow a larger size.
constexpr int AnchoDisenio = 756;
constexpr int AltoDisenio = 590;
constexpr int AltoBarraEstado = 19;
// "CheckBoxOff" and "CheckBoxOn" of the suite's 16-pixel image list.
constexpr int ImagenCheckBoxOff = 228;
constexpr int ImagenCheckBoxOn = 229;

} // namespace

// ---- Creation -------------------------------------------------------------------

TQuillmastFrm::TQuillmastFrm(QWidget* AOwner) : QWidget(AOwner)
{
    setWindowTitle(QStringLiteral("Convertir bases de datos a Firebird 5.0"));
    setFont(FuenteTahoma(8));
    setMinimumSize(AnchoDisenio, AltoDisenio);
    resize(AnchoDisenio, AltoDisenio);
    TerminarAplicacion = [] { QCoreApplication::quit(); };
    ConfirmarCierre = [this] {
        return QMessageBox::question(this, windowTitle(), MensajeConfirmarCierre(),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    MostrarResumenFinal = [this](const QStringList& ALineas) {
        QMessageBox::information(this, windowTitle(), ALineas.join(QLatin1Char('\n')));
    };
    CrearControles();
    CrearRejilla();
    CrearBarraEstado();
    Acomodar();
    if (const QScreen* pantalla = screen())
        move(pantalla->availableGeometry().center() - rect().center());
    FormCreate();
}

TQuillmastFrm::~TQuillmastFrm()
{
    // A run is never left behind: the engine goes only with the window.
    if (FFirebirdProc)
        FFirebirdProc->TerminarEjecuciónGbak();
}

void TQuillmastFrm::CrearControles()
{
    lblInfo = new QLabel(QStringLiteral("Esta herramienta convierte las bases de datos de los servidores Firebird 3.0 "
                                        "hacia Firebird 5.0.\nPara utilizar esta herramienta no debe haber usuarios "
                                        "conectados."),
                         this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setGeometry(8, 8, 454, 26);

    chkbxDanadas = new QCheckBox(TextoOpcionConvertirDanadas(), this);
    chkbxDanadas->setObjectName(QStringLiteral("chkbxDanadas"));
    chkbxDanadas->move(8, 39);
    chkbxDanadas->adjustSize(); // as wide as its text: a click beside the text does not toggle it

    btnMigrarBD = new TvnxButton(QStringLiteral("&Convertir"), this);
    btnMigrarBD->setObjectName(QStringLiteral("btnMigrarBD"));
    btnMigrarBD->setGeometry(670, 8, 75, 22);
    connect(btnMigrarBD, &QPushButton::clicked, this, &TQuillmastFrm::btnMigrarBDClick);

    btnCancelar = new TvnxButton(QStringLiteral("C&ancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setGeometry(670, 36, 75, 22);
    connect(btnCancelar, &QPushButton::clicked, this, &TQuillmastFrm::btnCancelarClick);

    // No title of its own: the check box below lies on the group's top edge
    // as its title (a title, even of blanks, would push the frame below it).
    grpbxUsuarios = new QGroupBox(this);
    grpbxUsuarios->setObjectName(QStringLiteral("grpbxUsuarios"));
    grpbxUsuarios->setGeometry(8, 64, 737, 81);

    // The check box lies on the group's top edge as its title.
    chkbxUsuarios = new QCheckBox(QStringLiteral(" Convertir base de datos de usuarios  "), this);
    chkbxUsuarios->setObjectName(QStringLiteral("chkbxUsuarios"));
    chkbxUsuarios->setGeometry(21, 61, 205, 17);
    chkbxUsuarios->setAutoFillBackground(true);
    chkbxUsuarios->raise();
    connect(chkbxUsuarios, &QCheckBox::clicked, this, &TQuillmastFrm::chkbxUsuariosClick);

    lblRutaSecurity = new QLabel(QStringLiteral("Ruta base de datos Security3.fdb:"), grpbxUsuarios);
    lblRutaSecurity->setObjectName(QStringLiteral("lblRutaSecurity"));
    lblRutaSecurity->move(12, 22);
    lblRutaSecurity->adjustSize();

    edtBdUsuarios = new QLineEdit(grpbxUsuarios);
    edtBdUsuarios->setObjectName(QStringLiteral("edtBdUsuarios"));
    edtBdUsuarios->setReadOnly(true);
    edtBdUsuarios->setGeometry(184, 19, 401, 21);

    btnSeleccionarBdUsuarios = new QPushButton(QStringLiteral("Seleccionar..."), grpbxUsuarios);
    btnSeleccionarBdUsuarios->setObjectName(QStringLiteral("btnSeleccionarBdUsuarios"));
    btnSeleccionarBdUsuarios->setGeometry(591, 17, 75, 25);
    connect(btnSeleccionarBdUsuarios, &QPushButton::clicked, this, &TQuillmastFrm::btnSeleccionarBdUsuariosClick);

    Label1 = new QLabel(QStringLiteral("NOTA: Recuerde reemplazar la nueva base de datos de seguridad "
                                       "\"security5.fdb\" en la ruta de instalación de Firebird 5."),
                        grpbxUsuarios);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(12, 56, 576, 13);

    lblTotal = new TvnxLabel(QStringLiteral("0 empresas"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setFont(FuenteTahoma(7));

    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    // Long lines (the security database's advice, a tool's log path) wrap: cut
    // off at the edge they would hide what to do.
    mmLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log follows its last line while it grows, unless the operator
    // scrolled up to read. The memo's own following stops as soon as its
    // height shrinks (a long line brings the horizontal scroll bar), which
    // left the summary below the visible lines.
    QScrollBar* barraLog = mmLog->verticalScrollBar();
    connect(barraLog, &QScrollBar::rangeChanged, this, [this, barraLog](int, int AMaximo) {
        if (FLogAlFinal)
            barraLog->setValue(AMaximo);
    });
    connect(barraLog, &QScrollBar::valueChanged, this,
            [this, barraLog](int AValor) { FLogAlFinal = AValor >= barraLog->maximum(); });

    tmrAvance = new QTimer(this);
    tmrAvance->setObjectName(QStringLiteral("tmrAvance"));
    tmrAvance->setInterval(1000);
    connect(tmrAvance, &QTimer::timeout, this, &TQuillmastFrm::tmrAvanceTimer);

    OpenDialog = new QFileDialog(this, QStringLiteral("Base de deatos de seguridad Firebird 3"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setDefaultSuffix(QStringLiteral("fdb"));
    OpenDialog->setNameFilter(QStringLiteral("security3 (security3.fdb)"));
    OpenDialog->selectFile(QStringLiteral("security3"));
}

void TQuillmastFrm::CrearRejilla()
{
    tblBasesDatos = new TvnxMemTable(this);
    tblBasesDatos->setObjectName(QStringLiteral("tblBasesDatos"));
    TvnxTablaEmpresas::Definir(*tblBasesDatos);
    connect(tblBasesDatos, &TvnxMemTable::fieldChanged, this, [this](int, int AColumna) {
        if (AColumna == tblBasesDatos->FieldIndex(TvnxTablaEmpresas::CampoSeleccionado()) && !FSeleccionandoTodas)
            tblBasesDatosSELECCIONADOChange();
    });
    dtsrcBasesDatos = new TvnxMemTableDataSource(tblBasesDatos, this);
    dtsrcBasesDatos->setObjectName(QStringLiteral("dtsrcBasesDatos"));

    imgList = new TvnxImgLst16(this);
    ppmnDummy = new QMenu(this);
    ppmnDummy->setObjectName(QStringLiteral("ppmnDummy"));

    grdBasesDatos = new TvnxDBGridDetalle(this);
    grdBasesDatos->setObjectName(QStringLiteral("grdBasesDatos"));
    grdBasesDatos->setFont(FuenteTahoma(7));
    grdBasesDatos->horizontalHeader()->setFont(FuenteTahoma(8));
    // Rows as high as their 7-point text and the check box need, not the style's default.
    const int altoFila = std::max(QFontMetrics(grdBasesDatos->font()).height() + 6, 18);
    grdBasesDatos->verticalHeader()->setMinimumSectionSize(altoFila);
    grdBasesDatos->verticalHeader()->setDefaultSectionSize(altoFila);
    grdBasesDatos->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdBasesDatos->setDataSource(dtsrcBasesDatos);
    grdBasesDatos->setSelected({TvnxTablaEmpresas::CampoSeleccionado() + QStringLiteral("\t4\t\tF"),
                                TvnxTablaEmpresas::CampoNombre() + QStringLiteral("\t50\tEmpresa\tT")});
    grdBasesDatos->setControlType({TvnxTablaEmpresas::CampoSeleccionado() + QStringLiteral(";CheckBox;") +
                                   TvnxTablaEmpresas::ValorSeleccionado(true) + QStringLiteral(";") +
                                   TvnxTablaEmpresas::ValorSeleccionado(false)});
    grdBasesDatos->setTitleButtons(true);
    grdBasesDatos->setTitleImageList(imgList);
    grdBasesDatos->PopupMenuEsp = true;
    grdBasesDatos->setPopupMenu(ppmnDummy);
    grdBasesDatos->OnTitleButtonClick = [this](QObject*, const QString& ACampo) {
        grdBasesDatosTitleButtonClick(ACampo);
    };
    grdBasesDatos->OnCalcTitleImage = [this](QObject*, const QString& ACampo, TTitleImageAttributes& AAtributos) {
        grdBasesDatosCalcTitleImage(ACampo, AAtributos);
    };
}

void TQuillmastFrm::CrearBarraEstado()
{
    sttsbarAvance = new QStatusBar(this);
    sttsbarAvance->setObjectName(QStringLiteral("sttsbarAvance"));
    sttsbarAvance->setSizeGripEnabled(true);
    pnlTextoAvance = new QLabel(QStringLiteral("Progreso:"), sttsbarAvance);
    pnlTextoAvance->setFixedWidth(100);
    sttsbarAvance->addWidget(pnlTextoAvance);
    // Panel 1 is drawn by the window: the progress bar fills it but for 15 pixels.
    pnlAvance = new QWidget(sttsbarAvance);
    pnlAvance->setFixedWidth(50);
    sttsbarAvance->addWidget(pnlAvance);
    prgrsbrConvertir = new QProgressBar(pnlAvance);
    prgrsbrConvertir->setObjectName(QStringLiteral("prgrsbrConvertir"));
    prgrsbrConvertir->setTextVisible(false);
    prgrsbrConvertir->setRange(0, 100);
    prgrsbrConvertir->setValue(0);
    pnlAvance->installEventFilter(this);
    lblAvanceBD = new QLabel(sttsbarAvance);
    lblAvanceBD->setObjectName(QStringLiteral("lblAvanceBD"));
    sttsbarAvance->addWidget(lblAvanceBD, 1);
    tmrTiempo = new QTimer(this);
    tmrTiempo->setObjectName(QStringLiteral("tmrTiempo"));
    tmrTiempo->setInterval(1000);
    connect(tmrTiempo, &QTimer::timeout, this, &TQuillmastFrm::ActualizarAvanceBD);
}

bool TQuillmastFrm::eventFilter(QObject* AObjeto, QEvent* AEvento)
{
    if (AObjeto == pnlAvance && (AEvento->type() == QEvent::Resize || AEvento->type() == QEvent::Show))
        sttsbarAvanceDrawPanel();
    return QWidget::eventFilter(AObjeto, AEvento);
}

void TQuillmastFrm::sttsbarAvanceDrawPanel()
{
    const QRect r = pnlAvance->rect();
    prgrsbrConvertir->setGeometry(r.left(), r.top(), r.width() - 15, r.height());
}

// The anchors: the grid follows all four edges, the counters the bottom edge,
// the log the left, right and bottom edges; the status bar lies at the bottom.
void TQuillmastFrm::Acomodar()
{
    const int dw = width() - AnchoDisenio;
    const int dh = height() - AltoDisenio;
    grdBasesDatos->setGeometry(8, 159, 737 + dw, 212 + dh);
    lblTotal->setGeometry(8, 380 + dh, 300, 13);
    mmLog->setGeometry(8, 393 + dh, 737 + dw, 169);
    sttsbarAvance->setGeometry(0, height() - AltoBarraEstado, width(), AltoBarraEstado);
}

void TQuillmastFrm::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    Acomodar();
}

void TQuillmastFrm::FormCreate()
{
    FNumSeleccionados = 0;
    FSeleccionados = true;
    FProcesando = false;
    FCancelar = false;
    chkbxUsuariosClick();
    FFirebirdProc = std::make_unique<TvnxFirebirdProcMigracion>();
    FFirebirdProc->SetPasswordBDSeguridad(PasswordBDSeguridadConfigurado(FFirebirdProc->PasswordBDSeguridad()));
    edtBdUsuarios->setText(QDir::toNativeSeparators(RutaBdSeguridadPropuesta(
        TvnxFirebirdProc::GetRutaInstalacionActualFirebird(), RutasBdSeguridadDelSistema())));
}

// ---- Hand-over, showing and closing ---------------------------------------------------

void TQuillmastFrm::RecibirAcceso(const QString& ARutaDirDatos, const QString& AServer,
                                  const QString& AUserFBActual, const QString& APassFBActual)
{
    RutaDirDatos = ARutaDirDatos;
    Server = AServer;
    UserFBActual = AUserFBActual;
    PassFBActual = APassFBActual;
    show();
}

void TQuillmastFrm::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    if (!FMostrada) {
        FMostrada = true;
        FormShow();
    }
}

void TQuillmastFrm::FormShow() { CargarEmpresas(); }

void TQuillmastFrm::CargarEmpresas()
{
    // Nothing else may start while the list is read (the engine lets events through).
    btnMigrarBD->setEnabled(false);
    ConEngine([this] {
        TvnxConversionRun corrida(*FFirebirdProc, *this, *tblBasesDatos, DatosConversion());
        // What an interrupted conversion left is finished or undone before the list is read.
        corrida.RecuperarConversionesInterrumpidas();
        const bool cargadas = corrida.CargarEmpresas();
        FBdsConvertidas = corrida.BdsConvertidas();
        if (cargadas) {
            try {
                SeleccionarTodas(true);
            } catch (const std::exception& error) {
                Log(QString::fromUtf8(error.what()));
            }
        }
    });
    btnMigrarBD->setEnabled(true);
}

void TQuillmastFrm::closeEvent(QCloseEvent* AEvent)
{
    if (FEnEngine > 0 && FProcesando && !FCerrarPendiente) {
        // A run: asked first. It then stops at its next safe point (the step
        // in progress ends, nothing is cut off) and the window closes once it
        // has shown what became of each database.
        AEvent->ignore();
        if (!ConfirmarCierre || !ConfirmarCierre())
            return;
        FCerrarPendiente = true;
        FCancelar = true;
        btnCancelar->setEnabled(false);
        if (FCorrida)
            FCorrida->Cancelar();
        return;
    }
    if (FEnEngine > 0) {
        // The company list, or a second close during a run: ask the run to
        // stop and end the running tool; the window closes once the step has
        // returned.
        FCerrarPendiente = true;
        FCancelar = true;
        if (FCorrida)
            FCorrida->Cancelar();
        if (FFirebirdProc)
            FFirebirdProc->TerminarEjecuciónGbak();
        AEvent->ignore();
        return;
    }
    FormClose();
    AEvent->accept();
}

void TQuillmastFrm::FormClose()
{
    if (FFirebirdProc) {
        FFirebirdProc->TerminarEjecuciónGbak();
        FFirebirdProc.reset();
    }
}

template <typename Paso>
void TQuillmastFrm::ConEngine(Paso APaso)
{
    if (!FFirebirdProc)
        return;
    ++FEnEngine;
    try {
        APaso();
    } catch (...) {
        --FEnEngine;
        throw;
    }
    --FEnEngine;
    if (FEnEngine == 0 && FCerrarPendiente) {
        FCerrarPendiente = false;
        close();
    }
}

// ---- Engine callbacks ---------------------------------------------------------------

void TQuillmastFrm::Log(const QString& AMensaje)
{
    for (const QString& linea : DividirLineasLog(AMensaje))
        mmLog->appendPlainText(linea);
}

void TQuillmastFrm::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool TQuillmastFrm::GetCancelar() { return FCancelar; }

void TQuillmastFrm::MostrarAnimacionAvance(const QString& ATexto)
{
    FAvance = 0;
    prgrsbrConvertir->setMaximum(100);
    prgrsbrConvertir->setValue(0);
    tmrAvance->setInterval(1000);
    tmrAvance->start();
    pnlTextoAvance->setText(ATexto);
}

// The run collects the names reported while the list is built; later ones are not listed.
void TQuillmastFrm::ReportarBDConvertida(const QString&) {}

void TQuillmastFrm::OcultarAnimacionAvance()
{
    FAvance = 0;
    prgrsbrConvertir->setValue(0);
    tmrAvance->stop();
    pnlTextoAvance->clear();
}

void TQuillmastFrm::tmrAvanceTimer()
{
    FAvance += 10;
    if (FAvance > 100)
        FAvance = 0;
    prgrsbrConvertir->setValue(FAvance);
}

// ---- Company grid ---------------------------------------------------------------------

void TQuillmastFrm::PublicarEdicion()
{
    if (tblBasesDatos->State() == mtsEdit || tblBasesDatos->State() == mtsInsert)
        tblBasesDatos->Post();
}

void TQuillmastFrm::ActualizarTotales()
{
    const int n = tblBasesDatos->RecordCount();
    const int m = FNumSeleccionados;
    QString texto = QString::number(n) + QStringLiteral(" empresa") + (n == 1 ? QString() : QStringLiteral("s"));
    if (m > 0)
        texto += QStringLiteral("/") + QString::number(m) + QStringLiteral(" seleccionada") +
                 (m == 1 ? QString() : QStringLiteral("s"));
    lblTotal->setText(texto);
}

void TQuillmastFrm::SeleccionarTodas(bool AValor)
{
    PublicarEdicion();
    FSeleccionandoTodas = true;
    try {
        TvnxTablaEmpresas::SeleccionarTodas(*tblBasesDatos, AValor);
    } catch (...) {
        FSeleccionandoTodas = false;
        throw;
    }
    FSeleccionandoTodas = false;
    FSeleccionados = AValor;
    FNumSeleccionados = AValor ? tblBasesDatos->RecordCount() : 0;
    ActualizarTotales();
    grdBasesDatos->RefreshDisplay();
}

void TQuillmastFrm::tblBasesDatosSELECCIONADOChange()
{
    // Counted anew from the rows: a cancelled edit puts values back without a toggle.
    FNumSeleccionados = TvnxTablaEmpresas::ContarSeleccionadas(*tblBasesDatos);
    FSeleccionados = tblBasesDatos->RecordCount() == FNumSeleccionados;
    ActualizarTotales();
    grdBasesDatos->RefreshDisplay();
}

void TQuillmastFrm::grdBasesDatosCalcTitleImage(const QString& AField, TTitleImageAttributes& AAttributes)
{
    if (AField != TvnxTablaEmpresas::CampoSeleccionado())
        return;
    AAttributes.ImageIndex = FSeleccionados ? ImagenCheckBoxOn : ImagenCheckBoxOff;
    AAttributes.Alignment = Qt::AlignCenter;
}

void TQuillmastFrm::grdBasesDatosTitleButtonClick(const QString& AFieldName)
{
    if (AFieldName == TvnxTablaEmpresas::CampoSeleccionado())
        SeleccionarTodas(!FSeleccionados);
}

// ---- Security database ------------------------------------------------------------------

void TQuillmastFrm::chkbxUsuariosClick()
{
    const bool habilitar = chkbxUsuarios->isChecked();
    for (QWidget* control : grpbxUsuarios->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setEnabled(habilitar);
}

void TQuillmastFrm::btnSeleccionarBdUsuariosClick()
{
    const bool aceptado = OpenDialog->exec() == QDialog::Accepted;
    // The file name's completion list is a window of its own: it closes with
    // the dialog instead of staying over the log and taking the next click.
    for (QCompleter* completer : OpenDialog->findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (aceptado && !OpenDialog->selectedFiles().isEmpty())
        edtBdUsuarios->setText(QDir::toNativeSeparators(OpenDialog->selectedFiles().first()));
}

// ---- The run --------------------------------------------------------------------------------

TvnxDatosConversion TQuillmastFrm::DatosConversion() const
{
    TvnxDatosConversion datos;
    datos.RutaDirDatos = RutaDirDatos;
    datos.Server = Server;
    datos.UserFBActual = UserFBActual;
    datos.PassFBActual = PassFBActual;
    datos.ConvertirBdSeguridad = chkbxUsuarios->isChecked();
    datos.RutaBdSeguridad = edtBdUsuarios->text();
    datos.Paralelo = EmpresasALaVezVentana();
    datos.RespaldosALaVez = RespaldosALaVezVentana();
    datos.ConvertirDanadas = chkbxDanadas->isChecked();
    return datos;
}

void TQuillmastFrm::IniciarProceso()
{
    btnMigrarBD->setEnabled(false);
    FCancelar = false;
    grdBasesDatos->setEnabled(false);
    grpbxUsuarios->setEnabled(false);
    chkbxDanadas->setEnabled(false);
    mmLog->clear();
}

void TQuillmastFrm::TerminarProceso()
{
    btnMigrarBD->setEnabled(true);
    btnCancelar->setEnabled(true);
    grdBasesDatos->setEnabled(true);
    grpbxUsuarios->setEnabled(true);
    chkbxDanadas->setEnabled(true);
    OcultarAnimacionAvance();
}

void TQuillmastFrm::btnMigrarBDClick()
{
    if (FProcesando || FEnEngine > 0)
        return;
    PublicarEdicion();
    IniciarProceso();
    FProcesando = true;
    ConEngine([this] {
        EjecutarCorrida();
        FCorrida.reset();
        TerminarProceso();
        FCancelar = false;
        FProcesando = false;
        if (FCerrarPendiente && MostrarResumenFinal)
            MostrarResumenFinal(ResumenFinal(FInforme));
    });
}

QString TQuillmastFrm::MensajeConfirmarCierre()
{
    return QStringLiteral("Hay una conversión en curso.\n¿Desea cancelarla y cerrar la ventana? La conversión se "
                          "detendrá al terminar el paso en curso y se mostrará cómo quedó cada base de datos.");
}

// What the closing window shows of a run's report: its lines without the title.
QStringList TQuillmastFrm::ResumenFinal(const QStringList& AInforme)
{
    QStringList lineas{QStringLiteral("Se canceló la conversión. Así quedó cada base de datos:")};
    for (const QString& linea : AInforme.mid(3))
        lineas << linea;
    return lineas;
}

// The same plan, checks and report as the command line's: the checks before
// the run go to the log and a failed one stops it; the report closes the log.
void TQuillmastFrm::EjecutarCorrida()
{
    const TvnxDatosConversion datos = DatosConversion();
    const TvnxPlanConversion plan =
        TvnxPlanConversion::Armar(datos, *tblBasesDatos, FBdsConvertidas, FFirebirdProc->NombreConfig());
    if (plan.Vacio()) {
        Log(QStringLiteral("No hay bases de datos pendientes de convertir."));
        return;
    }
    const QList<TvnxRevision> revisiones = plan.Revisar();
    for (const TvnxRevision& r : revisiones)
        Log(TvnxInformeConversion::LineaRevision(r));
    Log(QStringLiteral(" "));
    if (!TvnxPlanConversion::Correctas(revisiones)) {
        Log(TvnxInformeConversion::MensajeRevisionesFallidas());
        return;
    }
    FCorrida = std::make_unique<TvnxConversionRun>(*FFirebirdProc, *this, *tblBasesDatos, datos);
    FAvanceCorrida = TvnxAvanceCorrida();
    FAvanceCorrida.Iniciar(TvnxAvanceCorrida::Reloj::now());
    FCorrida->AlIniciarBD = [this](const QString& ANombre) {
        FAvanceCorrida.IniciarBD(ANombre, TvnxAvanceCorrida::Reloj::now());
        ActualizarAvanceBD();
    };
    tmrTiempo->start();
    FCorrida->EjecutarConversion();
    tmrTiempo->stop();
    ActualizarAvanceBD();
    TvnxInformeConversion informe;
    informe.AnotarResultados(plan, FCorrida->Resultados(), datos.RutaDirDatos);
    FInforme = informe.LineasInforme();
    Log(QStringLiteral(" "));
    for (const QString& linea : std::as_const(FInforme))
        Log(linea);
    // The next run's plan leaves out what this one converted.
    for (const TvnxResultadoBD& r : FCorrida->Resultados())
        if (!r.EsSeguridad && r.Estado != TvnxEstadoBD::Fallida && !FBdsConvertidas.contains(r.Nombre))
            FBdsConvertidas << r.Nombre;
}

// The databases under way with their time and the run's, every second: a
// long restore shows its time moving while the log stands still.
void TQuillmastFrm::ActualizarAvanceBD()
{
    if (FCorrida)
        FAvanceCorrida.Terminadas(FCorrida->Resultados());
    lblAvanceBD->setText(FAvanceCorrida.Texto(TvnxAvanceCorrida::Reloj::now()));
}

void TQuillmastFrm::btnCancelarClick()
{
    if (FProcesando) {
        btnCancelar->setEnabled(false);
        if (FCorrida)
            FCorrida->Cancelar();
        FCancelar = true;
        return;
    }
    close();
    if (TerminarAplicacion)
        TerminarAplicacion();
}
