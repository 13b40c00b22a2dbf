/*
 * Tests for the image collections: the shared collections loaded from the resource library beside
 * the program, the image lists bound to them, and collections built over a temporary library.
 * LibreriaPrueba writes square one-colour PNG files, or non-image bytes, under PNG/ in a temporary
 * folder, named VNX_<name>_<size> with an L after the name for legacy pictures.
 * TvnxLibreriaRecursos reads that folder and TvnxImageCollection loads one picture per configured
 * size for each name. MensajeDe turns a thrown qm::Exception into its message so load failures can
 * be compared as text.
 */
#include "vnxTestApp.h"

#include "Exception.h"
#include "vnxImageCollections.h"
#include "vnxImgLst.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace {

// An unpacked resource library in a temporary folder: PNG/<name>, one colour per picture.
class LibreriaPrueba {
public:
    // Resources live in a PNG subfolder; the temporary folder and its files are deleted with the
    // object.
    LibreriaPrueba() { QDir(FDir.path()).mkpath(QStringLiteral("PNG")); }
    void Agregar(const QString& aRecurso, int aTamano, QColor aColor)
    {
        QImage imagen(aTamano, aTamano, QImage::Format_ARGB32);
        imagen.fill(aColor);
        // Each size gets its own file filled with one colour, so pixel checks can tell which file
        // was loaded.
        ASSERT_TRUE(imagen.save(FDir.filePath(QStringLiteral("PNG/") + aRecurso), "PNG"));
    }
    void AgregarBasura(const QString& aRecurso)
    {
        QFile f(FDir.filePath(QStringLiteral("PNG/") + aRecurso));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written under a resource name so loading it reaches the decoder and fails there rather
        // than as a missing file.
        f.write("no es una imagen");
    }
    QString Ruta() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

// Only qm::Exception is caught; any other exception escapes and fails the test, and no exception
// yields "(no error)".
std::string MensajeDe(const std::function<void()>& aAccion)
{
    try {
        aAccion();
    } catch (const qm::Exception& e) {
        return e.message();
    }
    return "(no error)";
}

} // namespace

TEST(ImageCollections, SharedCollectionsLoadFromTheLibraryBesideTheProgram)
{
    TvnxImageCollection16& principal = ImageCollection16();
    // Every call returns the same shared collection.
    EXPECT_EQ(&principal, &ImageCollection16());
    // Every loaded image carries one picture for each of these sizes.
    EXPECT_EQ(principal.Sizes(), (std::vector<int>{16, 20, 24, 28}));
    ASSERT_EQ(principal.Count(), 255);
    EXPECT_EQ(principal.Item(228).Name, "CheckBoxOff");
    EXPECT_EQ(principal.Item(229).Name, "CheckBoxOn");
    EXPECT_EQ(principal.Item(6).Name, "Checked");
    EXPECT_EQ(principal.Item(16).Name, "Calc");
    EXPECT_EQ(principal.Item(19).Name, "QueEs");
    EXPECT_EQ(principal.Item(29).Name, "Deshacer");
    EXPECT_EQ(principal.Item(254).Name, "CalcBtn");
    for (int s : principal.Sizes())
        EXPECT_EQ(principal.Item(229).Imagenes.at(s).size(), QSize(s, s));
    // The two check boxes differ: the ticked one is not the empty one.
    EXPECT_NE(principal.Imagen(228, 16), principal.Imagen(229, 16));

    const QStringList edicion{"Deshacer", "Cortar", "Copiar", "Pegar", "Borrar", "Calc", "QueEs"};
    const QStringList seleccion{"QueEs", "Abrir", "Nuevo", "Buscar", "ActVista", "Checked"};
    ASSERT_EQ(EdtImageCollection16().Count(), edicion.size());
    ASSERT_EQ(SelImageCollection16().Count(), seleccion.size());
    for (int i = 0; i < edicion.size(); ++i)
        EXPECT_EQ(EdtImageCollection16().Item(i).Name, edicion[i]);
    for (int i = 0; i < seleccion.size(); ++i)
        EXPECT_EQ(SelImageCollection16().Item(i).Name, seleccion[i]);
    // The edit collection also loads a 32-pixel picture, unlike the main one.
    EXPECT_EQ(EdtImageCollection16().Sizes(), (std::vector<int>{16, 20, 24, 28, 32}));
    EXPECT_EQ(EdtImageCollection16().Item(TvnxEdtImageCollection16::Pegar).Imagenes.at(32).size(), QSize(32, 32));
}

