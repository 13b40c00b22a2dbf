#pragma once
// The technical-detail windows behind a message dialog's "&Detalles" button:
// a grid of records (for example the rejected items of a process) or a
// read-only text. Both save their content to a text file in the system's ANSI
// code page and remember the file name in the user's settings.
#include "vnxDataSource.h"

#include <QDialog>
#include <QFile>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class TvnxButton;
class TvnxDBGrid;

// What the next "&Detalles" shows; filled by whoever shows the message.
struct TDatosDetalles {
    QString Caption;                 // empty keeps the window's own caption
    QPointer<TvnxDataSource> DataSet; // records for the grid window; none: the text window
    QString Columnas;                // "field;display width;title" triples separated by ";"
    int Width = 0;                   // grid size (grid window) or unscaled client size (text window)
    int Height = 0;
    int HelpContext = 0;             // of the grid
    QString Texto;                   // footer of the grid window, or the whole text
    bool WordWrap = false;           // text window
    bool MostrarGuardar = false;     // text window: "&Guardar..." shown
    bool AmbasBarras = false;        // text window: both scroll bars, not just the vertical one

    bool Vacio() const { return DataSet.isNull() && Texto.isEmpty(); }
};

// The process-wide details record.
TDatosDetalles& DatosDetalles();

// Where the last saved details file is remembered (current user).
QString ClaveDetalles();

// Saving and the file of both detail windows.
class TvnxDetallesBase : public QDialog {
    Q_OBJECT
public:
    explicit TvnxDetallesBase(QWidget* aOwner);
    ~TvnxDetallesBase() override;

    void SaveFileNameTipo(const QString& lFileName);
    bool LoadFileName(QString& FileName);
    // The name without its folder (after the last "\" or "/").
    static QString StripOffPath(const QString& Value);
    // Creates (replaces) the file for writing; "Error al tratar de crear: " + name on failure.
    void CreaArch(const QString& FileName);
    // Opens an existing file for reading; "No es posible encontrar el archivo." on failure.
    virtual void Open(const QString& FileName);
    // One line in the system's ANSI code page, ended by CR LF.
    void WriteLine(const QString& s);
    void Close(bool Eliminar);

    // The whole "&Guardar..." conversation; true when the content was saved.
    bool Guardar();

    bool FVengoDeGuardar = false;

    // The save dialog: title, filter and starting folder.
    static const QString TituloGuardar;
    static const QString FiltroGuardar;
    static const QString CarpetaInicial;

protected:
    void showEvent(QShowEvent* aEvento) override;
    // Writes the window's content into the open file.
    virtual void EscribirContenido() = 0;
    // Asks for a file name starting from a proposal; empty when cancelled.
    QString PedirArchivo(const QString& aCarpeta, const QString& aNombre);
    void EscribirTexto(const QString& aTexto);

    bool FAbierto = false;
    QFile FArchivo;
    QString FFileName;
    bool FEscalada = false;
};

// The grid window.
class TDetallesForm : public TvnxDetallesBase {
    Q_OBJECT
public:
    explicit TDetallesForm(QWidget* aOwner);

    TvnxDBGrid* grdDetalles;
    QLabel* lblPie;
    TvnxButton* btnAceptar;
    TvnxButton* btnGuardar;
    int FFactorEscalaParent = 100;

    // Takes caption, sizes, columns and footer from the record.
    void Preparar(const TDatosDetalles& aDatos);

protected:
    void EscribirContenido() override;
};

// The text window.
class TDetallesMemoForm : public TvnxDetallesBase {
    Q_OBJECT
public:
    explicit TDetallesMemoForm(QWidget* aOwner);

    QPlainTextEdit* mmTexto;
    TvnxButton* btnAceptar;
    TvnxButton* btnGuardar;
    int FClientWidth = 0;
    int FClientHeight = 0;

    void Preparar(const TDatosDetalles& aDatos);

protected:
    void showEvent(QShowEvent* aEvento) override;
    void resizeEvent(QResizeEvent* aEvento) override;
    void EscribirContenido() override;

private:
    void Anclar();
    // Distances of the buttons' left edges from the right edge, unscaled.
    int FMargenAceptar = 0;
    int FMargenGuardar = 0;
};

// Build the window from DatosDetalles, owned by aOwner (the message dialog), and show it modally.
void MostrarDetallesGrid(QWidget* aOwner);
void MostrarDetallesTexto(QWidget* aOwner);
