/*
 * Builds the process description for each Firebird tool run, plus the path and attachment strings
 * those runs need. Each Comando* function only picks a program, an ordered argument list and
 * whether credentials go along, then hands them to ComandoHerramienta, which is the single place
 * where the environment is shaped. UnirRuta underlies every tool path, and AdministradorServicios
 * and ConexionArchivo make the same server choice for service and file attachments. The
 * fault-point functions read one environment variable at each call, so a test can change it
 * between runs without restarting anything.
 */
#include "ToolCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::engine {

// Arguments keep their order because gbak and isql read the trailing database and file names by
// position. An empty std::optional adds no ISC_USER or ISC_PASSWORD at all, so restores, gstat and
// version queries run with no credentials.
platform::ProcessSpec ComandoHerramienta(const QString& APrograma, const QStringList& AArgumentos,
                                         const QString& ACarpetaTrabajo, const QString& AArchivoSalida,
                                         const std::optional<Credenciales>& ACredenciales)
{
    platform::ProcessSpec spec;
    spec.program = APrograma.toStdString();
    for (const QString& argumento : AArgumentos)
        spec.args.push_back(argumento.toStdString());
    spec.workingDirectory = ACarpetaTrabajo.toStdString();
    spec.outputFile = AArchivoSalida.toStdString();
    // Nothing of the program's own settings (passwords among them) and no
    // inherited credentials reach a tool; a tool that attaches gets exactly
    // the credentials of its step.
    spec.removedEnvironment = {"QUILLMAST_*", "ISC_USER", "ISC_PASSWORD"};
    // Paths and names travel as UTF-8: the tool must read them so whatever
    // locale the program itself was started with.
    spec.extraEnvironment = platform::utf8ToolEnvironment();
    if (ACredenciales) {
        spec.extraEnvironment.emplace_back("ISC_USER", ACredenciales->Usuario.toStdString());
        spec.extraEnvironment.emplace_back("ISC_PASSWORD", ACredenciales->Password.toStdString());
    }
    return spec;
}

// Examples with '/': ("/opt/fb/", "gbak") gives "/opt/fb/gbak" and ("/opt/fb", "gbak") gives the
// same. An empty folder returns the bare name, which the process then resolves relative to its
// working folder.
QString UnirRuta(const QString& ACarpeta, const QString& ANombre)
{
    const QChar sep = QLatin1Char(platform::pathSeparator());
    if (ACarpeta.isEmpty())
        return ANombre;
    if (ACarpeta.endsWith(sep))
        return ACarpeta + ANombre;
    return ACarpeta + sep + ANombre;
}

// The suffix is added to the name before joining, so the separator check in UnirRuta only ever
// looks at the folder.
QString RutaHerramienta(const QString& ACarpeta, const QString& ANombre)
{
    return UnirRuta(ACarpeta, ANombre + QString::fromStdString(platform::executableSuffix()));
}

QString AdministradorServicios(const QString& AServidor)
{
    // Example: "db1/3051" gives "db1/3051:service_mgr", which reaches that server's own port.
    if (!AServidor.isEmpty())
        return AServidor + QStringLiteral(":service_mgr");
#ifdef _WIN32
    return QStringLiteral("service_mgr");
#else
    return QStringLiteral("localhost:service_mgr");
#endif
}

QString ConexionArchivo(const QString& AServidor, const QString& ARuta)
{
    // Example: ("db1", "/data/a.fdb") gives "db1:/data/a.fdb".
    if (!AServidor.isEmpty())
        return AServidor + QLatin1Char(':') + ARuta;
#ifdef _WIN32
    return QStringLiteral("xnet://") + ARuta;
#else
    return QStringLiteral("localhost:") + ARuta;
#endif
}