TEST(ImageCollections, ImageListsAreBoundAndScaleToTheWindow)
{
    QObject owner;
    // The list is owned by owner and deleted with it.
    auto* lista = new TvnxImgLst16(&owner);
    EXPECT_EQ(lista->ImageCollection(), &ImageCollection16());
    EXPECT_EQ(lista->Count(), 255);
    EXPECT_EQ(lista->GetBitmap(TvnxImageCollection16::CheckBoxOn).size(), QSize(16, 16));
    // At 125 % the list draws 20-pixel pictures, from the 20-pixel resource.
    const auto argb = [](const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    EXPECT_EQ(argb(lista->GetBitmap(TvnxImageCollection16::CheckBoxOn, 1.25).toImage()),
              argb(ImageCollection16().Item(229).Imagenes.at(20)));
    // Between loaded sizes the next larger picture is scaled down.
    EXPECT_EQ(lista->GetBitmap(229, 1.75).size(), QSize(28, 28));
    EXPECT_EQ(lista->GetBitmap(229, 2.0).size(), QSize(32, 32));
    // Index 255 is one past the last item and gives a null bitmap.
    EXPECT_TRUE(lista->GetBitmap(255).isNull());
    EXPECT_FALSE(lista->GetIcon(228).isNull());

    TvnxEdtImgLst16 edicion(&owner);
    TvnxSelImgLst16 seleccion(&owner);
    EXPECT_EQ(edicion.Count(), 7);
    EXPECT_EQ(seleccion.Count(), 6);
}

TEST(ImageCollections, ASecondImageOfTheSameNameGetsTheFirstFreeNumber)
{
    LibreriaPrueba archivos;
    for (int s : {16, 20})
        archivos.Agregar(QStringLiteral("VNX_Foo_%1").arg(s), s, Qt::red);
    TvnxLibreriaRecursos libreria(archivos.Ruta());
    // The collection loads each name at sizes 16 and 20 from the temporary library.
    TvnxImageCollection coleccion({16, 20}, libreria);

    struct Caso {
        QString Carga;
        QString Item;
    };
    // Loading "Foo" three times gives "Foo", "1Foo" and "2Foo": a repeated name gets the first
    // free number as a prefix.
    const Caso casos[] = {{"Foo", "Foo"}, {"Foo", "1Foo"}, {"Foo", "2Foo"}};
    for (const Caso& caso : casos) {
        coleccion.CargarImagen(caso.Carga);
        EXPECT_EQ(coleccion.Item(coleccion.Count() - 1).Name, caso.Item);
    }
    EXPECT_EQ(coleccion.Count(), 3);
    EXPECT_EQ(coleccion.IndexOf("1Foo"), 1);
    // Even the renamed duplicate holds a picture for both sizes.
    EXPECT_EQ(coleccion.Item(2).Imagenes.size(), 2u);
}

TEST(ImageCollections, LegacyPicturesStandInForMissingOnesAndArePreferredWhenAsked)
{
    LibreriaPrueba archivos;
    archivos.Agregar("VNX_Bar_16", 16, Qt::red);
    // At 20 only a green legacy file exists, so the normal collection uses it; red marks normal
    // pictures.
    archivos.Agregar("VNX_BarL_20", 20, Qt::green); // only the legacy picture at 20
    archivos.Agregar("VNX_Bar_24", 24, Qt::red);
    archivos.Agregar("VNX_BarL_24", 24, Qt::green);
    TvnxLibreriaRecursos libreria(archivos.Ruta());

    TvnxImageCollection normal({16, 20, 24}, libreria);
    normal.CargarImagen("Bar");
    EXPECT_EQ(normal.Item(0).Imagenes.at(16).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(normal.Item(0).Imagenes.at(20).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(normal.Item(0).Imagenes.at(24).pixelColor(0, 0), QColor(Qt::red));

    TvnxImageCollection legacy({16, 20, 24}, libreria);
    // Must be set before CargarImagen; it makes the legacy picture win at 24, where both exist.
    legacy.SetEsLegacy(true);
    legacy.CargarImagen("Bar");
    EXPECT_EQ(legacy.Item(0).Imagenes.at(16).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(legacy.Item(0).Imagenes.at(24).pixelColor(0, 0), QColor(Qt::green));
}

TEST(ImageCollections, LoadFailuresRaiseTheLibraryMessages)
{
    LibreriaPrueba archivos;
    archivos.Agregar("VNX_Medio_16", 16, Qt::blue);
    archivos.AgregarBasura("VNX_Roto_16");
    TvnxLibreriaRecursos libreria(archivos.Ruta());
    TvnxImageCollection coleccion({16, 20}, libreria);

    // A name with no file at any size reports that the resource was not found.
    EXPECT_EQ(MensajeDe([&] { coleccion.CargarImagen("Nada"); }), "EL recurso Nada no ha encontrado.");
    // A picture missing in one size fails the whole image.
    EXPECT_EQ(MensajeDe([&] { coleccion.CargarImagen("Medio"); }), "EL recurso Medio no ha encontrado.");
    TvnxImageCollection soloDieciseis({16}, libreria);
    // The decoder's failure text is appended after a fixed prefix, so only the prefix is checked,
    // with rfind at position 0 acting as starts-with.
    EXPECT_EQ(MensajeDe([&] { soloDieciseis.CargarImagen("Roto"); }).rfind("Se ha presentado un problema al cargar un recurso. ", 0),
              0u);
    // None of the failed loads added an item.
    EXPECT_EQ(coleccion.Count(), 0);

    // A library path that does not exist makes every load fail with the library error instead of a
    // per-resource one.
    TvnxLibreriaRecursos ausente(archivos.Ruta() + "/falta/VnxRes.rcc");
    TvnxImageCollection sinLibreria({16}, ausente);
    EXPECT_EQ(MensajeDe([&] { sinLibreria.CargarImagen("Medio"); }), "Error al cargar la librería VnxRes.dll");
}
