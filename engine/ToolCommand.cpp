#include "ToolCommand.h"

namespace qm::engine {

platform::ProcessSpec toolCommand(const QString& program, const QStringList& arguments,
                                  const QString& workingDirectory, const QString& outputFile,
                                  const std::optional<Credentials>& credentials)
{
    platform::ProcessSpec spec;
    spec.program = program.toStdString();
    for (const QString& a : arguments)
        spec.args.push_back(a.toStdString());
    spec.workingDirectory = workingDirectory.toStdString();
    spec.outputFile = outputFile.toStdString();
    if (credentials) {
        spec.extraEnvironment.emplace_back("ISC_USER", credentials->user.toStdString());
        spec.extraEnvironment.emplace_back("ISC_PASSWORD", credentials->password.toStdString());
    }
    return spec;
}

QString joinPath(const QString& folder, const QString& name)
{
    const QChar sep = QLatin1Char(platform::pathSeparator());
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(sep))
        return folder + name;
    return folder + sep + name;
}

QString toolPath(const QString& folder, const QString& name)
{
    return joinPath(folder, name + QString::fromStdString(platform::executableSuffix()));
}

QString serviceManager(const QString& server)
{
    if (!server.isEmpty())
        return server + QStringLiteral(":service_mgr");
#ifdef _WIN32
    return QStringLiteral("service_mgr");
#else
    return QStringLiteral("localhost:service_mgr");
#endif
}

platform::ProcessSpec backupCommand(const QString& toolsFolder, const QString& database,
                                    const QString& backupFile, const QString& databaseName,
                                    const QString& password, const QString& logFile, const QString& server)
{
    QStringList args{QStringLiteral("-b"), QStringLiteral("-g")};
    // The server's own security database is backed up without the service manager.
    if (databaseName.toLower() != QLatin1String("security3.fdb"))
        args << QStringLiteral("-se") << serviceManager(server);
    args << database << backupFile;
    return toolCommand(toolPath(toolsFolder, QStringLiteral("gbak")), args, toolsFolder, logFile,
                       Credentials{QStringLiteral("SYSDBA"), password});
}

platform::ProcessSpec restoreCommand(const QString& toolsFolder, const QString& backupFile,
                                     const QString& targetDatabase, const QString& logFile)
{
    return toolCommand(toolPath(toolsFolder, QStringLiteral("gbak")),
                       {QStringLiteral("-rep"), QStringLiteral("-c"), backupFile, targetDatabase}, toolsFolder,
                       logFile, std::nullopt);
}

platform::ProcessSpec gstatCommand(const QString& gstatPath, const QString& database, const QString& outputFile)
{
    return toolCommand(gstatPath, {QStringLiteral("-h"), database}, QString(), outputFile, std::nullopt);
}

platform::ProcessSpec metadataExtractionCommand(const QString& isqlPath, const Credentials& credentials,
                                                const QString& scriptFile, const QString& database,
                                                const QString& logFile)
{
    return toolCommand(isqlPath,
                       {QStringLiteral("-x"), QStringLiteral("-a"), QStringLiteral("-ch"), QStringLiteral("ISO8859_1"),
                        QStringLiteral("-o"), scriptFile, database},
                       QString(), logFile, credentials);
}

platform::ProcessSpec scriptRunCommand(const QString& isqlPath, const QString& scriptFile,
                                       const Credentials& credentials, const QString& logFile)
{
    return toolCommand(isqlPath, {QStringLiteral("-i"), scriptFile, QStringLiteral("-ch"), QStringLiteral("ISO8859_1")},
                       QString(), logFile, credentials);
}

} // namespace qm::engine