// Always SYSDBA with APassword. The security-database test looks at ANombreBD, not ABaseDatos, and
// ignores case, so the caller must pass the bare file name: "SECURITY3.FDB" also skips the service
// manager.
platform::ProcessSpec ComandoRespaldo(const QString& ACarpetaHerramientas, const QString& ABaseDatos,
                                      const QString& AArchivoRespaldo, const QString& ANombreBD,
                                      const QString& APassword, const QString& AArchivoLog,
                                      const QString& AServidor)
{
    // Without the database's own triggers: an ON CONNECT or ON TRANSACTION
    // COMMIT trigger that writes would change the original after its backup
    // was read, and the counts would no longer match.
    QStringList argumentos{QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-nodbtriggers")};
    // The server's own security database is backed up without the service manager.
    if (ANombreBD.toLower() != QLatin1String("security3.fdb"))
        argumentos << QStringLiteral("-se") << AdministradorServicios(AServidor);
    // The service-manager pair comes before the two positional names; gbak takes the first
    // positional name as the source and the second as the backup file.
    argumentos << ABaseDatos << AArchivoRespaldo;
    return ComandoHerramienta(RutaHerramienta(ACarpetaHerramientas, QStringLiteral("gbak")), argumentos,
                              ACarpetaHerramientas, AArchivoLog, Credenciales{QStringLiteral("SYSDBA"), APassword});
}

platform::ProcessSpec ComandoRestauracion(const QString& ACarpetaHerramientas, const QString& AArchivoRespaldo,
                                          const QString& ABaseDatosDestino, const QString& AArchivoLog,
                                          int ATrabajadores)
{
    // "-k": no shadow is created. The original's shadow files stay where they
    // are, with the original; creating the new file's would collide with them
    // ("File exists"). The run names them so they can be created again.
    QStringList argumentos{QStringLiteral("-rep"), QStringLiteral("-c"), QStringLiteral("-k")};
    // One worker, zero or a negative count all leave out "-par", so a caller that passes 4 gets
    // "-par 4" and one that passes 1 gets gbak's default.
    if (ATrabajadores > 1)
        argumentos << QStringLiteral("-par") << QString::number(ATrabajadores);
    argumentos << AArchivoRespaldo << ABaseDatosDestino;
    return ComandoHerramienta(RutaHerramienta(ACarpetaHerramientas, QStringLiteral("gbak")), argumentos,
                              ACarpetaHerramientas, AArchivoLog, std::nullopt);
}

platform::ProcessSpec ComandoGstat(const QString& ARutaGstat, const QString& ABaseDatos,
                                   const QString& AArchivoSalida)
{
    // "-h" limits gstat to the header page. There are no credentials and no working folder.
    return ComandoHerramienta(ARutaGstat, {QStringLiteral("-h"), ABaseDatos}, QString(), AArchivoSalida,
                              std::nullopt);
}

platform::ProcessSpec ComandoExtraccionMetadatos(const QString& ARutaIsql, const Credenciales& ACredenciales,
                                                 const QString& AArchivoScript, const QString& ABaseDatos,
                                                 const QString& AArchivoLog)
{
    // The metadata script is written as ISO8859_1, and the script run below reads with the same
    // character set. The counts instead use UTF8.
    return ComandoHerramienta(ARutaIsql,
                              {QStringLiteral("-x"), QStringLiteral("-a"), QStringLiteral("-nodbtriggers"), QStringLiteral("-ch"),
                               QStringLiteral("ISO8859_1"), QStringLiteral("-o"), AArchivoScript, ABaseDatos},
                              QString(), AArchivoLog, ACredenciales);
}

platform::ProcessSpec ComandoVerificarConexion(const QString& ARutaIsql, const Credenciales& ACredenciales,
                                                const QString& ABaseDatos, const QString& AArchivoLog)
{
    // With "-q" and "-b" and no input file, isql attaches, meets end of input and exits, so the
    // exit code reflects the attachment alone.
    return ComandoHerramienta(ARutaIsql, {QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-nodbtriggers"), ABaseDatos}, QString(),
                              AArchivoLog, ACredenciales);
}

platform::ProcessSpec ComandoEjecutarScript(const QString& ARutaIsql, const QString& AArchivoScript,
                                            const Credenciales& ACredenciales, const QString& AArchivoLog)
{
    // No database is named on the command line, so whatever the script attaches to or creates is
    // named inside the script itself.
    return ComandoHerramienta(ARutaIsql,
                              {QStringLiteral("-i"), AArchivoScript, QStringLiteral("-ch"), QStringLiteral("ISO8859_1")},
                              QString(), AArchivoLog, ACredenciales);
}

platform::ProcessSpec ComandoConteos(const QString& ARutaIsql, const QString& AArchivoScript,
                                     const QString& ABaseDatos, const Credenciales& ACredenciales,
                                     const QString& AArchivoLog)
{
    // UTF8 here, unlike the ISO8859_1 runs, so names in the count script are read as UTF-8.
    return ComandoHerramienta(ARutaIsql, {QStringLiteral("-q"), QStringLiteral("-nodbtriggers"), QStringLiteral("-i"),
                                          AArchivoScript, QStringLiteral("-ch"), QStringLiteral("UTF8"), ABaseDatos},
                              QString(), AArchivoLog, ACredenciales);
}

bool EsPuntoDeFalla(const char* APunto)
{
    // The match is exact and case-sensitive. When the variable is unset, no point matches.
    const char* pedido = std::getenv("QUILLMAST_FAULT_POINT");
    return pedido != nullptr && std::strcmp(pedido, APunto) == 0;
}

void PuntoDeFalla(const char* APunto)
{
    if (EsPuntoDeFalla(APunto)) {
        // All C streams are flushed first so lines already written survive. std::_Exit then skips
        // destructors and atexit handlers, so no clean-up runs, and the process ends with this
        // fixed code.
        std::fflush(nullptr);
        std::_Exit(137);
    }
}

bool FallaEnPunto(const char* APunto)
{
    const char* pedido = std::getenv("QUILLMAST_FAULT_POINT");
    // Example: "fail:respaldo" matches APunto "respaldo". It does not trigger PuntoDeFalla for
    // that point, because the strings differ.
    return pedido != nullptr && std::strncmp(pedido, "fail:", 5) == 0 && std::strcmp(pedido + 5, APunto) == 0;
}

} // namespace qm::engine
