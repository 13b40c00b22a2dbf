// The detail windows: the "&Detalles" button of the message dialog, the grid
// and text windows built from the details record, and saving their content
// (replace question, ".txt" rule, remembered name, ANSI bytes, errors).
#include "Platform.h"
#include "TxmlRegistry.h"
#include "vnxButton.h"
#include "vnxDBGrid.h"
#include "vnxDetalles.h"
#include "vnxDialogos.h"
#include "vnxMemDataSource.h"
#include "vnxMenus.h"
#include "vnxCapturaPrueba.h"
#include "vnxTestApp.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vnxtest::Capturar;

// Builds an in-memory data set with two text columns and three rows, parented to the owner so it
// is freed with the fixture's window. The three rows are where the footer "3 documentos
// rechazados" and the saved file's "3 rechazados" get their count.
MemDataSource* Rechazos(QObject* owner)
{
    auto* datos = new MemDataSource({"FOLIO", "MOTIVO"}, {TvnxTipoCampo::Texto, TvnxTipoCampo::Texto},
                                    {{"A00000012", QString::fromUtf8("Cliente sin crédito")},
                                     {"A00000013", QString::fromUtf8("Artículo inexistente")},
                                     {"B00000001", QString::fromUtf8("Precio en ceros")}});
    datos->setParent(owner);
    return datos;
}

// Each test starts with an empty shared details record, no remembered file name under the details
// registry key, and a visible owner window. The temporary folder holds every file the saves write.
class Detalles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every save path is built inside this folder by Ruta, so the folder must exist before
        // anything else runs.
        ASSERT_TRUE(FCarpeta.isValid());
        // DatosDetalles() hands out one record that all tests share. It is reset here so a text or
        // data set left by an earlier test cannot make the Details button appear.
        DatosDetalles() = TDatosDetalles();
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_CURRENT_USER);
        // With the key deleted, the first save dialog proposes a bare name instead of one
        // remembered from an earlier run. The save test checks this as "nothing remembered yet".
        registro.DeleteKey(ClaveDetalles());
        FOwner.setWindowTitle("Ventana principal");
        FOwner.show();
    }
    // The data sets assigned here are children of FOwner and die with the fixture. Resetting the
    // record keeps the shared record from still pointing at one of them.
    void TearDown() override { DatosDetalles() = TDatosDetalles(); }

    // Native separators match the form in which the code writes paths into the replace question
    // and the registry, so the results compare directly with pregunta and Recordado().
    QString Ruta(const QString& nombre) const { return QDir::toNativeSeparators(FCarpeta.filePath(nombre)); }
    // Reads FileName from the details key, opened without creating it. A key that is absent yields
    // an empty string.
    static QString Recordado()
    {
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_CURRENT_USER);
        if (!registro.OpenKey(ClaveDetalles(), false))
            return QString();
        return registro.ReadString("FileName");
    }
    // A file that cannot be opened reads as the marker "(missing)", so a failed expectation shows
    // that marker instead of an empty array.
    static QByteArray Leer(const QString& ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // Turns a UTF-8 literal into the platform's ANSI bytes, the encoding the saved files are
    // compared against.
    static QByteArray Ansi(const char* utf8) { return QByteArray::fromStdString(qm::platform::utf8ToAnsi(utf8)); }

    QTemporaryDir FCarpeta;
    QWidget FOwner;
};

