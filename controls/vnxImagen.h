#pragma once
// The image control of the suite's windows: shows one picture, either at its
// own size or stretched to the control (optionally keeping proportions). The
// picture remembers the format it is saved in and how it is resampled.
#include <QImage>
#include <QWidget>

// Resampling when a picture is drawn at another size.
enum class TvnxInterpolacion { None, HighQualityCubic, Fant, Cubic, Linear, NearestNeighbor };

// The format a picture is saved in; Other keeps the format it was read in.
enum class TvnxFormatoImagen { Bmp, Png, Jpeg, Gif, Tiff, WMPhoto, Other };

class TvnxImagen : public QWidget {
    Q_OBJECT
public:
    explicit TvnxImagen(QWidget* parent = nullptr);

    const QImage& Picture() const { return FPicture; }
    bool TienePicture() const { return !FPicture.isNull(); }
    // formatoLeido: the format the picture was decoded from ("png", "jpeg", ...).
    void SetPicture(const QImage& picture, const QByteArray& formatoLeido = {});
    void Clear();

    // Format name for saving: the chosen format, else the one it was read in, else PNG.
    QByteArray FormatoGuardar() const;
    TvnxFormatoImagen Formato() const { return FFormato; }
    void SetFormato(TvnxFormatoImagen formato) { FFormato = formato; }
    TvnxInterpolacion Interpolacion() const { return FInterpolacion; }
    void SetInterpolacion(TvnxInterpolacion modo);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool valor);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool valor);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool valor);
    bool Center() const { return FCenter; }
    void SetCenter(bool valor);

    // The rectangle the picture occupies inside the control.
    QRect DestinoPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void AjustarTamano();

    QImage FPicture;
    QByteArray FFormatoLeido;
    TvnxFormatoImagen FFormato = TvnxFormatoImagen::Other;
    TvnxInterpolacion FInterpolacion = TvnxInterpolacion::Linear;
    bool FAutoSize = false;
    bool FStretch = false;
    bool FProportional = false;
    bool FCenter = false;
};
