#pragma once
// Moves pictures between image controls, files, streams, resources, blob
// fields and query parameters. Every operation catches its own failures and
// answers with a success flag; only the open dialog shows a message.
#include "vnxImagen.h"

#include <QString>

#include <memory>

class QIODevice;
class TvnxDAValue;
class TvnxDAParam;

class TvnxManejadorImagenes {
public:
    // Resource modules: the program's own pictures, and the kinds of resource.
    static QString ModuloPrograma();
    static inline const QString RT_RCDATA = QStringLiteral("RCDATA");
    static inline const QString RT_PNG = QStringLiteral("PNG");

    // The filter of the picture-open dialog: description|patterns pairs.
    static inline const QString FiltroImagenes = QStringLiteral(
        "Todos los archivos|*.*|Todas las imágenes|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png|Formato JPEG|*.jpg;*.jpeg|"
        "Mapa de bits de Windows|*.bmp|Iconos|*.ico|Meta archivo mejorado de Windows|*.emf|Meta archivo de Windows|*.wmf|"
        "Formato PNG|*.png");
    // The same filter as the file dialog takes it ("description (patterns)").
    static QStringList FiltrosDialogo();

    static bool OpenImageDialog(QWidget* aOwner, const QString& aTitulo, TvnxImagen* aImagen,
                                TvnxFormatoImagen aFormato = TvnxFormatoImagen::Other,
                                TvnxInterpolacion aInterpolacion = TvnxInterpolacion::HighQualityCubic);
    static bool OpenImageDialog(QWidget* aOwner, const QString& aTitulo, QIODevice* aStream,
                                TvnxFormatoImagen aFormato = TvnxFormatoImagen::Other,
                                TvnxInterpolacion aInterpolacion = TvnxInterpolacion::HighQualityCubic);

    static bool GetImage(TvnxImagen* aImagen, const QString& aArchivo, TvnxFormatoImagen aFormato,
                         TvnxInterpolacion aInterpolacion);
    static bool GetImage(TvnxImagen* aImagen, QIODevice* aStream, TvnxFormatoImagen aFormato,
                         TvnxInterpolacion aInterpolacion, bool aForzarAjuste = false);
    static bool GetImage(TvnxImagen* aOrigen, TvnxImagen* aDestino, TvnxFormatoImagen aFormato,
                         TvnxInterpolacion aInterpolacion);
    static bool GetImage(TvnxImagen* aImagen, const QImage& aGrafico, TvnxFormatoImagen aFormato,
                         TvnxInterpolacion aInterpolacion);

    // aCampo: a blob field of a dataset or an in-memory table.
    static bool GetImage(TvnxImagen* aImagen, const TvnxDAValue& aCampo, TvnxFormatoImagen aFormato,
                         TvnxInterpolacion aInterpolacion);

    static bool GetStream(QIODevice* aStream, TvnxImagen* aImagen);
    static bool GetStream(QIODevice* aStream, const TvnxDAValue& aCampo);

    // An empty picture or stream stores null.
    static bool SetField(TvnxDAValue& aCampo, TvnxImagen* aImagen);
    static bool SetField(TvnxDAValue& aCampo, QIODevice* aStream);
    static bool SetParam(TvnxDAParam& aParam, TvnxImagen* aImagen);
    static bool SetParam(TvnxDAParam& aParam, QIODevice* aStream);

    static bool LoadFromResource(TvnxImagen* aImagen, const QString& aModulo, const QString& aNombre,
                                 const QString& aTipo, TvnxFormatoImagen aFormato, TvnxInterpolacion aInterpolacion,
                                 bool aForzarAjuste);
    static bool LoadFromResource(std::unique_ptr<QIODevice>& aStream, const QString& aModulo,
                                 const QString& aNombre, const QString& aTipo);
    static QString RutaRecurso(const QString& aModulo, const QString& aNombre, const QString& aTipo);

    static bool SaveToFile(TvnxImagen* aImagen, const QString& aArchivo);
    static bool SaveToFile(QIODevice* aStream, const QString& aArchivo);

private:
    static void Ajustar(TvnxImagen* aImagen, TvnxFormatoImagen aFormato, TvnxInterpolacion aInterpolacion,
                        bool aForzarAjuste);
};
