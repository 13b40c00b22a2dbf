#pragma once
// The shared image collections: every small picture of the suite's windows,
// loaded by name from the image resource library in several pixel sizes.
#include <QIcon>
#include <QImage>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// The image resource library: a binary resource file beside the program (or,
// for a library kept unpacked, a folder), opened on first use.
class TvnxLibreriaRecursos {
public:
    explicit TvnxLibreriaRecursos(QString aArchivo);
    ~TvnxLibreriaRecursos();
    TvnxLibreriaRecursos(const TvnxLibreriaRecursos&) = delete;
    TvnxLibreriaRecursos& operator=(const TvnxLibreriaRecursos&) = delete;

    // The library's resource module (see TvnxManejadorImagenes); loads the
    // library the first time and raises the library error when that fails.
    QString Modulo();

    static inline const QString NombreArchivo = QStringLiteral("VnxRes.rcc");
    // The process-wide library beside the program.
    static TvnxLibreriaRecursos& VnxRes();

private:
    QString FArchivo;
    QString FRaizRegistrada;
    QString FModulo;
};

struct TvnxImageCollectionItem {
    QString Name;
    std::map<int, QImage> Imagenes; // one picture per pixel size
};

class TvnxImageCollection {
public:
    TvnxImageCollection(std::vector<int> aSizes, TvnxLibreriaRecursos& aLibreria);
    virtual ~TvnxImageCollection() = default;
    TvnxImageCollection(const TvnxImageCollection&) = delete;
    TvnxImageCollection& operator=(const TvnxImageCollection&) = delete;

    // Loads every size of one named image as a new item (see the .cpp for
    // the naming and lookup rules). Raises on a missing library or resource.
    void CargarImagen(const QString& aNombre);

    const std::vector<int>& Sizes() const { return FSizes; }
    bool EsLegacy() const { return FEsLegacy; }
    void SetEsLegacy(bool aValor) { FEsLegacy = aValor; }

    int Count() const { return static_cast<int>(FItems.size()); }
    const TvnxImageCollectionItem& Item(int aIndice) const { return FItems.at(aIndice); }
    int IndexOf(const QString& aNombre) const;

    // The item's picture at a pixel size: the exact size when loaded,
    // otherwise the nearest larger (else the largest) one resampled.
    QImage Imagen(int aIndice, int aTamano) const;
    QIcon Icono(int aIndice) const;

private:
    std::vector<int> FSizes;
    bool FEsLegacy = false;
    TvnxLibreriaRecursos& FLibreria;
    std::vector<TvnxImageCollectionItem> FItems;
};

// Main collection: the suite's catalogue (only "CheckBoxOff" 228 and
// "CheckBoxOn" 229, "Checked" 6, "Calc" 16, "QueEs" 19, "Deshacer" 29 and
// "CalcBtn" 254, the calculator edit's button, are drawn).
class TvnxImageCollection16 : public TvnxImageCollection {
public:
    static constexpr int CheckBoxOff = 228;
    static constexpr int CheckBoxOn = 229;
    explicit TvnxImageCollection16(TvnxLibreriaRecursos& aLibreria);
};

// Edit glyphs: 0 "Deshacer", 1 "Cortar", 2 "Copiar", 3 "Pegar", 4 "Borrar", 5 "Calc", 6 "QueEs".
class TvnxEdtImageCollection16 : public TvnxImageCollection {
public:
    enum Indice { Deshacer, Cortar, Copiar, Pegar, Borrar, Calc, QueEs };
    explicit TvnxEdtImageCollection16(TvnxLibreriaRecursos& aLibreria);
};

// Selection glyphs: 0 "QueEs", 1 "Abrir", 2 "Nuevo", 3 "Buscar", 4 "ActVista", 5 "Checked".
class TvnxSelImageCollection16 : public TvnxImageCollection {
public:
    enum Indice { QueEs, Abrir, Nuevo, Buscar, ActVista, Checked };
    explicit TvnxSelImageCollection16(TvnxLibreriaRecursos& aLibreria);
};

// The shared collections, created and filled on first call, freed with the application.
TvnxImageCollection16& ImageCollection16();
TvnxEdtImageCollection16& EdtImageCollection16();
TvnxSelImageCollection16& SelImageCollection16();
