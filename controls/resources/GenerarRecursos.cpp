// Draws the suite's image resources and writes them with their resource
// descriptions, ready for the resource compiler:
//   <out>/VnxRes.qrc  the resource library: PNG/VNX_<name>_<size> for every
//                     image of the three collections and every size;
//   <out>/VnxMsg.qrc  the program's own pictures: RCDATA/MSG_ERROR, ... and
//                     the login's banner PNG/InicioSesion.
// Every picture is drawn here with plain shapes on a 16-unit grid, so no
// outside artwork and no font is needed.
#include "../vnxCatalogoImagenes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using Dibujo = std::function<void(QPainter&)>;

const QColor Contorno(70, 70, 70);
const QColor Azul(30, 100, 200);
const QColor Verde(30, 140, 60);
const QColor Rojo(200, 40, 40);

QPen Pluma(const QColor& color, double ancho)
{
    // Round caps and joins, so strokes end in half circles as wide as the pen.
    return QPen(color, ancho, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Caja(QPainter& p)
{
    p.setPen(Pluma(Contorno, 1));
    p.setBrush(Qt::white);
    // The 1.5 offset puts the 1-unit outline on whole pixels at size 16: it covers pixels 1 and 14
    // on each axis.
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
}

void Palomita(QPainter& p, const QColor& color, double ancho)
{
    p.setPen(Pluma(color, ancho));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(4, 8.5);
    path.lineTo(7, 11.5);
    path.lineTo(12.5, 4.5);
    p.drawPath(path);
}

void Hoja(QPainter& p, const QRectF& r)
{
    p.setPen(Pluma(Contorno, 0.8));
    p.setBrush(Qt::white);
    QPainterPath path;
    // The folded corner is a third of the sheet's width, about 2.83 units for Copiar's 8.5-wide
    // sheets; the two lines after the outline draw its crease.
    const double doblez = r.width() / 3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - doblez, r.top());
    path.lineTo(r.right(), r.top() + doblez);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - doblez, r.top()), QPointF(r.right() - doblez, r.top() + doblez));
    p.drawLine(QPointF(r.right() - doblez, r.top() + doblez), QPointF(r.right(), r.top() + doblez));
}

void Interrogacion(QPainter& p, const QColor& color, double ancho)
{
    p.setPen(Pluma(color, ancho));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(5.6, 6.2);
    // The circle has centre 8,6 and radius 2.4. arcTo joins the start point to the arc's
    // 180-degree point, 5.6,6, then sweeps 250 degrees clockwise and ends near 8.82,8.26, before
    // the stem goes down to 8,9.8.
    path.arcTo(QRectF(5.6, 3.6, 4.8, 4.8), 180, -250);
    path.lineTo(8, 9.8);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The dot's radius follows the pen width: 0.7 times 1.8 gives 1.26 units for QueEs.
    p.drawEllipse(QPointF(8, 12.2), ancho * 0.7, ancho * 0.7);
}

void Flecha(QPainter& p, const QColor& color, QPointF punta, double angulo)
{
    p.save();
    p.translate(punta);
    // The triangle's tip is at the origin and it opens towards negative x, so at angle 0 it points
    // right; rotate turns it clockwise on screen by angulo degrees.
    p.rotate(angulo);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(-3.5, -2.5), QPointF(-3.5, 2.5)}));
    p.restore();
}

