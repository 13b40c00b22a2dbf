/*
 * Serves the pictures of one TvnxImageCollection by index. Count, GetBitmap and GetIcon each ask
 * FColeccion, and a null collection gives zero items, null pixmaps and empty icons. The three
 * subclasses differ only in the shared collection they bind at construction.
 */
#include "vnxImgLst.h"

#include "vnxImageCollections.h"

#include <cmath>

TvnxImgLst::TvnxImgLst(QObject* aOwner, TvnxImageCollection* aColeccion) : QObject(aOwner), FColeccion(aColeccion) {}

int TvnxImgLst::Count() const
{
    return FColeccion != nullptr ? FColeccion->Count() : 0;
}

void TvnxImgLst::SetSize(int aWidth, int aHeight)
{
    FWidth = aWidth;
    FHeight = aHeight;
}

QPixmap TvnxImgLst::GetBitmap(int aIndice, double aFactorEscala) const
{
    if (FColeccion == nullptr || aIndice < 0 || aIndice >= Count())
        return {};
    // At 16x16 and factor 1.5 this asks for a 24-pixel image and stretches the result to 24x24 if
    // its size differs.
    const int ancho = static_cast<int>(std::lround(FWidth * aFactorEscala));
    const int alto = static_cast<int>(std::lround(FHeight * aFactorEscala));
    QImage imagen = FColeccion->Imagen(aIndice, std::max(ancho, alto));
    if (imagen.width() != ancho || imagen.height() != alto)
        imagen = imagen.scaled(ancho, alto, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(imagen);
}

QIcon TvnxImgLst::GetIcon(int aIndice) const
{
    return FColeccion != nullptr ? FColeccion->Icono(aIndice) : QIcon();
}

TvnxImgLst16::TvnxImgLst16(QObject* aOwner) : TvnxImgLst(aOwner, &ImageCollection16()) {}

TvnxEdtImgLst16::TvnxEdtImgLst16(QObject* aOwner) : TvnxImgLst(aOwner, &EdtImageCollection16()) {}

TvnxSelImgLst16::TvnxSelImgLst16(QObject* aOwner) : TvnxImgLst(aOwner, &SelImageCollection16()) {}
