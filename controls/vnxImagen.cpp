/*
 * Shows one QImage in a widget and chooses the format name it is saved under. SetPicture stores
 * the picture with the format it was decoded from, resizes the control under AutoSize and
 * repaints. The stretch, proportional and center setters only repaint, because paintEvent asks
 * DestinoPicture for the target rectangle on every paint.
 */
#include "vnxImagen.h"

#include <QPainter>

TvnxImagen::TvnxImagen(QWidget* parent) : QWidget(parent)
{
    resize(105, 105);
}

void TvnxImagen::SetPicture(const QImage& picture, const QByteArray& formatoLeido)
{
    FPicture = picture;
    FFormatoLeido = formatoLeido;
    AjustarTamano();
    update();
}

void TvnxImagen::Clear()
{
    SetPicture(QImage());
}

QByteArray TvnxImagen::FormatoGuardar() const
{
    switch (FFormato) {
    case TvnxFormatoImagen::Bmp: return "bmp";
    case TvnxFormatoImagen::Png: return "png";
    case TvnxFormatoImagen::Jpeg: return "jpeg";
    // Formats without a writer here are kept losslessly as PNG.
    case TvnxFormatoImagen::Gif:
    case TvnxFormatoImagen::Tiff:
    case TvnxFormatoImagen::WMPhoto: return "png";
    case TvnxFormatoImagen::Other: break;
    }
    // With Other, the decoded format is kept only when it is one of these three; a picture decoded
    // as "gif" saves as "png".
    if (FFormatoLeido == "bmp" || FFormatoLeido == "jpeg" || FFormatoLeido == "png")
        return FFormatoLeido;
    return "png";
}

void TvnxImagen::SetInterpolacion(TvnxInterpolacion modo)
{
    FInterpolacion = modo;
    update();
}

void TvnxImagen::SetAutoSize(bool valor)
{
    FAutoSize = valor;
    AjustarTamano();
}

void TvnxImagen::SetStretch(bool valor)
{
    FStretch = valor;
    update();
}

void TvnxImagen::SetProportional(bool valor)
{
    FProportional = valor;
    update();
}

void TvnxImagen::SetCenter(bool valor)
{
    FCenter = valor;
    update();
}

void TvnxImagen::AjustarTamano()
{
    if (FAutoSize && !FPicture.isNull())
        resize(FPicture.size());
}

QRect TvnxImagen::DestinoPicture() const
{
    if (FPicture.isNull())
        return {};
    QSize tamano = FPicture.size();
    if (FStretch)
        tamano = FProportional ? tamano.scaled(size(), Qt::KeepAspectRatio) : size();
    QPoint origen(0, 0);
    if (FCenter)
        origen = QPoint((width() - tamano.width()) / 2, (height() - tamano.height()) / 2);
    return QRect(origen, tamano);
}

void TvnxImagen::paintEvent(QPaintEvent*)
{
    if (FPicture.isNull())
        return;
    QPainter p(this);
    const bool suave = FInterpolacion != TvnxInterpolacion::None && FInterpolacion != TvnxInterpolacion::NearestNeighbor;
    const QRect destino = DestinoPicture();
    // At its own size, or with None or NearestNeighbor, the painter draws directly; otherwise the
    // picture is first scaled smoothly to the rectangle's size and drawn at its corner.
    if (destino.size() == FPicture.size() || !suave) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, suave);
        p.drawImage(destino, FPicture);
    } else {
        p.drawImage(destino.topLeft(), FPicture.scaled(destino.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}