std::map<std::string, Dibujo> Dibujos()
{
    // Keyed by the catalogue's image names; main draws any name missing here with Reservada.
    std::map<std::string, Dibujo> d;
    d["CheckBoxOff"] = [](QPainter& p) { Caja(p); };
    d["CheckBoxOn"] = [](QPainter& p) { Caja(p); Palomita(p, Azul, 2); };
    d["Checked"] = [](QPainter& p) { Palomita(p, Verde, 2.4); };
    d["Deshacer"] = [](QPainter& p) {
        p.setPen(Pluma(Azul, 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(12.5, 12.5);
        path.cubicTo(14, 6, 9, 4, 4.5, 6.5);
        p.drawPath(path);
        // The curve ends at 4.5,6.5, and the head at 2.5,7.5, turned 150 degrees, points left and
        // slightly down, continuing the curve.
        Flecha(p, Azul, QPointF(2.5, 7.5), 150);
    };
    d["Cortar"] = [](QPainter& p) {
        p.setPen(Pluma(Contorno, 1.3));
        p.drawLine(QPointF(5, 10), QPointF(11, 1.5));
        p.drawLine(QPointF(11, 10), QPointF(5, 1.5));
        p.setPen(Pluma(Rojo, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.2, 2.2);
        p.drawEllipse(QPointF(11.5, 12), 2.2, 2.2);
    };
    d["Copiar"] = [](QPainter& p) {
        Hoja(p, QRectF(1.5, 1.5, 8.5, 10));
        Hoja(p, QRectF(6, 4.5, 8.5, 10));
    };
    d["Pegar"] = [](QPainter& p) {
        p.setPen(Pluma(QColor(120, 80, 40), 0.8));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(2, 2.5, 10, 12), 1, 1);
        p.setBrush(QColor(160, 160, 160));
        p.drawRoundedRect(QRectF(4.5, 1, 5, 3), 0.8, 0.8);
        Hoja(p, QRectF(7, 6, 7.5, 9));
    };
    d["Borrar"] = [](QPainter& p) {
        p.setPen(Pluma(Rojo, 2.4));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    };
    d["Calc"] = [](QPainter& p) {
        p.setPen(Pluma(Contorno, 0.8));
        p.setBrush(QColor(210, 210, 215));
        p.drawRoundedRect(QRectF(2.5, 1, 11, 14), 1.2, 1.2);
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(4, 2.5, 8, 3));
        p.setPen(Qt::NoPen);
        p.setBrush(Contorno);
        // A 3 by 3 keypad of 2 x 1.7 keys at x 4, 7 and 10 and y 7, 9.6 and 12.2.
        for (int fila = 0; fila < 3; ++fila)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRectF(4 + col * 3, 7 + fila * 2.6, 2, 1.7));
    };
    // The calculator edit's button: a small keypad with an equals sign.
    d["CalcBtn"] = [](QPainter& p) {
        p.setPen(Pluma(Contorno, 0.8));
        p.setBrush(QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Contorno);
        // 2 by 2 keys at x 3.5 and 7 and y 4 and 8; the column at x 10.5 holds two blue bars and a
        // red key.
        for (int fila = 0; fila < 2; ++fila)
            for (int col = 0; col < 2; ++col)
                p.drawRect(QRectF(3.5 + col * 3.5, 4 + fila * 4, 2.5, 2.5));
        p.setBrush(Azul);
        p.drawRect(QRectF(10.5, 4.5, 2.5, 1.2));
        p.drawRect(QRectF(10.5, 7.3, 2.5, 1.2));
        p.setBrush(Rojo);
        p.drawRect(QRectF(10.5, 10.5, 2.5, 2.5));
    };
    d["QueEs"] = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Azul);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        Interrogacion(p, Qt::white, 1.8);
    };
    d["Abrir"] = [](QPainter& p) {
        p.setPen(Pluma(QColor(150, 110, 20), 0.8));
        p.setBrush(QColor(240, 200, 80));
        QPainterPath atras;
        atras.moveTo(1, 13.5);
        atras.lineTo(1, 3);
        atras.lineTo(5.5, 3);
        atras.lineTo(7, 4.5);
        atras.lineTo(13, 4.5);
        atras.lineTo(13, 13.5);
        atras.closeSubpath();
        p.drawPath(atras);
        p.setBrush(QColor(250, 220, 120));
        p.drawPolygon(QPolygonF({QPointF(1, 13.5), QPointF(3.5, 7), QPointF(15.5, 7), QPointF(13, 13.5)}));
    };
    d["Nuevo"] = [](QPainter& p) {
        Hoja(p, QRectF(3, 1.5, 10, 13));
        p.setPen(Pluma(Verde, 1.6));
        p.drawLine(QPointF(8, 7), QPointF(8, 12));
        p.drawLine(QPointF(5.5, 9.5), QPointF(10.5, 9.5));
    };
    d["Buscar"] = [](QPainter& p) {
        p.setPen(Pluma(Contorno, 1.6));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.setPen(Pluma(Contorno, 2.6));
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    };
    d["ActVista"] = [](QPainter& p) {
        p.setPen(Pluma(Verde, 1.7));
        p.setBrush(Qt::NoBrush);
        // drawArc takes angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // arcs of 150 degrees from 100 and from 280 leave two 30-degree gaps.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 150 * 16);
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 280 * 16, 150 * 16);
        Flecha(p, Verde, QPointF(3.2, 11.5), 100);
        Flecha(p, Verde, QPointF(12.8, 4.5), 280);
    };
    return d;
}

void Reservada(QPainter& p)
{
    // Used for any catalogue name with no drawing in Dibujos, so every requested file still
    // exists.
    p.setPen(Pluma(QColor(185, 185, 185), 1));
    p.setBrush(QColor(240, 240, 240));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
}

