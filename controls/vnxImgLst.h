#pragma once
// Image lists: show the items of one image collection by index, at the
// list's size times the scale of the window that uses them.
#include <QIcon>
#include <QObject>
#include <QPixmap>

class TvnxImageCollection;

class TvnxImgLst : public QObject {
    Q_OBJECT
public:
    explicit TvnxImgLst(QObject* aOwner = nullptr, TvnxImageCollection* aColeccion = nullptr);

    TvnxImageCollection* ImageCollection() const { return FColeccion; }
    void SetImageCollection(TvnxImageCollection* aColeccion) { FColeccion = aColeccion; }

    // Every collection item is an image index, in collection order.
    int Count() const;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int aWidth, int aHeight);

    // The picture of an index at the list's size scaled by aFactorEscala
    // (the window's scale factor); a null pixmap for an index out of range.
    QPixmap GetBitmap(int aIndice, double aFactorEscala = 1.0) const;
    // Every loaded size, so menus and buttons pick what fits them.
    QIcon GetIcon(int aIndice) const;

private:
    TvnxImageCollection* FColeccion;
    int FWidth = 16;
    int FHeight = 16;
};

// Bound at creation to the shared collections; creating the first one loads it.
class TvnxImgLst16 : public TvnxImgLst {
    Q_OBJECT
public:
    explicit TvnxImgLst16(QObject* aOwner = nullptr);
};

class TvnxEdtImgLst16 : public TvnxImgLst {
    Q_OBJECT
public:
    explicit TvnxEdtImgLst16(QObject* aOwner = nullptr);
};

class TvnxSelImgLst16 : public TvnxImgLst {
    Q_OBJECT
public:
    explicit TvnxSelImgLst16(QObject* aOwner = nullptr);
};
