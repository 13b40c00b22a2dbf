/*
 * Builds and runs the connection dialog. ConstruirControles lays out and wires the controls,
 * FormCreate runs the template's creation steps, and PrepararForma, which the caller must run
 * before exec(), fills the fields for a new or an existing connection. Every change of access
 * type, name, server or folder goes through ActualizarAcciones, which keeps server and protocol in
 * step with the access type and enables OK. Accept and delete both change the caller's combo and
 * the catalogue together, and close with mrOk only after the catalogue was saved.
 * EjecutarMttoConexiones wraps creation, exec and deletion.
 */
#include "TMttoConexionesFormConver.h"

#include "Platform.h"
#include "TNetResA.h"
#include "vnxDialogos.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace {

// The settings every combo box of this window shares.
void PrepararCombo(TvnxDBComboBox* aCombo, const QRect& aGeometria)
{
    aCombo->setGeometry(aGeometria);
    aCombo->setMaxVisibleItems(8);
    // With at most 8 rows visible, longer lists scroll, and the popup is at least 207 pixels wide
    // whatever its items' text.
    aCombo->view()->setMinimumWidth(207);
}

// Makes a label at aPosicion sized to its text; as the buddy of aControl, the letter after & in
// aTexto moves the focus to that control.
TvnxLabel* Etiqueta(const QString& aTexto, QWidget* aControl, const QPoint& aPosicion, QWidget* aPadre)
{
    auto* etiqueta = new TvnxLabel(aTexto, aPadre);
    etiqueta->move(aPosicion);
    etiqueta->adjustSize();
    etiqueta->setBuddy(aControl);
    return etiqueta;
}

} // namespace

// The template is built in its Derivada form, so its FormCreate does not run yet; it runs inside
// this class's FormCreate, after every control below exists.
TMttoConexionesFormConver::TMttoConexionesFormConver(QWidget* AOwner) : TDlgTemplateForm(AOwner, Derivada{})
{
    ConstruirControles();
    FormCreate();
}

