/*
 * Tests the static helpers of TvnxManejadorImagenes, which move pictures into and out of a
 * TvnxImagen from files, streams, other controls, program resources, the open dialog, blob fields
 * and parameters. Each test writes its source pictures into the fixture's temporary folder and
 * loads them into the fixture's one control. It then checks the control's picture, Stretch and
 * Interpolacion. Failed loads come in two kinds: a name with the wrong extension leaves the
 * control as it was, while an unreadable or empty source empties it. The tests tell these apart by
 * giving the control a 3x3 picture before each call.
 */
#include "vnxTestApp.h"

#include "DAParam.h"
#include "MemTable.h"
#include "vnxDialogos.h"
#include "vnxImageManager.h"
#include "vnxImagen.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// FDir is a temporary folder that is deleted with the fixture, so every file written by Archivo
// goes away after each test.
class ManejadorImagenes : public ::testing::Test {
protected:
    // Writes a square picture of side aTamano, filled with one colour, under FDir in the format
    // given, and returns its path. It uses EXPECT_TRUE because gtest allows ASSERT only in void
    // functions, so a failed save is recorded but the path is still returned.
    QString Archivo(const QString& aNombre, int aTamano, const char* aFormato = "PNG", QColor aColor = Qt::red)
    {
        // The fill is a single solid colour, so a later pixelColor check at any point gives the
        // same colour.
        QImage imagen(aTamano, aTamano, QImage::Format_RGB32);
        imagen.fill(aColor);
        const QString ruta = FDir.filePath(aNombre);
        EXPECT_TRUE(imagen.save(ruta, aFormato));
        return ruta;
    }
    QTemporaryDir FDir;
    TvnxImagen FImagen;
};

} // namespace

TEST_F(ManejadorImagenes, SmallPicturesKeepTheirSizeLargeOnesAreFitted)
{
    // The control is 32x32, and each case compares the picture with that. 10 stays unstretched, 32
    // (equal) stays unstretched and 64 is stretched. With Forzar set, even the 10x10 picture is
    // stretched. In every case the picture keeps its own size.
    FImagen.resize(32, 32);
    struct Caso {
        int Tamano;
        bool Forzar, Stretch;
    };
    const Caso casos[] = {{10, false, false}, {32, false, false}, {64, false, true}, {10, true, true}};
    for (const Caso& c : casos) {
        // The two 10-pixel cases both write p10.png; the second overwrites it with the same
        // content.
        QFile archivo(Archivo(QStringLiteral("p%1.png").arg(c.Tamano), c.Tamano));
        ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&FImagen, &archivo, TvnxFormatoImagen::Other,
                                                    TvnxInterpolacion::Linear, c.Forzar));
        EXPECT_EQ(FImagen.Picture().size(), QSize(c.Tamano, c.Tamano));
        // Streaming Tamano and Forzar shows which case failed.
        EXPECT_EQ(FImagen.Stretch(), c.Stretch) << c.Tamano << " " << c.Forzar;
        EXPECT_EQ(FImagen.Interpolacion(), TvnxInterpolacion::Linear);
    }
}

TEST_F(ManejadorImagenes, FilesAreAcceptedByExtensionWhateverTheCase)
{
    struct Caso {
        QString Nombre;
        const char* Formato;
        bool Acepta;
    };
    // Only the extension decides acceptance, and case is ignored (.Png, .JPG). picture.gif holds
    // real PNG data yet is refused, and a name without an extension is refused too.
    const Caso casos[] = {
        {"picture.Png", "PNG", true}, {"foto.JPG", "JPEG", true}, {"foto.jpeg", "JPEG", true},
        {"mapa.bmp", "BMP", true},    {"icono.ico", "ICO", true}, {"picture.gif", "PNG", false},
        {"sin_extension", "PNG", false},
    };
    for (const Caso& c : casos) {
        const QString ruta = Archivo(c.Nombre, 16, c.Formato);
        // The 3x3 marker picture shows whether a refused call left the control untouched.
        FImagen.SetPicture(QImage(3, 3, QImage::Format_RGB32));
        EXPECT_EQ(TvnxManejadorImagenes::GetImage(&FImagen, ruta, TvnxFormatoImagen::Other, TvnxInterpolacion::Fant),
                  c.Acepta)
            << c.Nombre.toStdString();
        // A refused name leaves the control as it was.
        EXPECT_EQ(FImagen.Picture().size(), c.Acepta ? QSize(16, 16) : QSize(3, 3));
    }

    // A picture name whose content is no picture: false, control emptied.
    QFile falso(FDir.filePath("falso.png"));
    // This name passes the extension check, so the failure comes from decoding the text content,
    // and that path clears the control.
    ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
    falso.write("texto");
    falso.close();
    EXPECT_FALSE(TvnxManejadorImagenes::GetImage(&FImagen, falso.fileName(), TvnxFormatoImagen::Other,
                                                 TvnxInterpolacion::Linear));
    EXPECT_FALSE(FImagen.TienePicture());
    // A file that does not exist also gives false; the control's state is not checked here.
    EXPECT_FALSE(TvnxManejadorImagenes::GetImage(&FImagen, FDir.filePath("no_existe.png"), TvnxFormatoImagen::Other,
                                                 TvnxInterpolacion::Linear));
}

