#pragma once
// The conversion window: the companies of a data folder still to convert in a
// check-box grid, the optional security database, the log memo and the
// progress animation. It owns one engine for its whole life, hosts the
// engine's run (TvnxConversionRun) for "&Convertir" and answers the engine's
// callbacks. The login hands over data folder, server, user and password and
// shows it; showing it the first time lists the companies.
#include "AvanceCorrida.h"
#include "ConversionRun.h"
#include "IvnxFirebirdProcCaller.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
struct TTitleImageAttributes;
class TvnxButton;
class TvnxDBGridDetalle;
class TvnxImgLst16;
class TvnxLabel;
class TvnxMemTable;
class TvnxMemTableDataSource;

class TQuillmastFrm : public QWidget, public IvnxFirebirdProcCaller {
    Q_OBJECT
public:
    explicit TQuillmastFrm(QWidget* AOwner = nullptr);
    ~TQuillmastFrm() override;

    // Set by the login before it shows the window.
    QString RutaDirDatos; // the data folder, ending with the path separator
    QString Server;       // server for attaching, empty for a local path
    QString UserFBActual;
    QString PassFBActual;

    // The hand-over from the login: the four values above, then the window is
    // shown (which lists the companies).
    void RecibirAcceso(const QString& ARutaDirDatos, const QString& AServer, const QString& AUserFBActual,
                       const QString& APassFBActual);

    // Engine callbacks.
    void Log(const QString& AMensaje) override;
    void ProcessMessages() override;
    bool GetCancelar() override;
    void MostrarAnimacionAvance(const QString& ATexto) override;
    void ReportarBDConvertida(const QString& ABD) override;
    void OcultarAnimacionAvance() override;

    // Handlers (the buttons, the check box and the timer are connected to them).
    void btnMigrarBDClick();
    void btnCancelarClick();
    void chkbxUsuariosClick();
    void btnSeleccionarBdUsuariosClick();
    void tmrAvanceTimer();

    // A conversion (or the company list) is in progress.
    bool Procesando() const { return FProcesando; }
    bool Seleccionados() const { return FSeleccionados; }
    int NumSeleccionados() const { return FNumSeleccionados; }
    int Avance() const { return FAvance; }
    // The question a close during a run asks, and what the window shows of
    // the run's report before it closes.
    static QString MensajeConfirmarCierre();
    static QStringList ResumenFinal(const QStringList& AInforme);
    // The report of the last run, as its log ends with it.
    const QStringList& Informe() const { return FInforme; }
    // Ends the program (Cancel while idle); replaceable so a test can see it.
    std::function<void()> TerminarAplicacion;
    // Asked when the window is closed during a run: true stops the run and
    // closes. Shows the final state of every database before the window
    // closes after such a run. Both replaceable so a test can answer and see.
    std::function<bool()> ConfirmarCierre;
    std::function<void(const QStringList&)> MostrarResumenFinal;

    // Controls.
    QLabel* lblInfo;
    TvnxButton* btnMigrarBD;
    TvnxButton* btnCancelar;
    QCheckBox* chkbxUsuarios;
    // Databases Firebird's validation finds damaged are converted all the
    // same (the command line's --convertir-danadas); unticked, they are refused.
    QCheckBox* chkbxDanadas;
    QGroupBox* grpbxUsuarios;
    QLabel* lblRutaSecurity;
    QLineEdit* edtBdUsuarios;
    QPushButton* btnSeleccionarBdUsuarios;
    QLabel* Label1;
    TvnxDBGridDetalle* grdBasesDatos;
    TvnxLabel* lblTotal;
    QPlainTextEdit* mmLog;
    QStatusBar* sttsbarAvance;
    QLabel* pnlTextoAvance; // panel 0 of the status bar
    QWidget* pnlAvance;     // panel 1, holds the progress bar
    QProgressBar* prgrsbrConvertir;
    QLabel* lblAvanceBD;    // the databases under way, their time and the run's
    QTimer* tmrAvance;
    QTimer* tmrTiempo;      // refreshes lblAvanceBD every second during a run
    QFileDialog* OpenDialog;
    TvnxImgLst16* imgList;
    QMenu* ppmnDummy;
    TvnxMemTable* tblBasesDatos;
    TvnxMemTableDataSource* dtsrcBasesDatos;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    void CrearControles();
    void CrearRejilla();
    void CrearBarraEstado();
    void Acomodar();
    void FormCreate();
    void FormShow();
    void FormClose();
    void IniciarProceso();
    void TerminarProceso();
    void CargarEmpresas();
    void ActualizarTotales();
    void SeleccionarTodas(bool AValor);
    void PublicarEdicion();
    void tblBasesDatosSELECCIONADOChange();
    void grdBasesDatosCalcTitleImage(const QString& AField, TTitleImageAttributes& AAttributes);
    void grdBasesDatosTitleButtonClick(const QString& AFieldName);
    void sttsbarAvanceDrawPanel();
    TvnxDatosConversion DatosConversion() const;
    void EjecutarCorrida();
    void ActualizarAvanceBD();
    // Runs an engine step; a close asked for meanwhile happens once it returned.
    template <typename Paso>
    void ConEngine(Paso APaso);

    std::unique_ptr<TvnxFirebirdProcMigracion> FFirebirdProc;
    std::unique_ptr<TvnxConversionRun> FCorrida; // the run in progress
    bool FSeleccionados = true;
    bool FProcesando = false;
    bool FCancelar = false;
    int FNumSeleccionados = 0;
    int FAvance = 0;
    bool FMostrada = false;          // the first showing happened
    bool FSeleccionandoTodas = false; // per-row change notices are not counted meanwhile
    int FEnEngine = 0;                // engine steps in progress
    bool FCerrarPendiente = false;    // closed while the engine worked
    bool FLogAlFinal = true;          // the log shows its last line
    QStringList FBdsConvertidas;      // converted already: the list's, then what runs converted
    QStringList FInforme;             // the last run's report lines
    TvnxAvanceCorrida FAvanceCorrida; // what the run works on, for how long
};