void TMttoConexionesFormConver::ConstruirControles()
{
    // The window is wider than the template's design size, so OK and Cancel move to x 332, right
    // of the 209-pixel fields that end at x 317.
    SetTamanoCliente(415, 151);
    setWindowTitle(QStringLiteral("Nueva conexión"));
    btnAceptar->move(332, btnAceptar->y());
    btnCancelar->move(332, btnCancelar->y());

    cmbxTipoAcceso = new TvnxDBComboBox(this);
    cmbxTipoAcceso->setObjectName(QStringLiteral("cmbxTipoAcceso"));
    PrepararCombo(cmbxTipoAcceso, QRect(108, 8, 209, 21));
    // Positions: 0 local (taLocal), 1 remote (taRemoto).
    cmbxTipoAcceso->addItems({QStringLiteral("Local"), QStringLiteral("Remota")});
    cmbxTipoAcceso->setCurrentIndex(0);
    lblTipoAcceso = Etiqueta(QStringLiteral("&Tipo de conexión:"), cmbxTipoAcceso, {8, 12}, this);

    edtNombre = new TvnxDBEdit(this);
    edtNombre->setObjectName(QStringLiteral("edtNombre"));
    edtNombre->setGeometry(108, 36, 209, 21);
    edtNombre->TipoNombre = true;
    lblNombre = Etiqueta(QStringLiteral("&Nombre:"), edtNombre, {8, 40}, this);

    cmbxNombreServer = new TvnxDBComboBox(this);
    cmbxNombreServer->setObjectName(QStringLiteral("cmbxNombreServer"));
    // Editable so that a server missing from the network list can be typed in; it stays disabled
    // until the access type is remote.
    cmbxNombreServer->setEditable(true);
    PrepararCombo(cmbxNombreServer, QRect(108, 64, 209, 21));
    cmbxNombreServer->UseHomeEndKeys = false;
    lblNombreServer = Etiqueta(QStringLiteral("&Servidor:"), cmbxNombreServer, {8, 68}, this);
    cmbxNombreServer->setEtiqueta(lblNombreServer);
    cmbxNombreServer->setEnabled(false);

    cmbxProtocolo = new TvnxDBComboBox(this);
    cmbxProtocolo->setObjectName(QStringLiteral("cmbxProtocolo"));
    PrepararCombo(cmbxProtocolo, QRect(108, 92, 209, 21));
    // Positions equal the TProtocolo ordinals.
    cmbxProtocolo->addItems({QStringLiteral("TCP/IP"), QStringLiteral("NetBeui"), QStringLiteral("SPX")});
    cmbxProtocolo->setCurrentIndex(0);
    lblProtocolo = Etiqueta(QStringLiteral("&Protocolo:"), cmbxProtocolo, {8, 96}, this);
    cmbxProtocolo->setEtiqueta(lblProtocolo);
    cmbxProtocolo->setEnabled(false);

    edtDirDatos = new TvnxDBEdit(this);
    edtDirDatos->setObjectName(QStringLiteral("edtDirDatos"));
    edtDirDatos->setGeometry(108, 120, 209, 21);
    edtDirDatos->TipoNombre = true;
    lblDirDatos = Etiqueta(QStringLiteral("&Carpeta de datos:"), edtDirDatos, {8, 124}, this);

    btnEliminar = new TvnxButton(QStringLiteral("&Eliminar..."), this);
    btnEliminar->setObjectName(QStringLiteral("btnEliminar"));
    btnEliminar->setGeometry(332, 64, 75, 22);
    // Shown only when PrepararForma opens an existing connection.
    btnEliminar->setVisible(false);
    connect(btnEliminar, &QPushButton::clicked, this, &TMttoConexionesFormConver::btnEliminarClick);

    // Tab runs from the access type down the fields, then on to OK, Cancel and Delete.
    setTabOrder(cmbxTipoAcceso, edtNombre);
    setTabOrder(edtNombre, cmbxNombreServer);
    setTabOrder(cmbxNombreServer, cmbxProtocolo);
    setTabOrder(cmbxProtocolo, edtDirDatos);
    setTabOrder(edtDirDatos, btnAceptar);
    setTabOrder(btnAceptar, btnCancelar);
    setTabOrder(btnCancelar, btnEliminar);

    // OK runs the action, which closes the window only after a save.
    actnAceptar = new QAction(QStringLiteral("&Aceptar"), this);
    actnAceptar->setObjectName(QStringLiteral("actnAceptar"));
    // Without this disconnection, the template's accept() would close the window on every click,
    // whether or not a save happened.
    disconnect(btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAceptar, &QPushButton::clicked, actnAceptar, &QAction::trigger);
    connect(actnAceptar, &QAction::triggered, this, &TMttoConexionesFormConver::actnAceptarExecute);
    // From here on, the button follows the action's enabled state whenever that state changes.
    connect(actnAceptar, &QAction::enabledChanged, btnAceptar, &QWidget::setEnabled);

    // The actions are brought up to date whenever what they depend on changes.
    connect(cmbxTipoAcceso, &QComboBox::currentIndexChanged, this, &TMttoConexionesFormConver::ActualizarAcciones);
    connect(cmbxNombreServer, &QComboBox::currentTextChanged, this, &TMttoConexionesFormConver::ActualizarAcciones);
    connect(edtNombre, &QLineEdit::textChanged, this, &TMttoConexionesFormConver::ActualizarAcciones);
    connect(edtDirDatos, &QLineEdit::textChanged, this, &TMttoConexionesFormConver::ActualizarAcciones);
}

void TMttoConexionesFormConver::FormCreate()
{
    // The template's steps set help contexts 1001 and 1002, which this window then sets to 0; the
    // first ActualizarAcciones gives the controls their initial enabled state.
    TDlgTemplateForm::FormCreate();
    btnAceptar->HelpContext = 0;
    btnCancelar->HelpContext = 0;
    btnEliminar->HelpContext = 0;
    ActualizarAcciones();
}

