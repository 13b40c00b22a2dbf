/*
 * Moves pictures between a TvnxImagen and files, streams, database values, resources and a
 * file-open dialog. Every load goes through one decoder that also reports the detected format.
 * Ajustar then sets the interpolation, the format and whether the picture is stretched to the
 * control. Every save goes through one writer that uses the image's save format. Database values
 * are bridged through a memory buffer: a picture is encoded into it and the value loads from it,
 * or the value saves into it and the picture is decoded from it. Failures come back as false, and
 * exceptions raised by values are caught.
 */
#include "vnxImageManager.h"

#include "DAParam.h"
#include "DAValue.h"
#include "vnxDialogos.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

// The program's own pictures are compiled into this library; naming the
// resource here keeps the linker from dropping it.
static void IniciarRecursosPrograma()
{
    // Q_INIT_RESOURCE runs once, the first time the program's module is asked for.
    static const bool iniciados = [] {
        Q_INIT_RESOURCE(VnxMsg);
        return true;
    }();
    (void)iniciados;
}

namespace {

bool Decodificar(QIODevice* aOrigen, QImage& aImagen, QByteArray& aFormatoLeido)
{
    QImageReader lector(aOrigen);
    // Auto-transform applies the picture's own orientation tag, such as a photo's rotation, while
    // reading.
    lector.setAutoTransform(true);
    // The format is detected from the device's contents before the read.
    aFormatoLeido = lector.format();
    return lector.read(&aImagen);
}

bool Decodificar(const QString& aArchivo, QImage& aImagen, QByteArray& aFormatoLeido)
{
    QFile archivo(aArchivo);
    if (!archivo.open(QIODevice::ReadOnly))
        return false;
    return Decodificar(&archivo, aImagen, aFormatoLeido);
}

bool EscribirImagen(const TvnxImagen* aImagen, QIODevice* aDestino)
{
    QImageWriter escritor(aDestino, aImagen->FormatoGuardar());
    return escritor.write(aImagen->Picture());
}

} // namespace

QString TvnxManejadorImagenes::ModuloPrograma()
{
    IniciarRecursosPrograma();
    return QStringLiteral(":/vnx");
}

QStringList TvnxManejadorImagenes::FiltrosDialogo()
{
    const QStringList partes = FiltroImagenes.split('|');
    QStringList filtros;
    // The filter string alternates descriptions and patterns separated by |, and each pair becomes
    // one dialog filter: "Imágenes|*.png;*.jpg" gives "Imágenes (*.png *.jpg)". A trailing part
    // with no partner is dropped.
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2)
        filtros << QStringLiteral("%1 (%2)").arg(partes[i], QString(partes[i + 1]).replace(';', ' '));
    return filtros;
}

void TvnxManejadorImagenes::Ajustar(TvnxImagen* aImagen, TvnxFormatoImagen aFormato,
                                     TvnxInterpolacion aInterpolacion, bool aForzarAjuste)
{
    aImagen->SetInterpolacion(aInterpolacion);
    // Other leaves the image's format as it is.
    if (aFormato != TvnxFormatoImagen::Other)
        aImagen->SetFormato(aFormato);
    // Small pictures keep their own size; larger ones are fitted into the control.
    const QSize tamano = aImagen->Picture().size();
    // A 200×100 picture in a 150×150 control is stretched, while a 100×100 one is stretched only
    // when forced.
    aImagen->SetStretch(aForzarAjuste || tamano.width() > aImagen->width() || tamano.height() > aImagen->height());
}

bool TvnxManejadorImagenes::GetImage(TvnxImagen* aImagen, QIODevice* aStream, TvnxFormatoImagen aFormato,
                                     TvnxInterpolacion aInterpolacion, bool aForzarAjuste)
{
    if (aImagen == nullptr || aStream == nullptr)
        return false;
    // The image is emptied first, so any failure below leaves it with no picture.
    if (aImagen->TienePicture())
        aImagen->Clear();
    if (!aStream->isOpen() && !aStream->open(QIODevice::ReadOnly))
        return false;
    // Rewinding lets a stream that was just written, as in the buffer bridges here, be read from
    // its start. An empty stream fails.
    if (!aStream->seek(0) || aStream->size() == 0)
        return false;
    QImage imagen;
    QByteArray formato;
    if (!Decodificar(aStream, imagen, formato))
        return false;
    aImagen->SetPicture(imagen, formato);
    Ajustar(aImagen, aFormato, aInterpolacion, aForzarAjuste);
    return true;
}

