/*
 * Implements the two detail windows reached from a message dialog: a read-only grid of dataset
 * records and a read-only text, both built on a base that writes their content to a text file. The
 * caller fills the single record returned by DatosDetalles; MostrarDetallesGrid or
 * MostrarDetallesTexto builds the window, calls Preparar with that record and runs it modally. The
 * "&Guardar..." button runs Guardar, which asks for a file name and creates the file with
 * CreaArch. It then lets the subclass write through EscribirContenido and WriteLine, closes the
 * file and stores its name in the user's settings, so the next save proposes it.
 */
#include "vnxDetalles.h"

#include "Exception.h"
#include "Platform.h"
#include "TxmlRegistry.h"
#include "vnxButton.h"
#include "vnxDBGrid.h"
#include "vnxDialogos.h"
#include "vnxEscalamiento.h"
#include "vnxMenus.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStandardPaths>

#include <memory>

namespace {

// Unscaled button size shared by both windows.
constexpr int AnchoBoton = 75;
constexpr int AltoBoton = 25;
// The text window as designed, unscaled.
constexpr int AnchoMemoForm = 470;
constexpr int AltoMemoForm = 320;

// Carries the message as std::string in qm::Exception.
qm::Exception ErrorDetalles(const QString& aMensaje)
{
    return qm::Exception(aMensaje.toStdString());
}

// The "description|pattern" filter of the save dialog as Qt writes it.
QString FiltroQt(const QString& aFiltro)
{
    // Example: "txt|*.TXT" becomes "txt (*.TXT)"; text that does not split into exactly two parts
    // is passed through unchanged.
    const QStringList partes = aFiltro.split(QLatin1Char('|'));
    return partes.size() == 2 ? partes[0] + QStringLiteral(" (") + partes[1] + QLatin1Char(')') : aFiltro;
}

} // namespace

TDatosDetalles& DatosDetalles()
{
    // Created on first use and shared by every caller for the life of the process.
    static TDatosDetalles datos;
    return datos;
}

QString ClaveDetalles()
{
    const QString s; // the suite's second key component, empty in this program
    return QStringLiteral("\\Software\\Velantix\\") + s + QStringLiteral("\\DetalleRechazos");
}

// ---- Common part ---------------------------------------------------------------------

const QString TvnxDetallesBase::TituloGuardar = QStringLiteral("Guardar en archivo");
const QString TvnxDetallesBase::FiltroGuardar = QStringLiteral("txt|*.TXT");
// Used as the starting folder only when it exists and no earlier file is remembered.
const QString TvnxDetallesBase::CarpetaInicial = QStringLiteral("C:\\Mis documentos");