void TMttoConexionesFormConver::PrepararForma(bool AEsAlta)
{
    // Read later by actnAceptarExecute to choose between the duplicate check and replacing the
    // edited entry.
    FEsAlta = AEsAlta;
    if (AEsAlta) {
        edtNombre->setText(QStringLiteral("Local"));
        edtDirDatos->setText(QStringLiteral("C:\\Velantix datos\\"));
    } else {
        setWindowTitle(QStringLiteral("Abrir conexión"));
        btnEliminar->setVisible(true);
    }
    // When editing, the name cannot change, because actnAceptarExecute removes and re-adds the
    // connection under the name in this field.
    edtNombre->setNoEditable(!AEsAlta);

    QStringList servidores;
    qm::ObtenerServidoresRed(servidores, nullptr);
    // This computer is never offered as a server of its own connections.
    const QString propio = QString::fromStdString(qm::platform::computerName());
    // Only the first match is removed, compared without case, so PC01 in the list goes when the
    // computer is pc01; with no computer name, nothing is removed.
    for (qsizetype i = 0; !propio.isEmpty() && i < servidores.size(); ++i)
        if (servidores[i].compare(propio, Qt::CaseInsensitive) == 0) {
            servidores.removeAt(i);
            break;
        }
    // clear() also empties an editable combo's text, so what was typed is kept here and put back
    // after the list is refilled.
    const QString texto = cmbxNombreServer->currentText();
    cmbxNombreServer->clear();
    cmbxNombreServer->addItems(servidores);
    cmbxNombreServer->setEditText(texto);

    if (!AEsAlta && FConexiones) {
        // Any stored access type other than taLocal is shown as remote.
        cmbxTipoAcceso->setCurrentIndex(FConexiones->TipoAcceso() == qm::taLocal ? 0 : 1);
        edtNombre->setText(FConexiones->ConexionActual());
        cmbxNombreServer->setEditText(FConexiones->ServerName());
        const int protocolo = FConexiones->Protocolo();
        // A stored protocol outside prTCP..prSPX falls back to position 0, TCP/IP; a value one
        // past prSPX, for example, shows TCP/IP.
        cmbxProtocolo->setCurrentIndex(protocolo >= qm::prTCP && protocolo <= qm::prSPX ? protocolo : 0);
        edtDirDatos->setText(FConexiones->DirDatos());
    }
    // Runs last, so a loaded local connection has its server emptied and its protocol reset.
    ActualizarAcciones();
}

void TMttoConexionesFormConver::ActualizarAcciones()
{
    // Emptying the server below changes it again: one update at a time.
    if (FActualizando)
        return;
    FActualizando = true;
    actnlstVnxUpdate();
    actnAceptarUpdate();
    FActualizando = false;
}

void TMttoConexionesFormConver::actnlstVnxUpdate()
{
    // Only index 1 is remote; index -1, with nothing selected, is treated like local, so server
    // and protocol are disabled and cleared.
    const bool remota = cmbxTipoAcceso->currentIndex() == 1;
    cmbxNombreServer->setEnabled(remota);
    cmbxProtocolo->setEnabled(remota);
    if (!remota) {
        // A local connection thus keeps no server and protocol position 0, which is what
        // actnAceptarExecute then stores.
        cmbxNombreServer->setEditText(QString());
        cmbxProtocolo->setCurrentIndex(0);
    }
}

void TMttoConexionesFormConver::actnAceptarUpdate()
{
    // Both tests are needed: with no access type selected (index -1) neither holds, so OK stays
    // disabled. Example: remote, name Sede, folder filled, server of only spaces; the trimmed
    // server is empty, so OK is disabled.
    const bool local = cmbxTipoAcceso->currentIndex() == 0;
    const bool remota = cmbxTipoAcceso->currentIndex() == 1;
    actnAceptar->setEnabled(!edtNombre->text().trimmed().isEmpty() && !edtDirDatos->text().trimmed().isEmpty() &&
                            (local || (remota && !cmbxNombreServer->currentText().trimmed().isEmpty())));
    // Also set directly, because enabledChanged fires only on a change and the button may not yet
    // match the action.
    btnAceptar->setEnabled(actnAceptar->isEnabled());
}

QString TMttoConexionesFormConver::NormalizarDirDatos(const QString& aDirDatos)
{
    // Examples: C:\datos becomes C:\datos\, /srv/datos becomes /srv/datos/, and C:\a/b holds a
    // slash so it becomes C:\a/b/. A folder already ending in its separator comes back unchanged.
    // The accept rules let no blank folder reach here.
    const QChar separador = aDirDatos.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    if (aDirDatos.isEmpty() || aDirDatos.back() != separador)
        return aDirDatos + separador;
    return aDirDatos;
}