TEST_F(ManejadorImagenes, StreamsControlsAndFiles)
{
    // A QBuffer that was never written is an empty source. Loading from it fails and clears the
    // marker picture.
    QBuffer vacio;
    FImagen.SetPicture(QImage(3, 3, QImage::Format_RGB32));
    EXPECT_FALSE(TvnxManejadorImagenes::GetImage(&FImagen, &vacio, TvnxFormatoImagen::Other, TvnxInterpolacion::Linear));
    EXPECT_FALSE(FImagen.TienePicture());
    // With the control now empty, GetStream has nothing to encode and returns false.
    EXPECT_FALSE(TvnxManejadorImagenes::GetStream(&vacio, &FImagen)); // nothing to write

    ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&FImagen, Archivo("verde.png", 20, "PNG", Qt::green),
                                                TvnxFormatoImagen::Other, TvnxInterpolacion::Linear));
    QBuffer stream;
    ASSERT_TRUE(TvnxManejadorImagenes::GetStream(&stream, &FImagen));
    // The stream starts with the PNG signature, because the control keeps the format the picture
    // was read in.
    EXPECT_TRUE(stream.data().startsWith("\x89PNG")); // kept in the format it was read in

    TvnxImagen copia;
    // Reading the stream into copia with TvnxFormatoImagen::Bmp still yields the green pixels.
    // SaveToFile then writes a BMP header ("BM"), so the format argument decides how the file is
    // saved.
    ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&copia, &stream, TvnxFormatoImagen::Bmp, TvnxInterpolacion::Linear));
    EXPECT_EQ(copia.Picture().pixelColor(5, 5), QColor(Qt::green));
    const QString bmp = FDir.filePath("copia.bmp");
    ASSERT_TRUE(TvnxManejadorImagenes::SaveToFile(&copia, bmp));
    QFile guardado(bmp);
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_TRUE(guardado.read(2) == "BM"); // the chosen format

    // Between controls: the picture is copied; without a source the destination is emptied.
    TvnxImagen destino;
    // In this control-to-control overload the first argument is the source and the second is the
    // destination, the reverse of the reading overloads.
    ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&FImagen, &destino, TvnxFormatoImagen::Other, TvnxInterpolacion::Linear));
    EXPECT_EQ(destino.Picture(), FImagen.Picture());
    TvnxImagen sinPicture;
    // A source with no picture returns false and clears the destination rather than leaving it as
    // it was.
    EXPECT_FALSE(TvnxManejadorImagenes::GetImage(&sinPicture, &destino, TvnxFormatoImagen::Other, TvnxInterpolacion::Linear));
    EXPECT_FALSE(destino.TienePicture());

    // From a stream to a file through a temporary control.
    const QString desdeStream = FDir.filePath("desde_stream.png");
    // SaveToFile from a stream goes through a temporary control. Size 20x20 shows the green
    // picture's bytes were saved.
    ASSERT_TRUE(TvnxManejadorImagenes::SaveToFile(&stream, desdeStream));
    EXPECT_EQ(QImage(desdeStream).size(), QSize(20, 20));
}

// Each named resource is a 128x128 picture. The control is 32x32, so it is stretched even though
// Forzar is false.
TEST_F(ManejadorImagenes, ResourcesOfTheProgram)
{
    FImagen.resize(32, 32);
    for (const char* nombre : {"MSG_ERROR", "MSG_WARNING", "MSG_INFO"}) {
        ASSERT_TRUE(TvnxManejadorImagenes::LoadFromResource(&FImagen, TvnxManejadorImagenes::ModuloPrograma(), nombre,
                                                            TvnxManejadorImagenes::RT_RCDATA, TvnxFormatoImagen::Other,
                                                            TvnxInterpolacion::HighQualityCubic, false))
            << nombre;
        EXPECT_EQ(FImagen.Picture().size(), QSize(128, 128));
        EXPECT_TRUE(FImagen.Stretch()); // larger than the control
    }
    TvnxImagen vacia;
    // An unknown resource name returns false and the control stays without a picture.
    EXPECT_FALSE(TvnxManejadorImagenes::LoadFromResource(&vacia, TvnxManejadorImagenes::ModuloPrograma(), "MSG_NADA",
                                                         TvnxManejadorImagenes::RT_RCDATA, TvnxFormatoImagen::Other,
                                                         TvnxInterpolacion::HighQualityCubic, false));
    EXPECT_FALSE(vacia.TienePicture());
}

