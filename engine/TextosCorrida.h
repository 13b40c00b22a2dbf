#pragma once
// The lines a conversion run writes to its log, each built here once: the
// run, the migration steps and the tests that expect them all take them from
// these functions, so a text is never spelled twice.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class TvnxTextosCorrida {
public:
    // The line of 64 asterisks around a section's title.
    static QString Delimitador() { return QString(64, QLatin1Char('*')); }
    // A section heading: the title between two delimiter lines.
    static QStringList Titulo(const QString& ATitulo);
    static QString TituloVerificacionUsuarios() { return QStringLiteral("Verificando que no haya usuarios conectados"); }
    static QString TituloResultados() { return QStringLiteral("Resultados del proceso de conversión"); }
    // "Convirtiendo base de datos Config" or "Convirtiendo empresa NAME".
    static QString TituloConversion(const QString& ANombreBD, bool AEsConfig);
    static QString TituloConversionSeguridad() { return QStringLiteral("Convirtiendo base de datos de seguridad"); }

    // The company list: the heading of the databases converted already.
    static QString YaConvertidas();
    // The first Cancel (or Ctrl+C) of a run.
    static QString Cancelando() { return QStringLiteral("Cancelando el proceso de conversión, espere por favor..."); }
    // An unexpected error ended the run; ADetalle says which.
    static QString NoFuePosibleTerminar(const QString& ADetalle);
    static QString ErrorDesconocido() { return QStringLiteral("Error desconocido."); }
    // The attachment check found someone attached: the run does not start.
    static QString SesionesActivasNoContinuar();

    // Config or a company could not be converted; the run goes on.
    static QString ConfigConUsuarios();
    static QString EmpresaConUsuarios(const QString& ANombre);
    static QString MotivoUsuariosConectados() { return QStringLiteral("tiene usuarios conectados."); }
    static QString SeContinuaConEmpresas() { return QStringLiteral("Se continúa con las empresas seleccionadas..."); }
    static QString SeContinuaConSiguienteEmpresa() { return QStringLiteral("Se continúa con la siguiente empresa..."); }

    // The step under way, beside the progress animation.
    static QString AvanceRespaldando() { return QStringLiteral("Respaldando..."); }
    static QString AvanceRestaurando() { return QStringLiteral("Restaurando..."); }
    // A folder every migration needs could not be created.
    static QString ErrorCarpetaLogs() { return QStringLiteral("Ocurrió un error al crear la carpeta de logs."); }
    static QString ErrorCarpetaRespaldos() { return QStringLiteral("Ocurrió un error al crear la carpeta de Respaldos."); }
    // The restored file could not take the database's place.
    static QString ErrorRenombrarNueva()
    {
        return QStringLiteral("Ocurrió un error al renombrar el la base de datos con formato ODS 13.1.");
    }
    // Something not left by this program lies where a conversion of ANombre writes ARuta.
    static QString ArchivoAnteriorExiste(const QString& ARuta, const QString& ANombre);

    // An earlier file kept beside the new one instead of being replaced.
    static QString ArchivoAnteriorConservado(const QString& ANombre, const QString& ANombreCopia);
    // A conversion an earlier run left in the middle, taken up before this run.
    static QString ConversionInterrumpidaDeshecha(const QString& ANombreBD, const QString& AOriginal,
                                                  const QString& ARespaldo);
    static QString ConversionInterrumpidaTerminada(const QString& ANombreBD, const QString& AConvertida,
                                                   const QString& AArchivada);

    // One database's backup and restore.
    static QString Respaldando(const QString& ANombreBD);
    static QString Respaldada(const QString& ANombreBD);
    static QString Restaurando(const QString& ANombreBD);
    static QString ConversionExitosa(const QString& ANombreBD);
    // gbak failed; ANombreLog is its log file in the log folder.
    static QString FalloRespaldo(const QString& ANombreLog);
    static QString FalloRestauracion(const QString& ANombreLog);
    // The tool AHerramienta died of a signal (POSIX) or an unhandled
    // exception (Windows), ACodigo being what platform::abnormalEnd read,
    // while working on ANombreBD; ANombreLog is its log. AOtraVez: it is
    // tried once more; otherwise the database is not converted.
    static QString HerramientaAnormal(const QString& AHerramienta, std::uint32_t ACodigo, const QString& ANombreBD,
                                      const QString& ANombreLog, bool AOtraVez);
    // The restore failed: the structure is checked to tell why.
    static QString ValidandoEstructura(const QString& ANombreBD);
    static QString FalloExtraccionMetadatos(const QString& ANombreLog);
    static QString FalloValidacionEstructura(const QString& ANombreLog);

    // A database refused before anything is written: the backup and the new
    // file (ANecesarioMB, estimated from its size ATamanoMB) do not fit in
    // ALibreMB ("?" when the free space could not be read).
    static QString SinEspacio(const QString& ANombreBD, const QString& ANecesarioMB, const QString& ATamanoMB,
                              const QString& ALibreMB);
    // The archive and working folders are on another drive than the database.
    static QString OtraUnidad(const QString& ACarpetaArchivo, const QString& ACarpetaTrabajo,
                              const QString& ANombreBD);
    // AParte, a part of a path the swap would use, is a link: nothing moves.
    static QString RutaEnlace(const QString& AParte, const QString& ANombreBD);
    // The same, as the reason a journal naming AParte is not used.
    static QString MotivoRutaEnlace(const QString& AParte);
    // The converted database could not get the archived original's owner and permissions.
    static QString DuenoNoAsignado(const QString& ANombreBD, const QString& AConvertida, const QString& AArchivada);
    // A converted database whose original had shadows: the restore creates
    // none (the old shadow files ASombras stay with the archived original),
    // so their files are named to be created again.
    static QString SombrasNoCreadas(const QString& ANombreBD, const QStringList& ASombras);
    // A converted database that lay in several files (ALTER DATABASE ADD
    // FILE): the new file is one; the further files AArchivos, named by path
    // in the original's header, stayed where they were with the archived
    // original AArchivada, which needs them to open.
    static QString ArchivosContinuacion(const QString& ANombreBD, const QStringList& AArchivos,
                                        const QString& AArchivada);

    // The first figure in which a new file differs from its original, a
    // count the new file did not give (ANueva empty) included; and the line
    // that refuses the new file for it, ANombreLog being the comparison's log.
    static QString TablaDistinta(const QString& ATabla, qint64 AOriginal, std::optional<qint64> ANueva);
    static QString GeneradorDistinto(const QString& AGenerador, qint64 AOriginal, std::optional<qint64> ANueva);
    static QString DatosDistintos(const QString& ANombreBD, const QString& ADiferencia, const QString& ANombreLog);

    // A company stopped under way because another database's error ended
    // the run (not a cancel: nobody asked for one).
    static QString DetenidaPorOtraBD();
    // The restore failed and so did the structure check: the original stays.
    static QString OriginalSinCambiosTrasRestauracion();
    // The original's rows could not be read to prove its new file (ADetalle:
    // the server's error); the original was not changed.
    static QString ConteosOriginalFallidos(const QString& ANombreBD, const QString& ADetalle);

    // The results section: the outcome, then how many were converted and how
    // many failed (no line for none).
    static QString FinConversion(bool AConErrores);
    static QString Convertidas(int ACantidad);
    static QString NoConvertidas(int ACantidad);
};