bool TvnxManejadorImagenes::GetImage(TvnxImagen* aImagen, const QString& aArchivo, TvnxFormatoImagen aFormato,
                                     TvnxInterpolacion aInterpolacion)
{
    static const QStringList extensiones{"JPEG", "JPG", "BMP", "ICO", "EMF", "WMF", "PNG"};
    // The extension is checked against a fixed list, ignoring case, before anything is read, and
    // other files are refused unopened.
    if (aImagen == nullptr || !extensiones.contains(QFileInfo(aArchivo).suffix().toUpper()))
        return false;
    aImagen->Clear();
    // Metafiles have no decoder on every platform; where there is none the
    // file is refused like any picture that does not decode.
    QImage imagen;
    QByteArray formato;
    if (!Decodificar(aArchivo, imagen, formato))
        return false;
    aImagen->SetPicture(imagen, formato);
    Ajustar(aImagen, aFormato, aInterpolacion, false);
    return true;
}

bool TvnxManejadorImagenes::GetImage(TvnxImagen* aOrigen, TvnxImagen* aDestino, TvnxFormatoImagen aFormato,
                                     TvnxInterpolacion aInterpolacion)
{
    if (aDestino == nullptr)
        return false;
    // A missing source empties the destination too, so the destination never keeps a stale
    // picture.
    if (aOrigen == nullptr || !aOrigen->TienePicture()) {
        if (aDestino->TienePicture())
            aDestino->Clear();
        return false;
    }
    aDestino->SetPicture(aOrigen->Picture(), aOrigen->FormatoGuardar());
    Ajustar(aDestino, aFormato, aInterpolacion, false);
    return true;
}

bool TvnxManejadorImagenes::GetImage(TvnxImagen* aImagen, const QImage& aGrafico, TvnxFormatoImagen aFormato,
                                     TvnxInterpolacion aInterpolacion)
{
    if (aImagen == nullptr)
        return false;
    aImagen->Clear();
    if (aGrafico.isNull())
        return false;
    aImagen->SetPicture(aGrafico);
    Ajustar(aImagen, aFormato, aInterpolacion, false);
    return true;
}

bool TvnxManejadorImagenes::GetStream(QIODevice* aStream, TvnxImagen* aImagen)
{
    if (aStream == nullptr || aImagen == nullptr || !aImagen->TienePicture())
        return false;
    if (!aStream->isOpen() && !aStream->open(QIODevice::ReadWrite))
        return false;
    if (!aStream->seek(0))
        return false;
    // A QBuffer is emptied so that a shorter picture leaves none of its old bytes behind. Other
    // devices are only rewound.
    if (auto* buffer = qobject_cast<QBuffer*>(aStream))
        buffer->buffer().clear();
    // Success also needs the device to hold some bytes after writing.
    return EscribirImagen(aImagen, aStream) && aStream->size() > 0;
}