TvnxDetallesBase::TvnxDetallesBase(QWidget* aOwner) : QDialog(aOwner)
{
    // A fixed-size dialog frame with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

TvnxDetallesBase::~TvnxDetallesBase()
{
    // Destruction closes any open file and never deletes it.
    Close(false);
}

void TvnxDetallesBase::showEvent(QShowEvent* aEvento)
{
    // The flag limits scaling to the first show, so hiding and showing again does not scale twice;
    // the window is then centred on its owner's top-level frame.
    if (!FEscalada) {
        FEscalada = true;
        TvnxEscalamientoFuncs::Instancia().EscalarDialogo(this, nullptr, false);
        if (QWidget* owner = parentWidget())
            move(owner->window()->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(aEvento);
}

void TvnxDetallesBase::SaveFileNameTipo(const QString& lFileName)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    registro.OpenKey(ClaveDetalles(), true);
    registro.WriteString(QStringLiteral("FileName"), lFileName);
    registro.CloseKey();
}

bool TvnxDetallesBase::LoadFileName(QString& FileName)
{
    qm::TxmlRegistry registro;
    registro.SetRootKey(qm::HKEY_CURRENT_USER);
    // False when the key is missing or the stored name is empty.
    if (!registro.OpenKey(ClaveDetalles(), false))
        return false;
    FileName = registro.ReadString(QStringLiteral("FileName"));
    registro.CloseKey();
    return !FileName.isEmpty();
}

QString TvnxDetallesBase::StripOffPath(const QString& Value)
{
    // Takes the later of the two separators, so mixed paths work, e.g. "C:\a/b\c.txt" gives
    // "c.txt"; with no separator the index is -1 and the whole value comes back.
    const int barra = int(std::max(Value.lastIndexOf(QLatin1Char('\\')), Value.lastIndexOf(QLatin1Char('/'))));
    return Value.mid(barra + 1);
}

void TvnxDetallesBase::CreaArch(const QString& FileName)
{
    // Any file still open is closed first, so the single QFile serves one file at a time.
    Close(false);
    FArchivo.setFileName(FileName);
    // Truncate drops whatever an existing file held.
    if (!FArchivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErrorDetalles(QStringLiteral("Error al tratar de crear: ") + FileName);
    FFileName = FileName;
    FAbierto = true;
}

void TvnxDetallesBase::Open(const QString& FileName)
{
    Close(false);
    FArchivo.setFileName(FileName);
    // A missing file and a failed open raise the same message.
    if (!FArchivo.exists() || !FArchivo.open(QIODevice::ReadOnly))
        throw ErrorDetalles(QStringLiteral("No es posible encontrar el archivo."));
    FFileName = FileName;
    FAbierto = true;
}

void TvnxDetallesBase::EscribirTexto(const QString& aTexto)
{
    // The text passes through UTF-8 to the system ANSI code page; a short write counts as failure
    // and raises the create message with the current name.
    const std::string ansi = qm::platform::utf8ToAnsi(aTexto.toStdString());
    if (FArchivo.write(ansi.data(), qint64(ansi.size())) != qint64(ansi.size()))
        throw ErrorDetalles(QStringLiteral("Error al tratar de crear: ") + FFileName);
}

void TvnxDetallesBase::WriteLine(const QString& s)
{
    // Lines always end in CR LF, whatever the platform.
    EscribirTexto(s + QStringLiteral("\r\n"));
}

void TvnxDetallesBase::Close(bool Eliminar)
{
    if (FAbierto) {
        FArchivo.close();
        FAbierto = false;
    }
    // With Eliminar, the last named file is removed even when it was already closed.
    if (Eliminar && !FFileName.isEmpty())
        QFile::remove(FFileName);
}

QString TvnxDetallesBase::PedirArchivo(const QString& aCarpeta, const QString& aNombre)
{
    QFileDialog dialogo(this, TituloGuardar, aCarpeta, FiltroQt(FiltroGuardar));
    dialogo.setObjectName(QStringLiteral("dlgGuardar"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    // The replace question is ours.
    dialogo.setOption(QFileDialog::DontConfirmOverwrite);
    dialogo.selectFile(aNombre);
    // An empty result means cancel, or no file chosen.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialogo.selectedFiles().first());
}

bool TvnxDetallesBase::Guardar()
{
    QString nombre;
    // Loops until the user picks a name that is new or agrees to replace the existing file;
    // answering No brings the save dialog back.
    for (;;) {
        QString recordado;
        QString carpeta;
        QString propuesta = QStringLiteral("Rechazos");
        // A remembered file proposes its base name in its own folder, e.g. "D:\x\Lista.txt"
        // proposes "Lista" in "D:\x"; a remembered name with no separator gives an empty folder,
        // since max(-1, 0) is 0.
        if (LoadFileName(recordado)) {
            propuesta = QFileInfo(StripOffPath(recordado)).completeBaseName();
            const int barra =
                int(std::max(recordado.lastIndexOf(QLatin1Char('\\')), recordado.lastIndexOf(QLatin1Char('/'))));
            carpeta = recordado.left(std::max(barra, 0));
        } else {
            carpeta = QDir(CarpetaInicial).exists()
                          ? CarpetaInicial
                          : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        }
        nombre = PedirArchivo(carpeta, propuesta);
        // Cancelling returns false before any file is touched.
        if (nombre.isEmpty())
            return false;
        // Case-sensitive on purpose: "Lista.TXT" becomes "Lista.TXT.txt".
        if (!nombre.contains(QStringLiteral(".txt")))
            nombre += QStringLiteral(".txt");
        if (!QFileInfo::exists(nombre))
            break;
        if (PreguntarSiNo(this, nombre + QStringLiteral(" ya existe.") + QStringLiteral("\r\n") +
                                    QString::fromUtf8("¿Desea reemplazarlo?"),
                          true) == mrYes) {
            // The old file is removed before creating the new one; if removal fails, the error
            // leaves Guardar.
            if (!QFile::remove(nombre))
                throw ErrorDetalles(QStringLiteral("Error al tratar de crear: ") + nombre);
            break;
        }
    }
    CreaArch(nombre);
    // On a write error the partly written file is closed but kept, and the error is rethrown, so
    // the name is not remembered and FVengoDeGuardar stays unchanged.
    try {
        EscribirContenido();
    } catch (...) {
        Close(false);
        throw;
    }
    // The name is remembered only after the content was written in full.
    SaveFileNameTipo(nombre);
    Close(false);
    // Read by MostrarDetallesGrid and MostrarDetallesTexto to decide who deletes the window.
    FVengoDeGuardar = true;
    return true;
}

// ---- Grid window -----------------------------------------------------------------------

TDetallesForm::TDetallesForm(QWidget* aOwner) : TvnxDetallesBase(aOwner)
{
    setObjectName(QStringLiteral("DetallesForm"));
    setWindowTitle(QStringLiteral("Detalles"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    // Design geometry; Preparar resizes the grid and lays out the buttons around it.
    grdDetalles = new TvnxDBGrid(this);
    grdDetalles->setObjectName(QStringLiteral("grdDetalles"));
    grdDetalles->setGeometry(8, 8, 320, 120);
    grdDetalles->setReadOnly(true);
    grdDetalles->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDetalles->setTitleButtons(false);
    grdDetalles->PopupMenuCtx = true;
    grdDetalles->HelpContext = 1000;
    lblPie = new QLabel(this);
    lblPie->setObjectName(QStringLiteral("lblPie"));
    // The footer stays hidden unless Preparar gets a text and a dataset.
    lblPie->hide();
    btnAceptar = new TvnxButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->HelpContext = 1001;
    btnAceptar->setDefault(true);
    btnGuardar = new TvnxButton(QStringLiteral("&Guardar..."), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnGuardar->HelpContext = 1010;
    for (TvnxButton* b : {btnAceptar, btnGuardar})
        b->resize(AnchoBoton, AltoBoton);
    connect(btnAceptar, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Save errors are shown in an error dialog instead of escaping the slot.
    connect(btnGuardar, &QPushButton::clicked, this, [this] {
        try {
            Guardar();
        } catch (const std::exception& e) {
            MensajeError(this, QString::fromStdString(e.what()));
        }
    });
    AsignarMenusContextuales(this, TvnxVarianteMenu::A);
}

void TDetallesForm::Preparar(const TDatosDetalles& aDatos)
{
    if (!aDatos.Caption.isEmpty())
        setWindowTitle(aDatos.Caption);
    // A size of 0 or less keeps the grid's current size.
    grdDetalles->resize(aDatos.Width > 0 ? aDatos.Width : grdDetalles->width(),
                        aDatos.Height > 0 ? aDatos.Height : grdDetalles->height());
    grdDetalles->HelpContext = aDatos.HelpContext;
    const QRect grid = grdDetalles->geometry();
    // Example with the default grid at (8,8), 320x120: Guardar goes to (253,136), Aceptar to
    // (166,136), and the window is fixed at 341x169.
    btnGuardar->move(grid.x() + grid.width() - btnGuardar->width(), grid.y() + grid.height() + 8);
    btnAceptar->move(btnGuardar->x() - btnGuardar->width() - 12, btnGuardar->y());
    setFixedSize(grid.x() + grid.width() + 13, btnGuardar->y() + btnGuardar->height() + 8);

    // Every field of the dataset, as the dataset names it; the column string
    // gives titles and widths when it is made of whole triples.
    TvnxDataSource* datos = aDatos.DataSet;
    const QStringList campos = datos ? datos->fieldNames() : QStringList();
    QStringList lineas;
    // Every field starts with width 10 and its own name as its title.
    for (const QString& campo : campos)
        lineas << campo + QStringLiteral("\t10\t") + campo + QStringLiteral("\tT");
    const QStringList partes = aDatos.Columnas.split(QLatin1Char(';'));
    // The string is used only when it is non-empty and splits into whole triples; otherwise every
    // field keeps its defaults. Names match case-insensitively after trimming, unknown names are
    // skipped, and for a field named twice the later triple wins. Example: "Id;5;Clave" turns the
    // Id line into "Id\t5\tClave\tT", keeping the dataset's spelling of the name.
    if (!aDatos.Columnas.isEmpty() && partes.size() % 3 == 0) {
        for (int i = 0; i + 2 < partes.size(); i += 3) {
            int columna = -1;
            for (int j = 0; j < campos.size(); ++j)
                if (campos[j].compare(partes[i].trimmed(), Qt::CaseInsensitive) == 0)
                    columna = j;
            if (columna >= 0)
                lineas[columna] = campos[columna] + QLatin1Char('\t') + QString::number(partes[i + 1].trimmed().toInt()) +
                                  QLatin1Char('\t') + partes[i + 2] + QStringLiteral("\tT");
        }
    }
    grdDetalles->setDataSource(datos);
    grdDetalles->setSelected(lineas);

    // The footer needs both a text and a dataset.
    if (!aDatos.Texto.isEmpty() && datos) {
        if (datos->rowCount() > 0) {
            // Visiting the last row and then the first leaves the first row as the current one.
            datos->setCurrentRow(datos->rowCount() - 1);
            datos->setCurrentRow(0);
        }
        QLocale local;
        local.setNumberOptions(QLocale::DefaultNumberOptions);
        // The count uses the locale's group separators, e.g. 1234 rows with the text "rechazos"
        // show "1,234 rechazos" in an English locale.
        lblPie->setText(local.toString(datos->rowCount()) + QLatin1Char(' ') + aDatos.Texto);
        lblPie->adjustSize();
        // The footer sits at the grid's left edge, 4 pixels above the buttons' top.
        lblPie->move(grid.x(), btnGuardar->y() - 4);
        lblPie->show();
    }
}

// Writes every row with its fields in dataset order, joined by two spaces, ignoring the column
// titles; then a blank line and the footer, if there is one.
void TDetallesForm::EscribirContenido()
{
    TvnxDataSource* datos = grdDetalles->DataSource();
    if (datos) {
        const QStringList campos = datos->fieldNames();
        for (int fila = 0; fila < datos->rowCount(); ++fila) {
            QStringList textos;
            for (const QString& campo : campos)
                textos << datos->value(fila, campo).toString();
            WriteLine(textos.join(QStringLiteral("  ")));
        }
    }
    WriteLine(QString());
    if (!lblPie->text().isEmpty())
        WriteLine(lblPie->text());
}

// ---- Text window -----------------------------------------------------------------------

TDetallesMemoForm::TDetallesMemoForm(QWidget* aOwner) : TvnxDetallesBase(aOwner)
{
    setObjectName(QStringLiteral("DetallesMemoForm"));
    setWindowTitle(QString::fromUtf8("Detalles técnicos"));
    mmTexto = new QPlainTextEdit(this);
    mmTexto->setObjectName(QStringLiteral("mmTexto"));
    mmTexto->setReadOnly(true);
    mmTexto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmTexto->setProperty("HelpContext", 1000);
    mmTexto->setProperty("PopupMenuStd", true);
    mmTexto->setProperty("PopupMenuCtx", false);
    btnAceptar = new TvnxButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->HelpContext = 1001;
    btnAceptar->setDefault(true);
    btnGuardar = new TvnxButton(QStringLiteral("&Guardar..."), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    for (TvnxButton* b : {btnAceptar, btnGuardar})
        b->resize(AnchoBoton, AltoBoton);
    // At design size the memo fills the width less 8-pixel margins and leaves one button row below
    // it: 454x271.
    resize(AnchoMemoForm, AltoMemoForm);
    mmTexto->setGeometry(8, 8, AnchoMemoForm - 16, AltoMemoForm - 16 - AltoBoton - 8);
    connect(btnAceptar, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnGuardar, &QPushButton::clicked, this, [this] {
        try {
            Guardar();
        } catch (const std::exception& e) {
            MensajeError(this, QString::fromStdString(e.what()));
        }
    });
    AsignarMenusContextuales(this, TvnxVarianteMenu::A);
}

void TDetallesMemoForm::Preparar(const TDatosDetalles& aDatos)
{
    if (!aDatos.Caption.isEmpty())
        setWindowTitle(aDatos.Caption);
    btnGuardar->setVisible(aDatos.MostrarGuardar);
    // Distances from the right edge at design width: Guardar's left edge is 83 from it, and
    // Aceptar's is 163 when Guardar shows; otherwise Aceptar takes Guardar's place at 83.
    FMargenGuardar = AnchoMemoForm - 387;
    FMargenAceptar = AnchoMemoForm - (aDatos.MostrarGuardar ? 307 : 387);
    mmTexto->setPlainText(aDatos.Texto);
    mmTexto->setLineWrapMode(aDatos.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    mmTexto->setHorizontalScrollBarPolicy(aDatos.AmbasBarras ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Kept until the window is shown, where it is scaled and applied.
    FClientWidth = aDatos.Width > 0 ? aDatos.Width : AnchoMemoForm;
    FClientHeight = aDatos.Height > 0 ? aDatos.Height : AltoMemoForm;
    Anclar();
}

void TDetallesMemoForm::showEvent(QShowEvent* aEvento)
{
    TvnxDetallesBase::showEvent(aEvento);
    // Runs after the base class has scaled the dialog; the resize then triggers resizeEvent, which
    // re-anchors the controls.
    if (FClientWidth > 0 && FClientHeight > 0)
        resize(ScaleValue(this, FClientWidth), ScaleValue(this, FClientHeight));
}

void TDetallesMemoForm::resizeEvent(QResizeEvent* aEvento)
{
    TvnxDetallesBase::resizeEvent(aEvento);
    Anclar();
}

void TDetallesMemoForm::Anclar()
{
    // Memo anchored on all sides, buttons at the bottom right.
    const int margen = ScaleValue(this, 8);
    // Where ScaleValue returns its argument, a 470x320 window puts the buttons at y 287, Aceptar
    // at x 307 and Guardar at x 387, and the memo stops 8 pixels above them.
    const int arriba = height() - margen - btnAceptar->height();
    btnAceptar->move(width() - ScaleValue(this, FMargenAceptar), arriba);
    btnGuardar->move(width() - ScaleValue(this, FMargenGuardar), arriba);
    mmTexto->setGeometry(mmTexto->x(), mmTexto->y(), width() - mmTexto->x() - margen, arriba - margen - mmTexto->y());
}

void TDetallesMemoForm::EscribirContenido()
{
    QString texto = mmTexto->toPlainText();
    // CR LF is folded to LF first, so line ends already in CR LF are not doubled when every LF
    // then becomes CR LF.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EscribirTexto(texto);
}

// ---- Showing them ---------------------------------------------------------------------

void MostrarDetallesGrid(QWidget* aOwner)
{
    auto* forma = new TDetallesForm(aOwner);
    // The unique_ptr deletes the window on return, and also when Preparar or exec throws.
    std::unique_ptr<TDetallesForm> guardia(forma);
    forma->Preparar(DatosDetalles());
    forma->exec();
    // A window that saved its content goes with the message dialog that owns it.
    if (forma->FVengoDeGuardar && aOwner)
        guardia.release();
}

void MostrarDetallesTexto(QWidget* aOwner)
{
    auto* forma = new TDetallesMemoForm(aOwner);
    // Same ownership as the grid window: kept alive only after a save with an owner.
    std::unique_ptr<TDetallesMemoForm> guardia(forma);
    forma->Preparar(DatosDetalles());
    forma->exec();
    if (forma->FVengoDeGuardar && aOwner)
        guardia.release();
}