// Answers the next save dialog with a file name (nothing: cancel); `luego`
// runs just before, to arm the handler of the window that comes next.
void ResponderGuardar(const QString& archivo, std::function<void(QFileDialog*)> revisar = {},
                      std::function<void()> luego = {})
{
    // Registered before the save call and fired when the next QFileDialog goes modal. revisar
    // inspects the dialog first, then luego arms the handler for the window that accepting will
    // open. Only after that is the name chosen and accepted, or the dialog rejected.
    vnxtest::AlMostrarModal<QFileDialog>([=](QFileDialog* d) {
        if (revisar)
            revisar(d);
        if (luego)
            luego();
        if (archivo.isEmpty()) {
            d->reject();
            return;
        }
        vnxtest::ElegirArchivo(d, archivo);
        // accept is invoked directly, so the dialog closes while the handler is still running.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    });
}

} // namespace

TEST_F(Detalles, TheDetailsButtonIsBuiltOnlyWhenThereAreDetails)
{
    // Builds the dialog without showing it and reports the Details button's caption, or "(none)"
    // when no button named Details was created.
    const auto botonDetalles = [this] {
        std::unique_ptr<TMessageForm> d(CrearDialogoMensaje(&FOwner, "Hubo rechazos.", TMsgDlgType::mtWarning, "",
                                                            Botones({mbOK, mbDetails}), mbOK, mbOK));
        auto* b = d->findChild<QPushButton*>("Details");
        return b ? b->text() : QString("(none)");
    };
    EXPECT_EQ(botonDetalles(), "(none)");
    DatosDetalles().Texto = "Detalle del error";
    EXPECT_EQ(botonDetalles(), "&Detalles");
    // The record is reset so that the next check sees a data set alone, with no text.
    DatosDetalles() = TDatosDetalles();
    DatosDetalles().DataSet = Rechazos(&FOwner);
    EXPECT_EQ(botonDetalles(), "&Detalles");
}

TEST_F(Detalles, DetailsButtonOpensTheGridWindowWithItsRecordCount)
{
    DatosDetalles().DataSet = Rechazos(&FOwner);
    DatosDetalles().Caption = "Documentos rechazados";
    // The column string is read as field;width;title triples: FOLIO, width 12, title Folio, then
    // MOTIVO, width 30, title Motivo.
    DatosDetalles().Columnas = "FOLIO;12;Folio;MOTIVO;30;Motivo";
    DatosDetalles().Width = 420;
    DatosDetalles().Height = 150;
    DatosDetalles().HelpContext = 77;
    DatosDetalles().Texto = "documentos rechazados";
    QString pie, titulo;
    QStringList columnas;
    QRect grid, guardar, aceptar;
    QSize cliente;
    // Nested handlers: the outer one arms the inner one before clicking Details, because the
    // details window opens modally from inside the message dialog. The inner one records the
    // window and closes it, then clicks OK so DialogoMensaje can return mrOk.
    vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* m) {
        vnxtest::AlMostrarModal<TDetallesForm>([&](TDetallesForm* f) {
            titulo = f->windowTitle();
            // The footer is the record count followed by Texto: 3 rows give "3 documentos
            // rechazados".
            pie = f->lblPie->isVisible() ? f->lblPie->text() : QString();
            for (const TvnxColumnaGrid& c : f->grdDetalles->Modelo()->Columnas())
                columnas << c.Campo + "/" + QString::number(c.Ancho) + "/" + c.Titulo;
            grid = f->grdDetalles->geometry();
            guardar = f->btnGuardar->geometry();
            aceptar = f->btnAceptar->geometry();
            cliente = f->size();
            EXPECT_EQ(f->grdDetalles->HelpContext, 77);
            EXPECT_TRUE(f->grdDetalles->ReadOnly());
            EXPECT_EQ(f->parentWidget(), m) << "owned by the message dialog";
            Capturar(f, "detalles_grid.png");
            f->btnAceptar->click();
            m->findChild<QPushButton*>("OK")->click();
        });
        m->findChild<QPushButton*>("Details")->click();
    });
    EXPECT_EQ(DialogoMensaje(&FOwner, "Hubo rechazos.", TMsgDlgType::mtWarning, "", Botones({mbOK, mbDetails}), mbOK,
                             mbOK, 0),
              mrOk);
    EXPECT_EQ(titulo, "Documentos rechazados");
    EXPECT_EQ(pie, "3 documentos rechazados");
    EXPECT_EQ(columnas, QStringList({"FOLIO/12/Folio", "MOTIVO/30/Motivo"}));
    EXPECT_EQ(grid.size(), QSize(420, 150));
    // Layout: Guardar sits 8 pixels below the grid (bottom() + 1 is the first row under it) and is
    // right-aligned with the grid. Aceptar's left edge is Guardar's width plus 12 further left.
    // The client area extends 13 pixels past the grid and 8 below the buttons.
    EXPECT_EQ(guardar.top(), grid.bottom() + 1 + 8);
    EXPECT_EQ(guardar.right(), grid.right());
    EXPECT_EQ(aceptar.left(), guardar.left() - guardar.width() - 12);
    EXPECT_EQ(cliente, QSize(grid.right() + 1 + 13, guardar.bottom() + 1 + 8));
}