bool TvnxManejadorImagenes::GetStream(QIODevice* aStream, const TvnxDAValue& aCampo)
{
    if (aStream == nullptr)
        return false;
    // Exceptions from opening the stream or saving the value come back as false.
    try {
        if (!aStream->isOpen() && !aStream->open(QIODevice::ReadWrite))
            return false;
        aCampo.SaveToStream(*aStream);
        return aStream->size() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool TvnxManejadorImagenes::GetImage(TvnxImagen* aImagen, const TvnxDAValue& aCampo, TvnxFormatoImagen aFormato,
                                     TvnxInterpolacion aInterpolacion)
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The value is saved into a memory buffer, which GetImage then rewinds and decodes.
    return GetStream(&stream, aCampo) && GetImage(aImagen, &stream, aFormato, aInterpolacion);
}

bool TvnxManejadorImagenes::SetField(TvnxDAValue& aCampo, QIODevice* aStream)
{
    if (aStream == nullptr)
        return false;
    try {
        if (!aStream->isOpen() && !aStream->open(QIODevice::ReadOnly))
            return false;
        if (!aStream->seek(0))
            return false;
        // An empty stream clears the field rather than loading nothing into it.
        if (aStream->size() > 0)
            aCampo.LoadFromStream(*aStream);
        else
            aCampo.Clear();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TvnxManejadorImagenes::SetField(TvnxDAValue& aCampo, TvnxImagen* aImagen)
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The picture is encoded into a memory buffer in its save format, and the field then loads
    // from that buffer.
    return GetStream(&stream, aImagen) && SetField(aCampo, &stream);
}

bool TvnxManejadorImagenes::SetParam(TvnxDAParam& aParam, QIODevice* aStream)
{
    // A parameter is stored through the same path as a field value.
    return SetField(aParam, aStream);
}

bool TvnxManejadorImagenes::SetParam(TvnxDAParam& aParam, TvnxImagen* aImagen)
{
    return SetField(aParam, aImagen);
}

QString TvnxManejadorImagenes::RutaRecurso(const QString& aModulo, const QString& aNombre, const QString& aTipo)
{
    // For example, module :/VnxRes1, name VNX_Calc_16 and type T give :/VnxRes1/T/VNX_Calc_16.
    return aModulo + '/' + aTipo + '/' + aNombre;
}

bool TvnxManejadorImagenes::LoadFromResource(std::unique_ptr<QIODevice>& aStream, const QString& aModulo,
                                             const QString& aNombre, const QString& aTipo)
{
    auto archivo = std::make_unique<QFile>(RutaRecurso(aModulo, aNombre, aTipo));
    if (!archivo->open(QIODevice::ReadOnly))
        return false;
    // The stream is handed over only once it is open, and on failure aStream is left as it was.
    aStream = std::move(archivo);
    return true;
}

bool TvnxManejadorImagenes::LoadFromResource(TvnxImagen* aImagen, const QString& aModulo, const QString& aNombre,
                                             const QString& aTipo, TvnxFormatoImagen aFormato,
                                             TvnxInterpolacion aInterpolacion, bool aForzarAjuste)
{
    std::unique_ptr<QIODevice> stream;
    if (!LoadFromResource(stream, aModulo, aNombre, aTipo))
        return false;
    return GetImage(aImagen, stream.get(), aFormato, aInterpolacion, aForzarAjuste);
}

bool TvnxManejadorImagenes::SaveToFile(TvnxImagen* aImagen, const QString& aArchivo)
{
    if (aImagen == nullptr || !aImagen->TienePicture())
        return false;
    QFile archivo(aArchivo);
    // Truncate drops any longer old contents of the file.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return EscribirImagen(aImagen, &archivo);
}

bool TvnxManejadorImagenes::SaveToFile(QIODevice* aStream, const QString& aArchivo)
{
    // The stream is decoded into a scratch image, which is then written in its save format.
    TvnxImagen temporal;
    return GetImage(&temporal, aStream, TvnxFormatoImagen::Other, TvnxInterpolacion::Linear) &&
           SaveToFile(&temporal, aArchivo);
}

bool TvnxManejadorImagenes::OpenImageDialog(QWidget* aOwner, const QString& aTitulo, TvnxImagen* aImagen,
                                            TvnxFormatoImagen aFormato, TvnxInterpolacion aInterpolacion)
{
    const QStringList filtros = FiltrosDialogo();
    // The dialog reopens after each file that fails to load, until a picture loads or the user
    // cancels.
    for (;;) {
        QFileDialog dialogo(aOwner, aTitulo);
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::ExistingFile);
        dialogo.setNameFilters(filtros);
        // The second filter is preselected, and value(1) gives an empty filter when there are
        // fewer than two.
        dialogo.selectNameFilter(filtros.value(1));
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
            return false;
        if (GetImage(aImagen, dialogo.selectedFiles().constFirst(), aFormato, aInterpolacion))
            return true;
        MensajeError(aOwner, QStringLiteral("El formato de la imagen es incorrecto."));
    }
}

bool TvnxManejadorImagenes::OpenImageDialog(QWidget* aOwner, const QString& aTitulo, QIODevice* aStream,
                                            TvnxFormatoImagen aFormato, TvnxInterpolacion aInterpolacion)
{
    TvnxImagen temporal;
    // The picture is loaded into a scratch image first, so aStream is written only when the user
    // picked a file that loads.
    if (!OpenImageDialog(aOwner, aTitulo, &temporal, aFormato, aInterpolacion))
        return false;
    return GetStream(aStream, &temporal);
}