void TMttoConexionesFormConver::actnAceptarExecute()
{
    // The window is left as it is when the action is disabled, or when the catalogue or the output
    // combo is null (never set, or a QPointer whose object was destroyed).
    if (!actnAceptar->isEnabled() || !FConexiones || !FcmbxOutput)
        return;
    const QString nombre = edtNombre->text();
    if (FEsAlta) {
        // MatchFixedString compares without case, so Local is refused when local is already
        // listed.
        if (FcmbxOutput->findText(nombre, Qt::MatchFixedString) >= 0) {
            MensajeError(this, QStringLiteral("La conexión ") + QLatin1Char('"') + nombre + QLatin1Char('"') +
                                   QStringLiteral(" ya se encuentra registrada."));
            edtNombre->setFocus();
            return;
        }
    } else {
        // The edited connection leaves the list and comes back with its new data.
        QuitarConexion(nombre);
    }
    const qm::TTipoAcceso tipo = cmbxTipoAcceso->currentIndex() == 0 ? qm::taLocal : qm::taRemoto;
    // The normalised folder is written back into the field before Add reads it, so the stored
    // folder and the shown folder agree.
    edtDirDatos->setText(NormalizarDirDatos(edtDirDatos->text()));
    // The protocol position is passed as the TProtocolo ordinal; for a local connection it is 0
    // and the server text is empty.
    if (FConexiones->Add(nombre, tipo, cmbxNombreServer->currentText(),
                         static_cast<qm::TProtocolo>(cmbxProtocolo->currentIndex()), edtDirDatos->text())) {
        FcmbxOutput->addItem(nombre);
        // The new entry is the last one added, so count() - 1 selects it for the caller.
        FcmbxOutput->setCurrentIndex(FcmbxOutput->count() - 1);
        // Only an editable combo has a line edit; its text is selected so that typing replaces it.
        if (QLineEdit* texto = FcmbxOutput->lineEdit())
            texto->selectAll();
        // A failed save has already shown its message in GuardarCatalogo, and the window then
        // stays open.
        if (GuardarCatalogo())
            done(mrOk);
        return;
    }
    // The catalogue has shown why; the window stays open for a correction.
    MensajeError(this, QStringLiteral("No es posible registrar la conexión ") + QLatin1Char('"') + nombre +
                           QLatin1Char('"') + QStringLiteral("."));
}

void TMttoConexionesFormConver::btnEliminarClick()
{
    const QString nombre = edtNombre->text();
    // Any answer other than Yes leaves both the combo and the catalogue untouched.
    if (PreguntarSiNo(this, QStringLiteral("¿Desea eliminar permanentemente la conexión ") + nombre + QLatin1Char('?'),
                      true) != mrYes)
        return;
    QuitarConexion(nombre);
    // Closes with mrOk only when the catalogue was saved; otherwise the error has been shown and
    // the window stays open.
    if (GuardarCatalogo())
        done(mrOk);
}

bool TMttoConexionesFormConver::GuardarCatalogo()
{
    // Without a catalogue there is nothing to save, which counts as success.
    if (!FConexiones)
        return true;
    try {
        FConexiones->Save();
        return true;
    } catch (const std::exception& e) {
        // The settings file was left as it was (another program holds it, or
        // it holds what this program cannot read whole): the window stays
        // open and says why.
        MensajeError(this, QString::fromUtf8(e.what()));
        return false;
    }
}

void TMttoConexionesFormConver::QuitarConexion(const QString& AConnectName)
{
    if (FcmbxOutput) {
        // Found without case, as in the duplicate check, so a listed name that differs only in
        // case is the one removed.
        const int i = FcmbxOutput->findText(AConnectName, Qt::MatchFixedString);
        const bool actual = i >= 0 && i == FcmbxOutput->currentIndex();
        // The current item is deselected first so that its removal does not move the selection to
        // a neighbour; index 0 is chosen below instead.
        if (actual)
            FcmbxOutput->setCurrentIndex(-1);
        if (i >= 0)
            FcmbxOutput->removeItem(i);
        // A remaining connection is selected: a blank combo would make the
        // login ask the catalogue for a connection without a name.
        if (actual && FcmbxOutput->count() > 0)
            FcmbxOutput->setCurrentIndex(0);
    }
    // The catalogue entry is deleted even when the name was not in the combo.
    if (FConexiones)
        FConexiones->Delete(AConnectName);
}

int EjecutarMttoConexiones(QWidget* AOwner, qm::TvnxConexiones* AConexiones, bool AEsAlta, TvnxDBComboBox* ACombo)
{
    // The dialog is created with AOwner as parent and deleted here on every way out, including
    // when PrepararForma or exec() throws, in which case the exception is rethrown to the caller.
    auto* forma = new TMttoConexionesFormConver(AOwner);
    forma->SetConexiones(AConexiones);
    forma->SetComboSalida(ACombo);
    int resultado = mrCancel;
    try {
        forma->PrepararForma(AEsAlta);
        // Only done(mrOk), reached after a save, gives mrOk; Cancel, Esc or closing the window
        // give mrCancel.
        resultado = forma->exec() == mrOk ? mrOk : mrCancel;
    } catch (...) {
        delete forma;
        throw;
    }
    delete forma;
    return resultado;
}