TEST_F(Detalles, ColumnStringOfFourPartsIsIgnored)
{
    DatosDetalles().DataSet = Rechazos(&FOwner);
    // Four parts are not whole triples, so the string is dropped. The columns then come from the
    // data set, each titled with its field name.
    DatosDetalles().Columnas = "FOLIO;12;Folio;MOTIVO";
    TDetallesForm f(&FOwner);
    f.Preparar(DatosDetalles());
    ASSERT_EQ(f.grdDetalles->Modelo()->Columnas().size(), 2);
    EXPECT_EQ(f.grdDetalles->Modelo()->Columnas()[0].Titulo, "FOLIO");
    // isVisibleTo is used because the form is never shown. No Texto means no footer, and no
    // Caption gives the title "Detalles".
    EXPECT_FALSE(f.lblPie->isVisibleTo(&f)) << "no footer without a text";
    EXPECT_EQ(f.windowTitle(), "Detalles");
}

TEST_F(Detalles, DetailsButtonOpensTheTextWindow)
{
    // The text window shows Texto. Width and Height become the client size, 500 × 260.
    DatosDetalles().Texto = "Línea uno\nLínea dos";
    DatosDetalles().MostrarGuardar = true;
    DatosDetalles().Width = 500;
    DatosDetalles().Height = 260;
    QString titulo, texto;
    bool soloLectura = false, guardarVisible = false;
    QSize cliente;
    QPoint posGuardar, posAceptar;
    vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* m) {
        vnxtest::AlMostrarModal<TDetallesMemoForm>([&](TDetallesMemoForm* f) {
            titulo = f->windowTitle();
            texto = f->mmTexto->toPlainText();
            soloLectura = f->mmTexto->isReadOnly();
            guardarVisible = f->btnGuardar->isVisible();
            cliente = f->size();
            posGuardar = f->btnGuardar->pos();
            posAceptar = f->btnAceptar->pos();
            Capturar(f, "detalles_texto.png");
            f->btnAceptar->click();
            m->findChild<QPushButton*>("OK")->click();
        });
        m->findChild<QPushButton*>("Details")->click();
    });
    DialogoMensaje(&FOwner, "Error al procesar.", TMsgDlgType::mtError, "", Botones({mbOK, mbDetails}), mbOK, mbOK, 0);
    EXPECT_EQ(titulo, QString::fromUtf8("Detalles técnicos"));
    EXPECT_EQ(texto, QString::fromUtf8("Línea uno\nLínea dos"));
    EXPECT_TRUE(soloLectura);
    EXPECT_TRUE(guardarVisible);
    EXPECT_EQ(cliente, QSize(500, 260));
    EXPECT_EQ(posGuardar.x() - posAceptar.x(), 80) << "387 and 307 of the design, kept from the right edge";
    // The Guardar button's top is 260 − 8 − 25 = 227, which keeps 8 pixels below a button 25 high.
    EXPECT_EQ(posGuardar.y(), 260 - 8 - 25);

    DatosDetalles().MostrarGuardar = false;
    TDetallesMemoForm sinGuardar(&FOwner);
    sinGuardar.Preparar(DatosDetalles());
    EXPECT_FALSE(sinGuardar.btnGuardar->isVisibleTo(&sinGuardar));
    // Without the Guardar button, Aceptar takes x = 387, the place Guardar has in the design.
    EXPECT_EQ(sinGuardar.btnAceptar->x(), 387);
}

