// The connection maintenance window over a catalogue in settings folders of
// the test's own, with a simulated network behind the server list.
#include "vnxTestApp.h"

#include "Platform.h"
#include "TMttoConexionesFormConver.h"
#include "TNetResA.h"
#include "TxmlRegistry.h"
#include "WarningHook.h"
#include "vnxDialogos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

using namespace qm;

namespace {

// Reads the whole file, or returns an empty array when it cannot be opened. Tests take a snapshot
// before an action and compare it afterwards, so equal results mean the action wrote nothing to
// the settings file.
QByteArray Contenido(const QString& aRuta)
{
    QFile f(aRuta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills only the three fields the simulated enumerator varies. Every other field of the resource
// keeps its default.
platform::NetResource Recurso(std::uint32_t aDisplayType, std::uint32_t aUsage, const std::string& aRemoto)
{
    platform::NetResource r;
    r.displayType = aDisplayType;
    r.usage = aUsage;
    r.remoteName = aRemoto;
    return r;
}

// Each test starts from an empty settings file and a network with two
// servers besides this computer, one of them inside a nested container.
class MttoConexiones : public ::testing::Test {
protected:
    // The order of steps matters. First the folder is wiped, then the enumerator is swapped in,
    // and only then are the catalogue and combo filled and saved. That way each test's byte
    // snapshot starts from a file holding exactly these two connections.
    void SetUp() override
    {
        // The whole folder: with the file alone gone, the store would lend the
        // previous test's connections from the history copies beside it.
        ASSERT_TRUE(QDir(QFileInfo(TxmlRegistry().CommonAppData()).absolutePath()).removeRecursively());
        // The computer's own name is taken here so the network can list it under GRUPO. The
        // new-mode test then checks that the window leaves it out of the server list.
        const std::string propio = platform::computerName();
        // Called with no container for the top level and with a container to get its children. Any
        // other name gets an empty level, so a walk through the tree stops at the share and at the
        // servers. The previous enumerator is kept for TearDown.
        FEnumeradorAnterior = SetEnumeradorRed([propio](const std::optional<platform::NetResource>& c) {
            std::vector<platform::NetResource> nivel;
            if (!c)
                nivel = {Recurso(1, 2, "Red de Microsoft Windows"), Recurso(2, 2, "\\\\SRVRAIZ")};
            else if (c->remoteName == "Red de Microsoft Windows")
                nivel = {Recurso(1, 2, "GRUPO"), Recurso(3, 1, "\\\\SRVRAIZ\\compartida")};
            else if (c->remoteName == "GRUPO")
                nivel = {Recurso(2, 2, "\\\\SRVGRUPO"), Recurso(2, 2, "\\\\" + propio)};
            return nivel;
        });
        // The combo holds the same names in the same order as the catalogue, which is the state
        // the window expects from its caller.
        combo.addItems({QStringLiteral("Local"), QStringLiteral("Oficina")});
        // Local has no server. Oficina is stored with "srv/3050", which edit mode later shows as
        // "srv:3050".
        ASSERT_TRUE(conexiones.Add(QStringLiteral("Local"), taLocal, {}, prTCP, QStringLiteral("C:\\Velantix datos\\")));
        ASSERT_TRUE(conexiones.Add(QStringLiteral("Oficina"), taRemoto, QStringLiteral("srv/3050"), prSPX,
                                   QStringLiteral("D:\\datos\\")));
        // Writes the catalogue to the settings file. Nombres and the snapshots read that file, not
        // this object.
        conexiones.Save();
        combo.setCurrentIndex(0);
    }
    // Puts back the enumerator that was installed before SetUp.
    void TearDown() override { SetEnumeradorRed(FEnumeradorAnterior); }

    // Reads through a separate TvnxConexiones, so the list shows what was saved rather than the
    // fixture's catalogue in memory.
    QStringList Nombres()
    {
        TvnxConexiones guardadas;
        QStringList nombres;
        guardadas.GetNames(nombres);
        return nombres;
    }
    // The window as the login opens it: over this catalogue and combo, shown.
    void Abrir(TMttoConexionesFormConver& forma, bool aNueva)
    {
        forma.SetConexiones(&conexiones);
        forma.SetComboSalida(&combo);
        forma.PrepararForma(aNueva);
        forma.show();
    }
    QStringList ElementosCombo() const
    {
        QStringList elementos;
        for (int i = 0; i < combo.count(); ++i)
            elementos << combo.itemText(i);
        return elementos;
    }

    // Shared by pointer with each window under test, so changes the window makes show up here.
    TvnxConexiones conexiones;
    // Stands in for the caller's combo that the window updates on accept and delete.
    TvnxDBComboBox combo;
    TEnumeradorRed FEnumeradorAnterior;
};

// Answers the next message box and hands back its text.
QString* ResponderMensaje(int aRespuesta)
{
    // The text lives on the heap because the handler only runs later, when the modal box opens
    // during a click. The caller owns it through a unique_ptr and reads it after the click
    // returns. If the box has no "Message" label, the text stays empty.
    auto* texto = new QString;
    vnxtest::AlMostrarModal<TMessageForm>([texto, aRespuesta](TMessageForm* d) {
        if (auto* etiqueta = d->findChild<QLabel*>(QStringLiteral("Message")))
            *texto = etiqueta->text();
        // Closes the box with the given result, which the window reads as the user's answer.
        d->done(aRespuesta);
    });
    return texto;
}

} // namespace

// Both the catalogue and the combo are passed, as the login passes them. The expected name and
// folder are the ones the fixture gave Local.
TEST_F(MttoConexiones, NewModeStartsWithLocalDefaultsAndTheNetworksServersButThisComputer)
{
    TMttoConexionesFormConver forma(nullptr);
    forma.SetConexiones(&conexiones);
    forma.SetComboSalida(&combo);
    forma.PrepararForma(true);
    EXPECT_EQ(forma.windowTitle(), QStringLiteral("Nueva conexión"));
    EXPECT_EQ(forma.edtNombre->text(), QStringLiteral("Local"));
    EXPECT_EQ(forma.edtDirDatos->text(), QStringLiteral("C:\\Velantix datos\\"));
    EXPECT_EQ(forma.cmbxTipoAcceso->currentText(), QStringLiteral("Local"));
    EXPECT_FALSE(forma.cmbxNombreServer->isEnabled());
    EXPECT_FALSE(forma.lblNombreServer->isEnabled());
    EXPECT_FALSE(forma.cmbxProtocolo->isEnabled());
    EXPECT_FALSE(forma.lblProtocolo->isEnabled());
    EXPECT_FALSE(forma.btnEliminar->isVisibleTo(&forma));
    EXPECT_FALSE(forma.edtNombre->isReadOnly());
    EXPECT_TRUE(forma.actnAceptar->isEnabled());
    EXPECT_EQ(forma.btnAceptar->HelpContext, 0);
    EXPECT_EQ(forma.btnCancelar->HelpContext, 0);
    EXPECT_EQ(forma.size(), QSize(415, 151));

    QStringList servidores;
    for (int i = 0; i < forma.cmbxNombreServer->count(); ++i)
        servidores << forma.cmbxNombreServer->itemText(i);
    // The servers appear without their leading backslashes. The share and this computer's entry
    // from the simulated network are absent.
    EXPECT_EQ(servidores, (QStringList{"SRVGRUPO", "SRVRAIZ"}));
}

TEST_F(MttoConexiones, RemoteEnablesServerAndProtocolAndLocalEmptiesAndResetsThem)
{
    // No catalogue or combo is set: toggling the access type needs neither.
    TMttoConexionesFormConver forma(nullptr);
    forma.PrepararForma(true);
    // Index 1 is the remote access type.
    forma.cmbxTipoAcceso->setCurrentIndex(1);
    EXPECT_TRUE(forma.cmbxNombreServer->isEnabled());
    EXPECT_TRUE(forma.lblNombreServer->isEnabled());
    EXPECT_TRUE(forma.cmbxProtocolo->isEnabled());
    // A remote connection needs its server.
    EXPECT_FALSE(forma.actnAceptar->isEnabled());
    EXPECT_FALSE(forma.btnAceptar->isEnabled());
    forma.cmbxNombreServer->setEditText(QStringLiteral("srv"));
    forma.cmbxProtocolo->setCurrentIndex(2);
    EXPECT_TRUE(forma.actnAceptar->isEnabled());
    // A server of only spaces counts as empty and disables Accept again.
    forma.cmbxNombreServer->setEditText(QStringLiteral("   "));
    EXPECT_FALSE(forma.actnAceptar->isEnabled());
    forma.cmbxNombreServer->setEditText(QStringLiteral("srv"));

    // Going back to local does more than disable the two fields. It also clears the server and
    // resets the protocol to TCP/IP, so stale remote values are not kept.
    forma.cmbxTipoAcceso->setCurrentIndex(0);
    EXPECT_FALSE(forma.cmbxNombreServer->isEnabled());
    EXPECT_EQ(forma.cmbxNombreServer->currentText(), QString());
    EXPECT_EQ(forma.cmbxProtocolo->currentText(), QStringLiteral("TCP/IP"));
    EXPECT_FALSE(forma.cmbxProtocolo->isEnabled());
    EXPECT_TRUE(forma.actnAceptar->isEnabled());
}

// The caller's combo does not list a name the catalogue holds: the catalogue
// refuses it with its own warning, then the window says it could not register
// the connection and stays open; nothing is saved.
TEST_F(MttoConexiones, NameTheCatalogueRefusesShowsItsWarningThenTheRegistrationMessage)
{
    QStringList avisos;
    // Catalogue warnings are collected here instead of shown. The previous handler is restored
    // right after the click.
    const WarningHandler anterior = setWarningHandler([&](const QString& AAviso) { avisos << AAviso; });
    // Only the combo loses Oficina. The catalogue still holds it, which is what makes "OFICINA"
    // fail to register.
    combo.removeItem(combo.findText(QStringLiteral("Oficina")));
    const QByteArray antes = Contenido(TxmlRegistry().CommonAppData());
    TMttoConexionesFormConver forma(nullptr);
    Abrir(forma, true);
    forma.edtNombre->setText(QStringLiteral("OFICINA"));
    // Must be installed before the click, since the message box is modal and would otherwise block
    // the test.
    std::unique_ptr<QString> mensaje(ResponderMensaje(mrOk));
    forma.btnAceptar->click();
    setWarningHandler(anterior);
    EXPECT_EQ(avisos, QStringList{QStringLiteral("El nombre de la conexión no es válido.")});
    EXPECT_EQ(*mensaje, QStringLiteral("No es posible registrar la conexión \"OFICINA\"."));
    EXPECT_TRUE(forma.isVisible());
    // A result of 0 means the dialog was not closed with any modal result.
    EXPECT_EQ(forma.result(), 0);
    EXPECT_EQ(ElementosCombo(), QStringList{"Local"});
    EXPECT_EQ(Contenido(TxmlRegistry().CommonAppData()), antes);
}

TEST_F(MttoConexiones, AcceptNeedsANameAndAFolder)
{
    TMttoConexionesFormConver forma(nullptr);
    forma.PrepararForma(true);
    // Each pair leaves one field empty or whitespace-only. The other field is valid, so that field
    // alone has to disable Accept.
    const std::pair<const char*, const char*> vacios[] = {{"", "C:\\"}, {"  ", "C:\\"}, {"Nueva", ""}, {"Nueva", " "}};
    for (const auto& [nombre, carpeta] : vacios) {
        forma.edtNombre->setText(QString::fromUtf8(nombre));
        forma.edtDirDatos->setText(QString::fromUtf8(carpeta));
        EXPECT_FALSE(forma.actnAceptar->isEnabled()) << nombre << "|" << carpeta;
    }
}

// A path that already ends in a separator is kept as is. Otherwise the appended separator matches
// the path's own, and "C:\a/b", which has both kinds, gets '/'.
TEST(MttoConexionesCarpeta, EndsInTheSeparatorItAlreadyUses)
{
    const std::pair<const char*, const char*> casos[] = {
        {"C:\\datos", "C:\\datos\\"}, {"C:\\datos\\", "C:\\datos\\"}, {"/var/datos", "/var/datos/"},
        {"/var/datos/", "/var/datos/"}, {"C:\\a/b", "C:\\a/b/"}, {"\\\\srv\\d", "\\\\srv\\d\\"}};
    for (const auto& [escrita, guardada] : casos)
        EXPECT_EQ(TMttoConexionesFormConver::NormalizarDirDatos(QString::fromUtf8(escrita)), QString::fromUtf8(guardada))
            << escrita;
}

TEST_F(MttoConexiones, NewConnectionIsSavedWithItsFolderNormalisedAndSelectedInTheCallersCombo)
{
    // Registered before the call because EjecutarMttoConexiones shows the window modally and
    // blocks. The handler fills the window and accepts it.
    vnxtest::AlMostrarModal<TMttoConexionesFormConver>([](TMttoConexionesFormConver* forma) {
        forma->edtNombre->setText(QStringLiteral("Unix"));
        forma->cmbxTipoAcceso->setCurrentIndex(1);
        forma->cmbxNombreServer->setEditText(QStringLiteral("localhost:3050"));
        forma->edtDirDatos->setText(QStringLiteral("/var/datos"));
        forma->btnAceptar->click();
    });
    // The new name goes to the end of both the combo and the saved catalogue, and the combo
    // selects it.
    EXPECT_EQ(EjecutarMttoConexiones(nullptr, &conexiones, true, &combo), mrOk);
    EXPECT_EQ(ElementosCombo(), (QStringList{"Local", "Oficina", "Unix"}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Unix"));
    EXPECT_EQ(Nombres(), (QStringList{"Local", "Oficina", "Unix"}));
    TvnxConexiones guardadas;
    guardadas.SetConexionActual(QStringLiteral("Unix"));
    // The folder was typed without a trailing '/' and is saved with one.
    EXPECT_EQ(guardadas.DirDatos(), QStringLiteral("/var/datos/"));
    EXPECT_EQ(guardadas.TipoAcceso(), taRemoto);
    // The server is saved exactly as typed, ':' included.
    EXPECT_EQ(guardadas.ServerName(), QStringLiteral("localhost:3050"));
}

// The name check ignores case: "oficina" clashes with "Oficina". The message quotes the name as
// typed.
TEST_F(MttoConexiones, DuplicateNameInNewModeIsRefusedAndTheWindowStaysOpen)
{
    const QByteArray antes = Contenido(TxmlRegistry().CommonAppData());
    TMttoConexionesFormConver forma(nullptr);
    Abrir(forma, true);
    forma.edtNombre->setText(QStringLiteral("oficina"));
    std::unique_ptr<QString> mensaje(ResponderMensaje(mrOk));
    forma.btnAceptar->click();
    // After this refusal the window is still open, the combo is unchanged and the file keeps every
    // byte.
    EXPECT_EQ(*mensaje, QStringLiteral("La conexión \"oficina\" ya se encuentra registrada."));
    EXPECT_TRUE(forma.isVisible());
    EXPECT_EQ(forma.result(), 0);
    EXPECT_EQ(ElementosCombo(), (QStringList{"Local", "Oficina"}));
    EXPECT_EQ(Contenido(TxmlRegistry().CommonAppData()), antes);
}

TEST_F(MttoConexiones, EditModeShowsTheConnectionAndAcceptingMovesItToTheEnd)
{
    // Edit mode shows whichever connection is current in the catalogue.
    conexiones.SetConexionActual(QStringLiteral("Local"));
    vnxtest::AlMostrarModal<TMttoConexionesFormConver>([](TMttoConexionesFormConver* forma) {
        EXPECT_EQ(forma->windowTitle(), QStringLiteral("Abrir conexión"));
        EXPECT_TRUE(forma->edtNombre->isReadOnly());
        EXPECT_TRUE(forma->btnEliminar->isVisible());
        EXPECT_EQ(forma->edtNombre->text(), QStringLiteral("Local"));
        EXPECT_EQ(forma->cmbxTipoAcceso->currentIndex(), 0);
        forma->edtDirDatos->setText(QStringLiteral("E:\\nuevos"));
        forma->btnAceptar->click();
    });
    EXPECT_EQ(EjecutarMttoConexiones(nullptr, &conexiones, false, &combo), mrOk);
    // Accepting an edit removes the connection and adds it again at the end, in the combo and in
    // the saved order alike.
    EXPECT_EQ(ElementosCombo(), (QStringList{"Oficina", "Local"}));
    EXPECT_EQ(Nombres(), (QStringList{"Oficina", "Local"}));
    TvnxConexiones guardadas;
    guardadas.SetConexionActual(QStringLiteral("Local"));
    // "E:\nuevos" is saved with a trailing backslash, matching the separator it uses.
    EXPECT_EQ(guardadas.DirDatos(), QStringLiteral("E:\\nuevos\\"));

    // A remote connection shows its server with ':' and its protocol.
    conexiones.SetConexionActual(QStringLiteral("Oficina"));
    TMttoConexionesFormConver forma(nullptr);
    forma.SetConexiones(&conexiones);
    // Here no combo is set and the window is never shown: filling the fields for editing needs
    // only the catalogue's current connection.
    forma.PrepararForma(false);
    EXPECT_EQ(forma.cmbxTipoAcceso->currentText(), QStringLiteral("Remota"));
    EXPECT_EQ(forma.cmbxNombreServer->currentText(), QStringLiteral("srv:3050"));
    EXPECT_EQ(forma.cmbxProtocolo->currentText(), QStringLiteral("SPX"));
    EXPECT_EQ(forma.edtDirDatos->text(), QStringLiteral("D:\\datos\\"));
}

TEST_F(MttoConexiones, DeleteAnsweredNoLeavesEverythingAndYesRemovesAndSaves)
{
    // The combo is selected on the same connection, so the test can check what it selects after
    // the deletion.
    conexiones.SetConexionActual(QStringLiteral("Oficina"));
    combo.setCurrentIndex(1);
    const QByteArray antes = Contenido(TxmlRegistry().CommonAppData());
    TMttoConexionesFormConver forma(nullptr);
    Abrir(forma, false);

    // Answering No must leave the window, the combo, the catalogue's current connection and the
    // file's bytes untouched.
    std::unique_ptr<QString> pregunta(ResponderMensaje(mrNo));
    forma.btnEliminar->click();
    EXPECT_EQ(*pregunta, QStringLiteral("¿Desea eliminar permanentemente la conexión Oficina?"));
    EXPECT_TRUE(forma.isVisible());
    EXPECT_EQ(ElementosCombo(), (QStringList{"Local", "Oficina"}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Oficina"));
    EXPECT_EQ(conexiones.ServerName(), QStringLiteral("srv:3050"));
    EXPECT_EQ(Contenido(TxmlRegistry().CommonAppData()), antes);

    // Answering Yes closes the window with mrOk. It removes Oficina from the combo and the saved
    // file and selects the remaining connection.
    std::unique_ptr<QString> otra(ResponderMensaje(mrYes));
    forma.btnEliminar->click();
    EXPECT_FALSE(forma.isVisible());
    EXPECT_EQ(forma.result(), mrOk);
    EXPECT_EQ(ElementosCombo(), QStringList{"Local"});
    EXPECT_EQ(combo.currentText(), QStringLiteral("Local")) << "the remaining connection is selected, not a blank";
    EXPECT_EQ(Nombres(), QStringList{"Local"});
}

// The settings file holds a value this program cannot read whole (another
// program's Latin-1 letter): saving is refused with the store's words, the
// window stays open, and the file keeps every byte.
TEST_F(MttoConexiones, SaveRefusedByTheSettingsFileIsShownAndTheWindowStaysOpen)
{
    const QString archivo = TxmlRegistry().CommonAppData();
    QByteArray contenido = Contenido(archivo);
    // The ASSERT stops the test if the marker is missing, so the insertion below always has a
    // valid position.
    const qsizetype at = contenido.indexOf("<LocalMachine>");
    ASSERT_GE(at, 0);
    // The inserted element holds bytes that are not valid UTF-8, which the store's refusal reason
    // below names.
    contenido.insert(at, "<Otro>\r\n    <Empresa>Compa\xF1\xED" "a</Empresa>\r\n  </Otro>\r\n  ");
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    }
    TMttoConexionesFormConver forma(nullptr);
    Abrir(forma, true);
    forma.edtNombre->setText(QStringLiteral("Nueva"));
    forma.edtDirDatos->setText(QStringLiteral("/var/datos"));
    std::unique_ptr<QString> mensaje(ResponderMensaje(mrOk));
    forma.btnAceptar->click();
    // The expected text comes from the store's own formatter, given the file and the reason, so
    // the test does not repeat that wording.
    EXPECT_EQ(*mensaje, TvnxAppXMLFileStorage::refusedWriteMessage(
                            archivo, QStringLiteral("tiene caracteres que no están en UTF-8")));
    EXPECT_TRUE(forma.isVisible());
    EXPECT_EQ(forma.result(), 0);
    // Compared with the edited content, not a fresh-setup snapshot: the refused save did not
    // rewrite the file.
    EXPECT_EQ(Contenido(archivo), contenido);
}