TEST_F(ManejadorImagenes, TheOpenDialogAsksAgainAfterAWrongFormat)
{
    // The list has 8 entries: "all files" first, then "all images", then one filter per format
    // with PNG at index 7. Only those three are checked.
    const QStringList filtros = TvnxManejadorImagenes::FiltrosDialogo();
    ASSERT_EQ(filtros.size(), 8);
    EXPECT_EQ(filtros[0], "Todos los archivos (*.*)");
    EXPECT_EQ(filtros[1], "Todas las imágenes (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png)");
    EXPECT_EQ(filtros[7], "Formato PNG (*.png)");

    QFile falso(FDir.filePath("falso.png"));
    ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
    falso.write("texto");
    falso.close();
    const QString bueno = Archivo("bueno.png", 12);

    QWidget owner;
    QString mensaje, titulo, filtro;
    int dialogos = 0;
    // Each handler arms the next modal before triggering it. The first dialog's handler arms the
    // message-box handler, then picks the fake PNG and accepts. The message box's handler arms the
    // second dialog, then clicks OK. The second dialog picks the good file.
    vnxtest::AlMostrarModal<QFileDialog>([&](QFileDialog* d) {
        ++dialogos;
        titulo = d->windowTitle();
        filtro = d->selectedNameFilter();
        vnxtest::AlMostrarModal<TMessageForm>([&](TMessageForm* m) {
            mensaje = m->findChild<QLabel*>("Message")->text();
            vnxtest::AlMostrarModal<QFileDialog>([&](QFileDialog* otra) {
                ++dialogos;
                vnxtest::ElegirArchivo(otra, bueno);
                static_cast<QDialog*>(otra)->accept(); // as the "Open" button does
            });
            m->findChild<QPushButton*>("OK")->click();
        });
        vnxtest::ElegirArchivo(d, falso.fileName());
        static_cast<QDialog*>(d)->accept();
    });
    // The call returns true only after the second dialog supplies a readable picture; the 12x12
    // size proves it is bueno.png.
    EXPECT_TRUE(TvnxManejadorImagenes::OpenImageDialog(&owner, "Seleccione la imagen", &FImagen));
    EXPECT_EQ(dialogos, 2);
    EXPECT_EQ(titulo, "Seleccione la imagen");
    // The dialog opens with the "all images" filter selected.
    EXPECT_EQ(filtro, filtros[1]);
    EXPECT_EQ(mensaje, "El formato de la imagen es incorrecto.");
    EXPECT_EQ(FImagen.Picture().size(), QSize(12, 12));

    // Cancelled: false, and the stream variant writes nothing.
    QBuffer stream;
    // Rejecting the dialog cancels it: the stream overload returns false and leaves the buffer
    // empty.
    vnxtest::AlMostrarModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(TvnxManejadorImagenes::OpenImageDialog(&owner, "Otra", &stream));
    EXPECT_TRUE(stream.data().isEmpty());
}

TEST_F(ManejadorImagenes, PicturesGoInAndOutOfBlobFieldsAndParameters)
{
    ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&FImagen, Archivo("azul.png", 24, "PNG", Qt::blue),
                                                TvnxFormatoImagen::Other, TvnxInterpolacion::Linear));
    TvnxMemTable tabla;
    tabla.AddFieldDef("FOTO", ftBlob);
    tabla.Open();
    tabla.Append();
    TvnxMemField& foto = *tabla.FieldByName("FOTO");
    // SetField succeeds because the table is in Append state; the field then holds the PNG bytes.
    ASSERT_TRUE(TvnxManejadorImagenes::SetField(foto, &FImagen));
    tabla.Post();
    EXPECT_TRUE(foto.AsBytes().startsWith("\x89PNG"));

    TvnxImagen leida;
    ASSERT_TRUE(TvnxManejadorImagenes::GetImage(&leida, foto, TvnxFormatoImagen::Other, TvnxInterpolacion::Linear));
    EXPECT_EQ(leida.Picture().pixelColor(3, 3), QColor(Qt::blue));
    QBuffer stream;
    EXPECT_TRUE(TvnxManejadorImagenes::GetStream(&stream, foto));
    // GetStream from a field copies the blob bytes unchanged.
    EXPECT_EQ(stream.data(), foto.AsBytes());

    // Outside edit state the table refuses the value: false, nothing thrown.
    EXPECT_FALSE(TvnxManejadorImagenes::SetField(foto, &FImagen));

    // An empty stream stores null; a null blob gives no picture.
    tabla.Edit();
    QBuffer vacio;
    EXPECT_TRUE(TvnxManejadorImagenes::SetField(foto, &vacio));
    tabla.Post();
    EXPECT_TRUE(foto.IsNull());
    // A null blob gives false both for a picture and for a stream.
    EXPECT_FALSE(TvnxManejadorImagenes::GetImage(&leida, foto, TvnxFormatoImagen::Other, TvnxInterpolacion::Linear));
    QBuffer nada;
    EXPECT_FALSE(TvnxManejadorImagenes::GetStream(&nada, foto));

    // Parameters need no edit state. As with fields, an empty stream gives true and stores null.
    TvnxDAParam param("FOTO");
    ASSERT_TRUE(TvnxManejadorImagenes::SetParam(param, &FImagen));
    EXPECT_TRUE(param.AsBytes().startsWith("\x89PNG"));
    EXPECT_TRUE(TvnxManejadorImagenes::SetParam(param, &vacio));
    EXPECT_TRUE(param.IsNull());
    TvnxImagen sinPicture;
    // A control without a picture is refused (false), unlike the empty stream above.
    EXPECT_FALSE(TvnxManejadorImagenes::SetParam(param, &sinPicture));
}