void MensajeCirculo(QPainter& p, const QColor& fondo)
{
    p.setPen(Qt::NoPen);
    // The darker disc shows as a rim 0.6 units wide around the lighter one drawn over it.
    p.setBrush(fondo.darker(130));
    p.drawEllipse(QRectF(0.3, 0.3, 15.4, 15.4));
    p.setBrush(fondo);
    p.drawEllipse(QRectF(0.9, 0.9, 14.2, 14.2));
}

std::map<std::string, Dibujo> DibujosMensaje()
{
    std::map<std::string, Dibujo> d;
    d["MSG_ERROR"] = [](QPainter& p) {
        MensajeCirculo(p, QColor(215, 40, 40));
        p.setPen(Pluma(Qt::white, 2));
        p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
        p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
    };
    d["MSG_WARNING"] = [](QPainter& p) {
        p.setPen(Pluma(QColor(190, 130, 0), 0.8));
        p.setBrush(QColor(250, 195, 30));
        p.drawPolygon(QPolygonF({QPointF(8, 0.8), QPointF(15.4, 14.6), QPointF(0.6, 14.6)}));
        p.setPen(Pluma(QColor(40, 40, 40), 1.8));
        p.drawLine(QPointF(8, 5.2), QPointF(8, 9.8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(8, 12.3), 1.1, 1.1);
    };
    d["MSG_INFO"] = [](QPainter& p) {
        MensajeCirculo(p, QColor(35, 110, 210));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.6), 1.2, 1.2);
        p.drawRoundedRect(QRectF(6.9, 6.8, 2.2, 6.2), 0.6, 0.6);
    };
    return d;
}

// The login's banner, 381 x 75: the two database generations side by side
// with the arrow of the conversion between them, on the suite's blue.
QImage BannerInicioSesion()
{
    // Drawn in pixels at its final size, not on the 16-unit grid; the gradient fills every pixel,
    // so no transparent fill is needed.
    QImage imagen(381, 75, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fondo(0, 0, 381, 75);
    fondo.setColorAt(0, QColor(20, 60, 130));
    fondo.setColorAt(1, QColor(60, 130, 210));
    p.fillRect(imagen.rect(), fondo);
    // Fine diagonal lines give the band some texture.
    p.setPen(Pluma(QColor(255, 255, 255, 18), 6));
    // Starting 75 to the left lets the 45-degree lines cover the left corner too: in steps of 18,
    // they start at -75, -57 and so on up to 375, which makes 26 lines.
    for (int x = -75; x < 381; x += 18)
        p.drawLine(QPointF(x, 75), QPointF(x + 75, 0));
    // A cylinder 44 wide and 46 high at x, y: the body runs from the middle of the top ellipse
    // down to a lower half ellipse at y + 32, the lighter top ellipse is drawn over it, and a
    // second lower arc 14 below the top draws a ring line.
    const auto cilindro = [&p](double x, double y, const QColor& color) {
        p.setPen(Pluma(color.darker(150), 1.5));
        p.setBrush(color);
        QPainterPath cuerpo;
        cuerpo.moveTo(x, y + 7);
        cuerpo.lineTo(x, y + 39);
        cuerpo.arcTo(QRectF(x, y + 32, 44, 14), 180, 180);
        cuerpo.lineTo(x + 44, y + 7);
        cuerpo.closeSubpath();
        p.drawPath(cuerpo);
        p.setBrush(color.lighter(115));
        p.drawEllipse(QRectF(x, y, 44, 14));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(x, y + 14, 44, 14), 180 * 16, 180 * 16);
    };
    cilindro(236, 13, QColor(235, 235, 240));
    cilindro(318, 13, QColor(250, 200, 60));
    p.setPen(Pluma(Qt::white, 4));
    // The shaft runs from 288 to 306 and the head from 304 to 314, between the first cylinder,
    // which ends at 280, and the second, which starts at 318.
    p.drawLine(QPointF(288, 36), QPointF(306, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(304, 28), QPointF(314, 36), QPointF(304, 44)}));
    // A quill across the left of the band.
    QPainterPath pluma;
    pluma.moveTo(28, 62);
    // Two curves from 28,62 to the tip at 170,8 and back close the quill's shape, still drawn with
    // no pen; the line after it is its shaft.
    pluma.cubicTo(60, 40, 110, 14, 170, 8);
    pluma.cubicTo(130, 26, 90, 44, 28, 62);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawPath(pluma);
    p.setPen(Pluma(QColor(20, 60, 130), 1.2));
    p.drawLine(QPointF(34, 59), QPointF(150, 14));
    return imagen;
}