TEST_F(Detalles, SavingOverAnExistingFileAnsweredNoAsksAgainAndWritesAnsiLines)
{
    DatosDetalles().DataSet = Rechazos(&FOwner);
    DatosDetalles().Texto = "rechazados";
    TDetallesForm f(&FOwner);
    f.Preparar(DatosDetalles());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    {
        QFile existente(Ruta("Rechazos.txt"));
        ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
        existente.write("previo");
    }

    QString propuesta, pregunta;
    int dialogos = 0;
    // First answer: the existing file; its replacement refused; second answer: a new name.
    ResponderGuardar(Ruta("Rechazos"), [&](QFileDialog* d) {
        ++dialogos;
        propuesta = d->findChild<QLineEdit*>()->text();
        EXPECT_EQ(d->windowTitle(), "Guardar en archivo");
    }, [&] {
        vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* m) {
            pregunta = m->findChild<QLabel*>("Message")->text();
            ResponderGuardar(Ruta("Nuevos"), [&](QFileDialog*) { ++dialogos; });
            m->findChild<QPushButton*>("No")->click();
        });
    });
    EXPECT_TRUE(f.Guardar());
    EXPECT_EQ(dialogos, 2);
    EXPECT_EQ(propuesta, "Rechazos") << "nothing remembered yet";
    EXPECT_EQ(pregunta, Ruta("Rechazos.txt") + QString::fromUtf8(" ya existe.\r\n¿Desea reemplazarlo?"));
    EXPECT_EQ(Leer(Ruta("Rechazos.txt")), "previo") << "the refused file is untouched";
    // One line per row, the folio and the reason separated by two spaces, each ending in CRLF.
    // Then comes a blank line and the count footer, all as ANSI bytes.
    EXPECT_EQ(Leer(Ruta("Nuevos.txt")), Ansi("A00000012  Cliente sin crédito\r\n"
                                             "A00000013  Artículo inexistente\r\n"
                                             "B00000001  Precio en ceros\r\n"
                                             "\r\n"
                                             "3 rechazados\r\n"));
    // The full native path of the written file is remembered in the registry.
    EXPECT_EQ(Recordado(), Ruta("Nuevos.txt"));
    EXPECT_TRUE(f.FVengoDeGuardar);

    // The remembered name is proposed next time, in its folder; "Yes" replaces.
    QString carpeta;
    // The remembered file comes back as the proposed name without its extension, in its own
    // folder. Answering "Yes" to the replace question overwrites it.
    ResponderGuardar(Ruta("Nuevos.txt"), [&](QFileDialog* d) {
        propuesta = d->findChild<QLineEdit*>()->text();
        carpeta = QDir::toNativeSeparators(d->directory().absolutePath());
    }, [] {
        vnxtest::AlMostrarModal<TMessageForm>([](TMessageForm* m) { m->findChild<QPushButton*>("Yes")->click(); });
    });
    // Clearing the shared record does not change what the form writes: it keeps the rows that
    // Preparar gave it.
    DatosDetalles().DataSet = nullptr;
    EXPECT_TRUE(f.Guardar());
    EXPECT_EQ(propuesta, "Nuevos");
    EXPECT_EQ(carpeta, QDir::toNativeSeparators(FCarpeta.path()));
    EXPECT_TRUE(Leer(Ruta("Nuevos.txt")).startsWith("A00000012"));

    // Cancelling keeps everything as it was.
    ResponderGuardar(QString());
    EXPECT_FALSE(f.Guardar());
}

TEST_F(Detalles, TxtRuleTextWindowBytesAndFileErrors)
{
    DatosDetalles().Texto = "Primera línea\nSegunda";
    TDetallesMemoForm f(&FOwner);
    f.Preparar(DatosDetalles());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // The check is case-sensitive: ".TXT" gets a further ".txt".
    ResponderGuardar(Ruta("Lista.TXT"));
    EXPECT_TRUE(f.Guardar());
    EXPECT_EQ(Leer(Ruta("Lista.TXT.txt")), Ansi("Primera línea\r\nSegunda"));
    // A lowercase ".txt" is kept as it is, with no second extension.
    ResponderGuardar(Ruta("Otra.txt"));
    EXPECT_TRUE(f.Guardar());
    EXPECT_TRUE(QFile::exists(Ruta("Otra.txt")));
    EXPECT_FALSE(QFile::exists(Ruta("Otra.txt.txt")));

    // CreaArch reports a file it cannot create by throwing std::exception, with the full path in
    // the message.
    const QString sinCarpeta = Ruta("no-existe/x.txt");
    try {
        f.CreaArch(sinCarpeta);
        ADD_FAILURE() << "a file in a missing folder was created";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), "Error al tratar de crear: " + sinCarpeta);
    }
    try {
        f.Open(Ruta("ninguno.txt"));
        ADD_FAILURE() << "a missing file was opened";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), "No es posible encontrar el archivo.");
    }
    // Open then Close(true) removes the file that was opened.
    f.Open(Ruta("Otra.txt"));
    f.Close(true);
    EXPECT_FALSE(QFile::exists(Ruta("Otra.txt"))) << "Close(true) deletes the file";
    // Keeps what follows the last backslash.
    EXPECT_EQ(TvnxDetallesBase::StripOffPath("C:\\Mis documentos\\Rechazos.txt"), "Rechazos.txt");

    // The memo's edit menu copies and selects; it changes nothing.
    auto* menu = qobject_cast<TvnxEditPopupMenu*>(PopupMenuDe(f.mmTexto));
    ASSERT_NE(menu, nullptr);
    menu->PopupPara(f.mmTexto, f.mmTexto->mapToGlobal(QPoint(5, 5)));
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "no undo in a read-only memo";
    menu->close();
    menu->SelTodo();
    menu->Copiar();
    // The clipboard gets the memo's "\n" line breaks, unlike the CRLF written to the file.
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Primera línea\nSegunda"));
}
