/*
 * Loads named pictures in several pixel sizes from a resource library and keeps three process-wide
 * collections of them. The library is a folder or a binary resource file registered with Qt under
 * a root of its own on first use. Each collection keeps a reference to the library and loads its
 * catalogue's names in order, so item indexes follow the catalogue. The library and the
 * collections are created on first request through Shared, and a post routine frees them when the
 * application object goes away.
 */
#include "vnxImageCollections.h"

#include "Exception.h"
#include "vnxCatalogoImagenes.h"
#include "vnxImageManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QResource>

namespace {

// Collections first, the library they were loaded from last.
struct Compartidos {
    std::unique_ptr<TvnxLibreriaRecursos> Libreria;
    std::unique_ptr<TvnxImageCollection16> Principal;
    std::unique_ptr<TvnxEdtImageCollection16> Edicion;
    std::unique_ptr<TvnxSelImageCollection16> Seleccion;
};

Compartidos& Shared()
{
    static Compartidos compartidos;
    // The post routine is registered once, on the first call. Qt runs it when the application
    // object is destroyed, so the resource file is unregistered while Qt still runs. The
    // collections go first because each keeps a reference to the library.
    static const bool liberar = [] {
        qAddPostRoutine([] {
            compartidos.Seleccion.reset();
            compartidos.Edicion.reset();
            compartidos.Principal.reset();
            compartidos.Libreria.reset();
        });
        return true;
    }();
    (void)liberar;
    return compartidos;
}

// A failed fill leaves no instance, so the next request tries again.
template <class T>
T& Obtener(std::unique_ptr<T>& aInstancia)
{
    if (!aInstancia)
        aInstancia = std::make_unique<T>(TvnxLibreriaRecursos::VnxRes());
    return *aInstancia;
}

int SiguienteRaiz()
{
    // Each registration gets a fresh root (/VnxRes1, /VnxRes2, ...), so two libraries never
    // collide in Qt's resource tree.
    static int contador = 0;
    return ++contador;
}

} // namespace

TvnxLibreriaRecursos::TvnxLibreriaRecursos(QString aArchivo) : FArchivo(std::move(aArchivo)) {}

TvnxLibreriaRecursos::~TvnxLibreriaRecursos()
{
    // Only a library that was registered as a file has a registration to give back.
    if (!FRaizRegistrada.isEmpty())
        QResource::unregisterResource(FArchivo, FRaizRegistrada);
}

QString TvnxLibreriaRecursos::Modulo()
{
    // The result is cached. A failed load leaves it empty, so the next call tries again under a
    // new root.
    if (!FModulo.isEmpty())
        return FModulo;
    const QFileInfo info(FArchivo);
    // An unpacked folder is used as it is, with no registration.
    if (info.isDir()) {
        FModulo = info.absoluteFilePath();
        return FModulo;
    }
    const QString raiz = QStringLiteral("/VnxRes%1").arg(SiguienteRaiz());
    if (!info.isFile() || !QResource::registerResource(FArchivo, raiz))
        throw qm::Exception("Error al cargar la librería VnxRes.dll");
    FRaizRegistrada = raiz;
    // Qt's resource paths begin with a colon, so the module becomes, for example, :/VnxRes1.
    FModulo = ':' + raiz;
    return FModulo;
}

TvnxLibreriaRecursos& TvnxLibreriaRecursos::VnxRes()
{
    auto& libreria = Shared().Libreria;
    // The library sits in the program's folder, whatever the working directory is.
    if (!libreria)
        libreria = std::make_unique<TvnxLibreriaRecursos>(QCoreApplication::applicationDirPath() + '/' + NombreArchivo);
    return *libreria;
}

TvnxImageCollection::TvnxImageCollection(std::vector<int> aSizes, TvnxLibreriaRecursos& aLibreria)
    : FSizes(std::move(aSizes)), FLibreria(aLibreria)
{
}

int TvnxImageCollection::IndexOf(const QString& aNombre) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].Name == aNombre)
            return i;
    return -1;
}

