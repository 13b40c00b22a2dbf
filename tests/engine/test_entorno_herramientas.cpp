// What each tool finds in its environment: none of the program's own
// variables, no inherited credentials, and the step's credentials only for the
// tools that attach to a database. Each command is run with env(1) in place
// of the tool, which prints exactly what the tool would have received.
#include "ProcessEnvironment.h"
#include "ToolCommand.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

using namespace qm;

namespace {

// The tool is replaced by env, dropping the arguments and working directory but keeping the spec's
// extra environment. env then prints to outputFile whatever environment runHidden builds. The
// leading newline lets the first variable match the "\nNAME=" searches too.
std::string environmentSeenBy(platform::ProcessSpec spec, const QString& outputFile)
{
    spec.program = "/usr/bin/env";
    spec.args.clear();
    spec.workingDirectory.clear();
    spec.outputFile = outputFile.toStdString();
    // A non-zero exit from env means the process did not run as the tool would have.
    EXPECT_EQ(platform::runHidden(spec), 0);
    std::ifstream in(spec.outputFile);
    std::stringstream text;
    text << in.rdbuf();
    return "\n" + text.str();
}

} // namespace

TEST(EntornoHerramientas, OnlyTheToolsThatAttachGetCredentials)
{
    // What an administrator's shell may hold when the program starts.
    testenv::setVariable("QUILLMAST_PASSWORD", "clave-del-sysdba");
    testenv::setVariable("QUILLMAST_PASSWORD_SEGURIDAD", "clave-de-seguridad");
    testenv::setVariable("QUILLMAST_COMMON_APPDATA", "/algun/lugar");
    testenv::setVariable("ISC_USER", "heredado");
    testenv::setVariable("ISC_PASSWORD", "clave-heredada");
    testenv::setVariable("FIREBIRD_LOCK", "/tmp/bloqueos-fb5"); // the tools' own settings pass

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("env.txt"));
    // Only the isql commands take these credentials; the gbak backup gets the same password as a
    // separate argument.
    const engine::Credenciales credentials{QStringLiteral("SYSDBA"), QStringLiteral("clave-del-paso")};
    const struct {
        const char* tool;
        platform::ProcessSpec spec;
        bool attaches;
    } cases[] = {
        {"backup gbak",
         engine::ComandoRespaldo(QStringLiteral("/fb3"), QStringLiteral("/d/A.fdb"), QStringLiteral("/d/A.fbk"),
                               QStringLiteral("A"), QStringLiteral("clave-del-paso"), out, QStringLiteral("localhost")),
         true},
        {"restore gbak",
         engine::ComandoRestauracion(QStringLiteral("/fb5"), QStringLiteral("/d/A.fbk"), QStringLiteral("/d/A_N.fdb"), out),
         false},
        {"gstat", engine::ComandoGstat(QStringLiteral("/fb3/gstat"), QStringLiteral("/d/A.fdb"), out), false},
        {"extraction isql",
         engine::ComandoExtraccionMetadatos(QStringLiteral("/fb3/isql"), credentials, QStringLiteral("/l/A.sql"),
                                           QStringLiteral("/d/A.fdb"), out),
         true},
        {"replay isql",
         engine::ComandoEjecutarScript(QStringLiteral("/fb5/isql"), QStringLiteral("/l/A.sql"), credentials, out), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string env = environmentSeenBy(c.spec, out);
        // Searching from a line start catches any variable whose name begins with the program's
        // prefix.
        EXPECT_EQ(env.find("\nQUILLMAST_"), std::string::npos) << env;
        EXPECT_EQ(env.find("clave-del-sysdba"), std::string::npos);
        EXPECT_EQ(env.find("clave-de-seguridad"), std::string::npos);
        // The substring matches both inherited values, the user and the password.
        EXPECT_EQ(env.find("heredad"), std::string::npos) << "inherited credentials";
        EXPECT_NE(env.find("\nFIREBIRD_LOCK=/tmp/bloqueos-fb5\n"), std::string::npos);
        EXPECT_EQ(env.find("\nISC_USER=SYSDBA\n") != std::string::npos, c.attaches) << env;
        EXPECT_EQ(env.find("\nISC_PASSWORD=clave-del-paso\n") != std::string::npos, c.attaches) << env;
        // Tools that do not attach get no ISC_PASSWORD at all, not just a different value.
        EXPECT_EQ(env.find("\nISC_PASSWORD=") != std::string::npos, c.attaches);
    }
    // Every variable set above is unset so later tests in the same process do not see them.
    for (const char* name : {"QUILLMAST_PASSWORD", "QUILLMAST_PASSWORD_SEGURIDAD", "QUILLMAST_COMMON_APPDATA",
                             "ISC_USER", "ISC_PASSWORD", "FIREBIRD_LOCK"})
        testenv::unsetVariable(name);
}
