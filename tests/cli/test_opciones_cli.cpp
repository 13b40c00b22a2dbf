/*
 * Tests for AnalizarArgumentos, which turns an argument list into an OpcionesCli value or throws
 * ErrorUso. Each test passes literal argument vectors through the Analizar wrapper. It then checks
 * the fields the parser fills in: mode, data folder, server, company list, security path, the two
 * counts and the output format. Defaults come from a call with only "--datos". Help and version
 * beat every other option. Refused input must throw an ErrorUso whose text names the offending
 * option or value.
 */
#include "OpcionesCli.h"

#include <gtest/gtest.h>

using namespace qm::cli;

namespace {
// Lets a braced list of strings serve as the argument vector; it adds no behaviour to
// AnalizarArgumentos.
OpcionesCli Analizar(std::vector<std::string> args) { return AnalizarArgumentos(args); }
} // namespace

TEST(OpcionesCli, ReadsEveryOptionInBothForms)
{
    // Mixes the "--option value" and "--option=value" forms in one call. The company list "A, B
    // ,C" shows that spaces around each comma-separated name are trimmed.
    const auto o = Analizar({"--datos", "/d", "--servidor=localhost", "--empresas", "A, B ,C", "--seguridad",
                             "/s/security3.fdb"});
    // With neither --listar nor --verificar given, the mode is Convertir.
    EXPECT_EQ(o.modo, Modo::Convertir);
    EXPECT_EQ(o.carpetaDatos, "/d");
    EXPECT_EQ(o.servidor, "localhost");
    EXPECT_TRUE(o.empresasIndicadas);
    EXPECT_EQ(o.empresas, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(o.rutaSeguridad, "/s/security3.fdb");

    EXPECT_EQ(Analizar({"--datos=/d", "--listar"}).modo, Modo::Listar);
    // Order is free: the mode flag may come before --datos.
    EXPECT_EQ(Analizar({"--verificar", "--datos", "/d", "--empresas", "X"}).modo, Modo::Verificar);
    // The defaults: no companies named, empty server and security path, no security-only run, zero
    // for both counts.
    const auto simple = Analizar({"--datos", "/d"});
    EXPECT_FALSE(simple.empresasIndicadas);
    EXPECT_TRUE(simple.servidor.empty());
    EXPECT_TRUE(simple.rutaSeguridad.empty());
    EXPECT_FALSE(simple.soloSeguridad);
    EXPECT_EQ(simple.paralelo, 0); // the machine's default
    EXPECT_EQ(Analizar({"--datos", "/d", "--paralelo", "1"}).paralelo, 1);
    EXPECT_EQ(Analizar({"--datos", "/d", "--paralelo=12"}).paralelo, 12);
    EXPECT_EQ(simple.respaldosALaVez, 0); // paced by what the backups write
    EXPECT_EQ(Analizar({"--datos", "/d", "--respaldos-a-la-vez", "1"}).respaldosALaVez, 1);
    // The two counts are separate fields: giving --paralelo leaves --respaldos-a-la-vez at its own
    // value of 3.
    EXPECT_EQ(Analizar({"--datos", "/d", "--respaldos-a-la-vez=3", "--paralelo", "2"}).respaldosALaVez, 3);

    // --solo-seguridad is accepted here because --seguridad is also given, and it leaves the mode
    // as Verificar.
    const auto solo = Analizar({"--datos", "/d", "--solo-seguridad", "--seguridad", "/s/security3.fdb", "--verificar"});
    EXPECT_TRUE(solo.soloSeguridad);
    EXPECT_EQ(solo.modo, Modo::Verificar);
    // Text is the output format when --formato is absent.
    EXPECT_EQ(simple.formato, Formato::Texto);

    // --conexion takes the place of --datos: no data folder is given and parsing still succeeds.
    const auto conexion = Analizar({"--conexion", "Planta", "--formato=json", "--listar", "--seguridad", "/s"});
    EXPECT_EQ(conexion.conexion, "Planta");
    EXPECT_EQ(conexion.formato, Formato::Json);
    EXPECT_EQ(conexion.modo, Modo::Listar);
}

#ifdef _WIN32
// Windows names a local folder with its drive letter; Firebird reads a
// one-letter prefix there as the drive, never as a server.
TEST(OpcionesCli, ADriveLetterIsPartOfALocalDataFolderOnWindows)
{
    // The drive letter's colon stays in the folder, whereas the same path is refused on other
    // platforms by the error cases below.
    EXPECT_EQ(Analizar({"--datos", "C:\\datos"}).carpetaDatos, "C:\\datos");
    EXPECT_EQ(Analizar({"--datos=D:\\Velantix datos"}).carpetaDatos, "D:\\Velantix datos");
}
#endif

TEST(OpcionesCli, HelpWinsOverEverythingElse)
{
    EXPECT_EQ(Analizar({"--ayuda"}).modo, Modo::Ayuda);
    EXPECT_EQ(Analizar({"--help"}).modo, Modo::Ayuda);
    EXPECT_EQ(Analizar({"-h", "--datos", "/d"}).modo, Modo::Ayuda);
    EXPECT_EQ(Analizar({"--version"}).modo, Modo::Version);
    // Help wins even over an unknown option, which otherwise throws.
    EXPECT_EQ(Analizar({"--datos", "/d", "--ayuda", "--bogus"}).modo, Modo::Ayuda);
    // The usage text must show the value placeholders of the options that take one, and the
    // password variable.
    EXPECT_NE(TextoUso().find("--datos CARPETA"), std::string::npos);
    EXPECT_NE(TextoUso().find("QUILLMAST_PASSWORD"), std::string::npos);
    EXPECT_NE(TextoUso().find("--paralelo N"), std::string::npos);
    EXPECT_NE(TextoUso().find("--respaldos-a-la-vez N"), std::string::npos);
}

TEST(OpcionesCli, UsageErrorsNameTheProblem)
{
    // Pairs arguments that must be refused with a substring of the expected message. Matching only
    // part of the message lets it add context, such as the rejected value "0" for
    // --respaldos-a-la-vez. Out-of-range, negative, non-numeric and overflowing counts all give
    // the same 1 to 64 message.
    const struct {
        std::vector<std::string> args;
        std::string inMessage;
    } casos[] = {
        {{}, "--datos"},
        {{"--servidor", "x"}, "--datos"},
        {{"--datos"}, "Falta el valor de la opción --datos"},
        {{"--datos", "/d", "--bogus"}, "Opción desconocida: --bogus"},
        {{"/d"}, "Opción desconocida: /d"},
        {{"--datos", "/d", "--datos", "/e"}, "más de una vez"},
        {{"--datos", "/d", "--listar", "--verificar"}, "no se pueden usar juntas"},
        {{"--datos", "/d", "--listar", "--empresas", "A"}, "--listar no admite"},
        {{"--datos", "/d", "--empresas", "A,,B"}, "nombre vacío"},
        {{"--datos", "/d", "--empresas", ""}, "necesita un valor"},
        {{"--datos", "/d", "--listar=1"}, "no lleva valor"},
        {{"--datos", "/d", "--password", "secreto"}, "Opción desconocida: --password"},
        {{"--datos", "/d", "--solo-seguridad"}, "--solo-seguridad necesita --seguridad"},
        {{"--datos", "/d", "--seguridad", "/s", "--solo-seguridad", "--empresas", "A"}, "--solo-seguridad no admite"},
        {{"--datos", "/d", "--seguridad", "/s", "--solo-seguridad", "--listar"}, "no admite"},
        {{"--datos", "/d", "--seguridad", "/s", "--solo-seguridad=S"}, "no lleva valor"},
        {{"--datos", "/d", "--paralelo", "0"}, "--paralelo debe ser un número entero de 1 a 64"},
        {{"--datos", "/d", "--paralelo", "65"}, "de 1 a 64"},
        {{"--datos", "/d", "--paralelo", "-2"}, "de 1 a 64"},
        {{"--datos", "/d", "--paralelo", "2x"}, "de 1 a 64"},
        {{"--datos", "/d", "--paralelo", "99999999999999999999"}, "de 1 a 64"},
        {{"--datos", "/d", "--paralelo"}, "Falta el valor de la opción --paralelo"},
        {{"--datos", "/d", "--respaldos-a-la-vez", "0"}, "--respaldos-a-la-vez debe ser un número entero de 1 a 64: 0"},
        {{"--datos", "/d", "--respaldos-a-la-vez", "65"}, "--respaldos-a-la-vez debe ser un número entero de 1 a 64"},
        {{"--datos", "/d", "--respaldos-a-la-vez=dos"}, "--respaldos-a-la-vez debe ser un número entero de 1 a 64"},
        {{"--datos", "/d", "--respaldos-a-la-vez"}, "Falta el valor de la opción --respaldos-a-la-vez"},
#ifndef _WIN32
        // Firebird would read these as a server or a drive, not as this folder.
        // On Windows a drive letter's ':' is part of every local path (below).
        {{"--datos", "C:\\datos"}, "contiene ':'"},
        {{"--datos=servidor:/datos"}, "contiene ':'"},
#endif
        {{"--datos", "/d", "--conexion", "Planta"}, "--conexion no admite --datos"},
        {{"--conexion", "Planta", "--servidor", "localhost"}, "--conexion no admite"},
        {{"--datos", "/d", "--formato", "xml"}, "El formato 'xml' no existe"},
        {{"--datos", "/d", "--empresas", "A, ,B"}, "nombre vacío"},
    };
    // Any exception other than ErrorUso escapes the loop and fails the whole test.
    for (const auto& caso : casos) {
        try {
            AnalizarArgumentos(caso.args);
            // ADD_FAILURE records the accepted arguments but lets the remaining cases run.
            ADD_FAILURE() << "accepted: " << ::testing::PrintToString(caso.args);
        } catch (const ErrorUso& error) {
            EXPECT_NE(std::string(error.what()).find(caso.inMessage), std::string::npos)
                << error.what() << " for " << ::testing::PrintToString(caso.args);
        }
    }
}
