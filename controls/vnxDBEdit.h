#pragma once
// The suite's data-aware edit: shows one field of the current row of a data
// source and writes the typed text back when the user leaves it.
#include "vnxDataSource.h"
#include "vnxEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class TvnxDBEdit : public QLineEdit, public ClipboardRules {
    Q_OBJECT
    Q_PROPERTY(bool NoEditable READ NoEditable WRITE setNoEditable)
    Q_PROPERTY(bool PopupMenuStd MEMBER PopupMenuStd)
    Q_PROPERTY(bool PopupMenuCtx MEMBER PopupMenuCtx)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
    Q_PROPERTY(bool TipoNombre MEMBER TipoNombre)
    Q_PROPERTY(bool AceptaNegativos MEMBER AceptaNegativos)
public:
    explicit TvnxDBEdit(QWidget* parent = nullptr);

    QLabel* Etiqueta() const { return FEtiqueta; }
    void setEtiqueta(QLabel* etiqueta) { FEtiqueta = etiqueta; }
    bool NoEditable() const { return FNoEditable; }
    void setNoEditable(bool value);

    TvnxDataSource* DataSource() const { return FDataSource; }
    void setDataSource(TvnxDataSource* dataSource);
    QString DataField() const { return FDataField; }
    void setDataField(const QString& field);

    bool Bounded() const;
    bool Editando() const;
    // Shows the field's value again, caret at the start.
    void _Reset();

    void Deshacer() override;
    void Cortar() override;
    void Pegar() override;

    bool PopupMenuStd = true;
    bool PopupMenuCtx = false;
    int HelpContext = 0;
    bool TipoNombre = false;
    bool AceptaNegativos = true;
    Qt::KeyboardModifiers KeyShift;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The data source's automatic edit before a change; false (and the text
    // shown again) when the row cannot be edited.
    bool PrepararCambio();
    // The text differs from the field: it is written when the edit is left.
    void MarcarModificado();

private:
    TvnxTipoCampo TipoCampo() const;
    // The rules for one typed character; may turn it into a capital.
    bool FiltrarCaracter(QChar& c) const;
    void EscribirCampo();

    QPointer<TvnxDataSource> FDataSource;
    QString FDataField;
    QPointer<QLabel> FEtiqueta;
    bool FNoEditable = false;
    bool FModificado = false;
};

