// The connected-users check against the real server.
#include "ConversionTestSupport.h"
#include "DADatabase.h"
#include "DAErrors.h"
#include "DATransaction.h"
#include "FirebirdProcMigracion.h"

#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;


TEST(ChecarUsuariosConectados, ListsEveryForeignAttachmentAndOnlyThose)
{
    ConversionFolder f;
    const std::string file = f.createCompany("Emp");
    TvnxFirebirdProcMigracion proc;
    const auto check = [&] {
        proc.ChecarUsuariosConectados(q(file), ConversionFolder::servidor(), q(testenv::fbUser()),
                                      q(testenv::fbPassword()));
    };

    check(); // only the checker itself (and the server's own attachments)
    EXPECT_TRUE(proc.ListaUsuariosConectados.isEmpty());

    auto first = std::make_unique<ForeignAttachment>(file);
    auto second = std::make_unique<ForeignAttachment>(file);
    try {
        check();
        ADD_FAILURE() << "two foreign attachments were not reported";
    } catch (const TvnxExceptionBDUsuariosConectados& error) {
        ASSERT_EQ(proc.ListaUsuariosConectados.size(), 2);
        const QString line = "Usuario: " + q(testenv::fbUser()).toUpper() + " - Proceso: ";
        for (const QString& l : proc.ListaUsuariosConectados)
            EXPECT_TRUE(l.startsWith(line) && l.endsWith("engine_test_usuarios_conectados")) << l.toStdString();
        EXPECT_EQ(error.Mensaje(), proc.ListaUsuariosConectados.join("\n\r") + "\n\r");
    }

    first.reset();
    second.reset();
    check();
    EXPECT_TRUE(proc.ListaUsuariosConectados.isEmpty());
}

TEST(ChecarUsuariosConectados, MissingFileIsReportedAsSuchButAWrongPasswordIsNot)
{
    ConversionFolder f;
    const std::string file = f.createCompany("Emp");
    TvnxFirebirdProcMigracion proc;
    try {
        proc.ChecarUsuariosConectados(q(f.path("Nada.fdb")), ConversionFolder::servidor(), q(testenv::fbUser()),
                                      q(testenv::fbPassword()));
        ADD_FAILURE() << "a missing file passed";
    } catch (const TvnxExceptionBDNoExiste& error) {
        EXPECT_EQ(error.Mensaje(), "La base de datos no existe.");
    }
    EXPECT_THROW(proc.ChecarUsuariosConectados(q(file), ConversionFolder::servidor(), q(testenv::fbUser()),
                                               "not-the-password"),
                 TvnxDAFirebirdError);
}
