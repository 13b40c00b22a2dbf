/*
 * Tests where three settings are read from. The security database password comes from
 * QUILLMAST_PASSWORD_SEGURIDAD first, then from PasswordBDSeguridad under ClavePasswordSeguridad
 * in the machine-wide store, then from the given default. The window's companies at a time and
 * backups at a time come from values stored under that same key. Each test points the common and
 * local app-data variables at fresh temporary folders, so it starts with nothing stored.
 */
#include "ProcessEnvironment.h"
#include "EmpresasALaVez.h"
#include "PasswordSeguridad.h"
#include "TrabajadoresRestauracion.h"
#include "TxmlRegistry.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(PasswordSeguridad, EnvironmentThenMachineWideSettingThenDefault)
{
    QTemporaryDir common, local;
    testenv::setVariable("QUILLMAST_COMMON_APPDATA", common.path().toUtf8().constData());
    testenv::setVariable("QUILLMAST_LOCAL_APPDATA", local.path().toUtf8().constData());
    // Removed so a password in the process environment cannot hide the stored one checked below.
    testenv::unsetVariable("QUILLMAST_PASSWORD_SEGURIDAD");

    EXPECT_EQ(PasswordBDSeguridadConfigurado("predeterminada"), "predeterminada");
    {
        // The block ends before the lookup, so the registry object is closed and destroyed before
        // the value is read back.
        qm::TxmlRegistry registro;
        registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
        // The true argument lets OpenKey create the key when it is not there yet.
        ASSERT_TRUE(registro.OpenKey(ClavePasswordSeguridad, true));
        registro.WriteString("PasswordBDSeguridad", "del equipo");
        registro.CloseKey();
    }
    EXPECT_EQ(PasswordBDSeguridadConfigurado("predeterminada"), "del equipo");
    testenv::setVariable("QUILLMAST_PASSWORD_SEGURIDAD", "del entorno");
    EXPECT_EQ(PasswordBDSeguridadConfigurado("predeterminada"), "del entorno");
    // Unset again so later tests in the same process do not read it.
    testenv::unsetVariable("QUILLMAST_PASSWORD_SEGURIDAD");
}

TEST(EmpresasALaVez, WindowTakesItsOwnMachineWideSettingDefaultAsTheCommandLine)
{
    QTemporaryDir common, local;
    testenv::setVariable("QUILLMAST_COMMON_APPDATA", common.path().toUtf8().constData());
    testenv::setVariable("QUILLMAST_LOCAL_APPDATA", local.path().toUtf8().constData());
    // The default is derived from the machine's core count, so the expected values depend on where
    // the test runs.
    const int predeterminado = EmpresasALaVezPredeterminado(TvnxTrabajadoresRestauracion::NucleosDelEquipo());
    EXPECT_EQ(EmpresasALaVezVentana(), predeterminado);
    // Invalid values fall back to the default; 1 stays one after the other.
    const std::pair<const char*, int> cases[] = {
        {"4", 4}, {" 2 ", 2}, {"1", 1}, {"64", 64}, {"65", predeterminado}, {"0", predeterminado},
        {"-3", predeterminado}, {"dos", predeterminado}, {"", predeterminado}};
    // Only whole numbers from 1 to 64 are taken, with surrounding blanks trimmed. For example, " 2
    // " gives 2, while "65", "0", "-3", "dos" and "" all give the default.
    for (const auto& [valor, esperado] : cases) {
        {
            qm::TxmlRegistry registro;
            registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registro.OpenKey(ClavePasswordSeguridad, true));
            registro.WriteString("EmpresasALaVez", valor);
            registro.CloseKey();
        }
        EXPECT_EQ(EmpresasALaVezVentana(), esperado) << valor;
    }
}

// The window's backups at a time sit beside its companies at a time: a valid
// number fixes them, anything else leaves them paced by what they write (0);
// neither setting changes the other.
TEST(EmpresasALaVez, WindowTakesBackupsAtATimeFromTheSettingBesideIt)
{
    QTemporaryDir common, local;
    testenv::setVariable("QUILLMAST_COMMON_APPDATA", common.path().toUtf8().constData());
    testenv::setVariable("QUILLMAST_LOCAL_APPDATA", local.path().toUtf8().constData());
    // Nothing stored yet gives 0, not the core-count default used for companies at a time.
    EXPECT_EQ(RespaldosALaVezVentana(), 0);
    const std::pair<const char*, int> cases[] = {{"1", 1}, {" 3 ", 3}, {"64", 64}, {"65", 0},
                                                 {"0", 0}, {"-1", 0},  {"uno", 0}, {"", 0}};
    for (const auto& [valor, esperado] : cases) {
        {
            qm::TxmlRegistry registro;
            registro.SetRootKey(qm::HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(registro.OpenKey(ClavePasswordSeguridad, true));
            registro.WriteString("RespaldosALaVez", valor);
            registro.WriteString("EmpresasALaVez", "5");
            registro.CloseKey();
        }
        EXPECT_EQ(RespaldosALaVezVentana(), esperado) << valor;
        EXPECT_EQ(EmpresasALaVezVentana(), 5) << valor;
    }
}