void TvnxImageCollection::CargarImagen(const QString& aNombre)
{
    const QString modulo = FLibreria.Modulo();

    // A second image of the same name never replaces the first: it becomes
    // "1" + name, "2" + name, ... whichever is free first.
    TvnxImageCollectionItem item;
    item.Name = aNombre;
    for (int n = 1; IndexOf(item.Name) >= 0; ++n)
        item.Name = QString::number(n) + aNombre;

    // Two resource names are tried for each size, the legacy one first when FEsLegacy is set: for
    // "Calc" at 16 they are VNX_Calc_16 and VNX_CalcL_16. The names are built from the given name,
    // not the renamed one, so a duplicate loads the same pictures.
    for (int tamano : FSizes) {
        const QString normal = QStringLiteral("VNX_%1_%2").arg(aNombre).arg(tamano);
        const QString legacy = QStringLiteral("VNX_%1L_%2").arg(aNombre).arg(tamano);
        const QString& primero = FEsLegacy ? legacy : normal;
        const QString& segundo = FEsLegacy ? normal : legacy;
        QString recurso;
        for (const QString* candidato : {&primero, &segundo}) {
            if (QFileInfo::exists(TvnxManejadorImagenes::RutaRecurso(modulo, *candidato, TvnxManejadorImagenes::RT_PNG))) {
                recurso = *candidato;
                break;
            }
        }
        // A missing or unreadable size throws before push_back, so the collection never holds a
        // partial item.
        if (recurso.isEmpty())
            throw qm::Exception(QStringLiteral("EL recurso %1 no ha encontrado.").arg(aNombre).toStdString());

        std::unique_ptr<QIODevice> stream;
        QString falla;
        QImage imagen;
        if (!TvnxManejadorImagenes::LoadFromResource(stream, modulo, recurso, TvnxManejadorImagenes::RT_PNG)) {
            falla = QStringLiteral("No se pudo abrir el recurso %1.").arg(recurso);
        } else {
            QImageReader lector(stream.get(), "png");
            if (!lector.read(&imagen))
                falla = lector.errorString();
        }
        if (!falla.isEmpty())
            throw qm::Exception(("Se ha presentado un problema al cargar un recurso. " + falla).toStdString());
        item.Imagenes[tamano] = imagen;
    }
    FItems.push_back(std::move(item));
}

QImage TvnxImageCollection::Imagen(int aIndice, int aTamano) const
{
    if (aIndice < 0 || aIndice >= Count() || aTamano <= 0)
        return {};
    const auto& imagenes = FItems[aIndice].Imagenes;
    if (imagenes.empty())
        return {};
    // lower_bound finds the smallest loaded size not below the request, and past the end the
    // largest one is used. With sizes 16 and 32, a request of 20 scales the 32 down, 48 scales the
    // 32 up, and 16 is returned as it is.
    auto it = imagenes.lower_bound(aTamano);
    if (it == imagenes.end())
        it = std::prev(it);
    if (it->first == aTamano)
        return it->second;
    return it->second.scaled(aTamano, aTamano, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QIcon TvnxImageCollection::Icono(int aIndice) const
{
    QIcon icono;
    // Every loaded size goes into the icon, so Qt can pick the closest one for each drawing size.
    if (aIndice >= 0 && aIndice < Count())
        for (const auto& [tamano, imagen] : FItems[aIndice].Imagenes)
            icono.addPixmap(QPixmap::fromImage(imagen));
    return icono;
}

TvnxImageCollection16::TvnxImageCollection16(TvnxLibreriaRecursos& aLibreria)
    : TvnxImageCollection({vnxcatalogo::TamanosPrincipal.begin(), vnxcatalogo::TamanosPrincipal.end()}, aLibreria)
{
    // Loading in catalogue order makes item i the catalogue's entry i.
    for (int i = 0; i < vnxcatalogo::CantidadPrincipal; ++i)
        CargarImagen(QString::fromStdString(vnxcatalogo::NombrePrincipal(i)));
}

TvnxEdtImageCollection16::TvnxEdtImageCollection16(TvnxLibreriaRecursos& aLibreria)
    : TvnxImageCollection({vnxcatalogo::TamanosGlifos.begin(), vnxcatalogo::TamanosGlifos.end()}, aLibreria)
{
    // Items take the list's order, which the Indice values count on.
    for (auto nombre : vnxcatalogo::ImagenesEdicion)
        CargarImagen(QString::fromUtf8(nombre.data(), static_cast<qsizetype>(nombre.size())));
}

TvnxSelImageCollection16::TvnxSelImageCollection16(TvnxLibreriaRecursos& aLibreria)
    : TvnxImageCollection({vnxcatalogo::TamanosGlifos.begin(), vnxcatalogo::TamanosGlifos.end()}, aLibreria)
{
    for (auto nombre : vnxcatalogo::ImagenesSeleccion)
        CargarImagen(QString::fromUtf8(nombre.data(), static_cast<qsizetype>(nombre.size())));
}

TvnxImageCollection16& ImageCollection16() { return Obtener(Shared().Principal); }
TvnxEdtImageCollection16& EdtImageCollection16() { return Obtener(Shared().Edicion); }
TvnxSelImageCollection16& SelImageCollection16() { return Obtener(Shared().Seleccion); }
