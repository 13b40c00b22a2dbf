#pragma once
// The suite's plain edit: a caption label, a not-editable mode, key filters
// for numeric and name fields, a number format, and the clipboard rules the
// context menus rely on.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>

// Undo, cut and paste as the suite's edits and grids allow them; the context
// menus go through this so a control's own rules apply.
class ClipboardRules {
public:
    virtual ~ClipboardRules() = default;
    virtual void Deshacer() = 0;
    virtual void Cortar() = 0;
    virtual void Pegar() = 0;
};

// The suite's number formatter, as far as the edits use it. Letter 'N': plain
// number; 'J': integer zero-padded to `digitos`. `digitos` is the total digit
// count (integer digits + decimals); at least `decimalesMin` decimals are shown,
// trailing zeros beyond them are dropped. A value with more integer digits than
// allowed gives "Error".
QString FormatearNumeroVnx(long double valor, char letra, int digitos, int decimales, int decimalesMin, bool separadorMiles);

// Parses an edit's text in the current locale; false when it is not a number
// (a float when `flotante`, else an integer).
bool LeerNumeroVnx(const QString& texto, bool flotante, long double* valor);

enum TvnxTipo { teDefault, teNumerico };

class TvnxTipoEdit {
public:
    TvnxTipo teTipo() const { return FteTipo; }
    void setTeTipo(TvnxTipo v) { FteTipo = v; }
    int teNumLongitud() const { return FteNumLongitud; }
    void setTeNumLongitud(int v);
    int teNumEscala() const { return FteNumEscala; }
    void setTeNumEscala(int v);
    int teNumEscalaMin() const { return FteNumEscalaMin; }
    void setTeNumEscalaMin(int v);
    bool teIntJustCeros() const { return FteIntJustCeros; }
    void setTeIntJustCeros(bool v) { FteIntJustCeros = v; }
    bool teAceptaNegativos() const { return FteAceptaNegativos; }
    void setTeAceptaNegativos(bool v) { FteAceptaNegativos = v; }
    bool teNombre() const { return FteNombre; }
    void setTeNombre(bool v) { FteNombre = v; }
    bool teLeftAlignment() const { return FteLeftAlignment; }
    void setTeLeftAlignment(bool v) { FteLeftAlignment = v; }
    long double teNumValue() const { return FteNumValue; }
    void setTeNumValue(long double v);
    bool teNumComas() const { return FteNumComas; }
    void setTeNumComas(bool v) { FteNumComas = v; }
    bool tePresentaCero() const { return FtePresentaCero; }
    void setTePresentaCero(bool v) { FtePresentaCero = v; }

private:
    TvnxTipo FteTipo = teDefault;
    int FteNumLongitud = 15;
    int FteNumEscala = 2;
    int FteNumEscalaMin = 2;
    bool FteIntJustCeros = false;
    bool FteAceptaNegativos = false;
    bool FteNombre = false;
    bool FteLeftAlignment = true;
    long double FteNumValue = 0;
    bool FteNumComas = true;
    bool FtePresentaCero = true;
};

class TvnxEdit : public QLineEdit, public ClipboardRules {
    Q_OBJECT
    Q_PROPERTY(bool NoEditable READ NoEditable WRITE setNoEditable)
    Q_PROPERTY(bool PopupMenuStd MEMBER PopupMenuStd)
    Q_PROPERTY(bool PopupMenuCtx MEMBER PopupMenuCtx)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
public:
    explicit TvnxEdit(QWidget* parent = nullptr);

    QLabel* Etiqueta() const { return FEtiqueta; }
    void setEtiqueta(QLabel* etiqueta) { FEtiqueta = etiqueta; }
    bool NoEditable() const { return FNoEditable; }
    void setNoEditable(bool value);

    // The numeric settings; call Loaded() after changing them so the text follows.
    TvnxTipoEdit& TipoEdit() { return FTipoEdit; }
    const TvnxTipoEdit& TipoEdit() const { return FTipoEdit; }

    long double Value() const { return FTipoEdit.teNumValue(); }
    qint64 ValueInt() const { return static_cast<qint64>(FTipoEdit.teNumValue()); }
    void SetValue(long double numValue);
    QString SetTextFormat(long double numValue) const;
    // Takes the numeric value from the text and shows it formatted.
    void Loaded();

    void Deshacer() override;
    void Cortar() override;
    void Pegar() override;

    bool EsCtrlEdicion = false;
    bool PopupMenuStd = true;
    bool PopupMenuCtx = false;
    int HelpContext = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool EsNumerico() const { return FTipoEdit.teTipo() == teNumerico; }
    bool TodoSeleccionado() const;
    // A character typed at the caret: accepted, changed (name capital) or rejected.
    bool FiltrarCaracter(QChar& c) const;
    void LeerTexto(bool cero_si_falla);
    void MostrarValor();

    TvnxTipoEdit FTipoEdit;
    QPointer<QLabel> FEtiqueta;
    bool FNoEditable = false;
};