QImage Dibujar(const Dibujo& dibujo, int tamano)
{
    QImage imagen(tamano, tamano, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to transparent before drawing.
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid onto tamano pixels: size 24 gives a scale of 1.5, so the point 8,8
    // lands on 12,12.
    p.scale(tamano / 16.0, tamano / 16.0);
    dibujo(p);
    return imagen;
}

bool Guardar(const QImage& imagen, const QString& archivo)
{
    // The file's folders are made first; a folder that cannot be made shows up as a failed save
    // below.
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    if (!imagen.save(archivo, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(archivo));
        return false;
    }
    return true;
}

class Qrc {
public:
    void Agregar(const QString& alias, const QString& archivo)
    {
        // alias is the name the program asks the resource system for; archivo is the path relative
        // to the .qrc file, and both are written in the output folder.
        FLineas << QStringLiteral("    <file alias=\"%1\">%2</file>").arg(alias, archivo);
    }
    bool Escribir(const QString& archivo) const
    {
        QFile f(archivo);
        // Answers false only when the file cannot be opened for writing.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QTextStream out(&f);
        out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n";
        for (const QString& linea : FLineas)
            out << linea << '\n';
        out << "  </qresource>\n</RCC>\n";
        return true;
    }

private:
    QStringList FLineas;
};

} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a wrong call, 1 for any file that cannot be written, 0 when everything was
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    const QString salida = QString::fromLocal8Bit(argv[1]);
    const auto dibujos = Dibujos();

    // Every name of every collection, each drawn once per size it needs.
    std::map<std::string, QSet<int>> pedidos;
    // std::map merges a name listed in more than one collection, and QSet keeps each size once, so
    // each name and size pair is drawn and listed once.
    for (int i = 0; i < vnxcatalogo::CantidadPrincipal; ++i)
        for (int s : vnxcatalogo::TamanosPrincipal)
            pedidos[vnxcatalogo::NombrePrincipal(i)].insert(s);
    for (auto nombre : vnxcatalogo::ImagenesEdicion)
        for (int s : vnxcatalogo::TamanosGlifos)
            pedidos[std::string(nombre)].insert(s);
    for (auto nombre : vnxcatalogo::ImagenesSeleccion)
        for (int s : vnxcatalogo::TamanosGlifos)
            pedidos[std::string(nombre)].insert(s);

    Qrc libreria;
    // Names come in std::map's sorted order, so VnxRes.qrc lists them sorted by byte value.
    for (const auto& [nombre, tamanos] : pedidos) {
        const auto it = dibujos.find(nombre);
        const Dibujo dibujo = it != dibujos.end() ? it->second : Dibujo(Reservada);
        for (int s : tamanos) {
            // For the name Copiar at size 16, the alias is PNG/VNX_Copiar_16 and the file is
            // VnxRes/PNG/VNX_Copiar_16.png below the output folder.
            const QString alias = QStringLiteral("PNG/VNX_%1_%2").arg(QString::fromStdString(nombre)).arg(s);
            const QString archivo = QStringLiteral("VnxRes/%1.png").arg(alias);
            // The first file that cannot be saved ends the run with code 1, and then no .qrc file
            // is written.
            if (!Guardar(Dibujar(dibujo, s), salida + '/' + archivo))
                return 1;
            libreria.Agregar(alias, archivo);
        }
    }

    Qrc programa;
    for (const auto& [nombre, dibujo] : DibujosMensaje()) {
        // Each message picture is drawn at the single size TamanoImagenMensaje; MSG_ERROR gives
        // alias vnx/RCDATA/MSG_ERROR and file VnxMsg/vnx/RCDATA/MSG_ERROR.png.
        const QString alias = QStringLiteral("vnx/RCDATA/%1").arg(QString::fromStdString(nombre));
        const QString archivo = QStringLiteral("VnxMsg/%1.png").arg(alias);
        if (!Guardar(Dibujar(dibujo, vnxcatalogo::TamanoImagenMensaje), salida + '/' + archivo))
            return 1;
        programa.Agregar(alias, archivo);
    }

    // The banner keeps its own fixed size and goes into VnxMsg.qrc with the message pictures.
    const QString banner = QStringLiteral("VnxMsg/vnx/PNG/InicioSesion.png");
    if (!Guardar(BannerInicioSesion(), salida + '/' + banner))
        return 1;
    programa.Agregar(QStringLiteral("vnx/PNG/InicioSesion"), banner);

    // The descriptions are written last, once every file they list has been saved.
    if (!libreria.Escribir(salida + "/VnxRes.qrc") || !programa.Escribir(salida + "/VnxMsg.qrc")) {
        std::fprintf(stderr, "cannot write the resource descriptions in %s\n", qPrintable(salida));
        return 1;
    }
    return 0;
}
