#pragma once
// The suite's drop-down combo box, optionally bound to a field of a data
// source: read-only mode, Home/End/Page keys that jump to the first or last
// item, F4 to open and close the list, and a list whose highlighted item is
// taken at once while the user moves through it with the arrow keys.
#include "vnxDataSource.h"
#include "vnxEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>

class TvnxDBComboBox : public QComboBox, public ClipboardRules {
    Q_OBJECT
    Q_PROPERTY(bool NoEditable READ NoEditable WRITE setNoEditable)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool PopupMenuStd MEMBER PopupMenuStd)
    Q_PROPERTY(bool PopupMenuCtx MEMBER PopupMenuCtx)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
    Q_PROPERTY(bool UseHomeEndKeys MEMBER UseHomeEndKeys)
public:
    explicit TvnxDBComboBox(QWidget* parent = nullptr);

    QLabel* Etiqueta() const { return FEtiqueta; }
    void setEtiqueta(QLabel* etiqueta) { FEtiqueta = etiqueta; }
    bool NoEditable() const { return FNoEditable; }
    void setNoEditable(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool value);

    TvnxDataSource* DataSource() const { return FDataSource; }
    void setDataSource(TvnxDataSource* dataSource);
    QString DataField() const { return FDataField; }
    void setDataField(const QString& field);

    void showPopup() override;

    void Deshacer() override;
    void Cortar() override;
    void Pegar() override;

    bool PopupMenuStd = true;
    bool PopupMenuCtx = true;
    int HelpContext = 0;
    bool UseHomeEndKeys = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Bounded() const;
    void MostrarCampo();
    // The user chose item `index`: the data source goes into edit when the
    // choice differs from the item at opening, and the field takes its text.
    void TomarElemento(int index);
    void SeleccionarTexto();

    QPointer<TvnxDataSource> FDataSource;
    QString FDataField;
    QPointer<QLabel> FEtiqueta;
    bool FNoEditable = false;
    bool FReadOnly = false;
    int FItmIdxAct = -1;
};

