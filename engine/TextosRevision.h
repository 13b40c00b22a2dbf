#pragma once
// What each check before a run says it checked, as its line starts
// ("<what> ... ok"), built here once: the checks, the run and the tests that
// expect their lines all take them from these functions. Paths are shown
// with the system's separators.
#include <QString>

class TvnxTextosRevision {
public:
    static QString ConversionEnCurso(const QString& ARutaDirDatos);
    // AVersionMayor: 3 or 5; ACarpeta: the tools' folder.
    static QString Herramientas(int AVersionMayor, const QString& ACarpeta);
    // ARutaConfiguracion: the firebird.conf of the Firebird 5.0 tools.
    static QString TrabajadoresRestauracion(const QString& ARutaConfiguracion);
    static QString BdSeguridad(const QString& ARuta);
    static QString EscrituraDatos(const QString& ARutaDirDatos);
    static QString EscrituraBitacoras(const QString& ACarpetaLog);
    static QString Espacio(const QString& ARutaDirDatos);
    static QString EscrituraServidor(const QString& ACarpetaRespaldos);
    // The attachment check, with the security database when it is converted too.
    static QString UsuariosConectados(bool AConSeguridad);

    // Why a check failed, as its line ends ("... <reason>").
    static QString CarpetaNoExiste(const QString& ACarpeta);
    static QString FaltaHerramienta(const QString& ARuta);
    static QString HerramientaSinVersion(const QString& ARuta);
    // AVersion: the version the tool reported; AVersionMayor: the one expected (3 or 5).
    static QString HerramientaDeOtraVersion(const QString& ARuta, const QString& AVersion, int AVersionMayor);
    static QString NoEsCarpeta(const QString& ACarpeta);
    static QString SinPermisoEscritura(const QString& ACarpeta);
    static QString EspacioNoConsultado(const QString& ARutaDirDatos);
    // ALibre, ANecesario: sizes as TvnxVerificacionPrevia::TextoTamano writes them;
    // ARutaMayor: the largest database, the one the estimate is for.
    static QString EspacioInsuficiente(const QString& ALibre, const QString& ANecesario, const QString& ARutaMayor);
    // The server's check: no database it could back up, the backups' folder
    // unusable, or the server could not write there (ARutaConfig: Config,
    // whose owner the server's account must be).
    static QString SinBaseParaRespaldar();
    static QString CarpetaRespaldosNoPreparable(const QString& ACarpeta);
    static QString ServidorNoEscribe(const QString& ACarpeta, const QString& ARutaConfig);
    // The server's check is not made while an earlier check failed.
    static QString NoComprobado();
};
