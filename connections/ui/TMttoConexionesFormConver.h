#pragma once
// The dialog in which the operator creates a named connection, or changes or
// deletes one: opened from the login's connection combo box with the login's
// catalogue and combo, which it keeps in step, and saving the catalogue on a
// successful accept or a confirmed delete.
#include "TDlgTemplateForm.h"
#include "TvnxConexiones.h"
#include "vnxDBComboBox.h"
#include "vnxDBEdit.h"

#include <QAction>
#include <QPointer>

class TMttoConexionesFormConver : public TDlgTemplateForm {
    Q_OBJECT
public:
    explicit TMttoConexionesFormConver(QWidget* AOwner);

    TvnxLabel* lblTipoAcceso;
    TvnxDBComboBox* cmbxTipoAcceso;
    TvnxLabel* lblNombre;
    TvnxDBEdit* edtNombre;
    TvnxLabel* lblNombreServer;
    TvnxDBComboBox* cmbxNombreServer;
    TvnxLabel* lblProtocolo;
    TvnxDBComboBox* cmbxProtocolo;
    TvnxLabel* lblDirDatos;
    TvnxDBEdit* edtDirDatos;
    TvnxButton* btnEliminar;
    QAction* actnAceptar;

    void SetConexiones(qm::TvnxConexiones* AConexiones) { FConexiones = AConexiones; }
    void SetComboSalida(TvnxDBComboBox* ACombo) { FcmbxOutput = ACombo; }
    bool EsAlta() const { return FEsAlta; }

    // Fills the dialog for a new connection (AEsAlta) or for the catalogue's
    // current connection.
    void PrepararForma(bool AEsAlta);
    // Takes a connection out of the caller's combo and the catalogue.
    void QuitarConexion(const QString& AConnectName);

    // The action list's update: server and protocol follow the access type.
    void actnlstVnxUpdate();
    // Accept is possible with a name, a folder and, for a remote connection, a server.
    void actnAceptarUpdate();
    void actnAceptarExecute();
    void btnEliminarClick();

    // Normalised data folder: ends in "\" or, when it holds a "/", in "/".
    static QString NormalizarDirDatos(const QString& aDirDatos);

protected:
    void FormCreate() override;

private:
    // Saves the catalogue; on failure says why and answers false.
    bool GuardarCatalogo();
    void ActualizarAcciones();
    void ConstruirControles();

    bool FEsAlta = false;
    bool FActualizando = false;
    QPointer<qm::TvnxConexiones> FConexiones;
    QPointer<TvnxDBComboBox> FcmbxOutput;
};

// Creates the dialog owned by AOwner, prepares it for AEsAlta, shows it
// modally and frees it: mrOk after a save, mrCancel otherwise.
int EjecutarMttoConexiones(QWidget* AOwner, qm::TvnxConexiones* AConexiones, bool AEsAlta, TvnxDBComboBox* ACombo);
