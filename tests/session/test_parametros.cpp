/*
 * Checks TvnxParametrosLineaComando, which takes the database path, company id, user, password and
 * connection name from the arguments after the program name, in that order. The arguments come
 * either from a given list or, by default, from the running QCoreApplication; a company id that is
 * not an integer makes construction throw.
 */
#include "ParametrosDeSesion.h"
#include "ParametrosLineaComando.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

// One table row: the argument list and the five values expected from it.
struct CasoLinea {
    QStringList argumentos;
    QString databasePath;
    int empresaId;
    QString usuario;
    QString password;
    QString nombreConexion;
};

TEST(TvnxParametrosLineaComando, ReadsPositionalArguments)
{
    // Rows show that missing arguments give empty strings and id 0, even for an empty list. An
    // empty id also reads as 0, a negative id is kept, and anything after the fifth argument is
    // ignored.
    const std::vector<CasoLinea> casos = {
        {{"prog"}, "", 0, "", "", ""},
        {{}, "", 0, "", "", ""},
        {{"prog", "C:\\Datos\\"}, "C:\\Datos\\", 0, "", "", ""},
        {{"prog", "srv:C:\\Datos\\", "7", "SYSDBA"}, "srv:C:\\Datos\\", 7, "SYSDBA", "", ""},
        {{"prog", "p", "", "u"}, "p", 0, "u", "", ""},
        {{"prog", "p", "-3", "u", "clave", "Mi conexión"}, "p", -3, "u", "clave", "Mi conexión"},
        {{"prog", "p", "12", "u", "clave", "Conexión", "extra"}, "p", 12, "u", "clave", "Conexión"},
    };
    for (const CasoLinea& c : casos) {
        SCOPED_TRACE(c.argumentos.join('|').toStdString());
        const TvnxParametrosLineaComando p(c.argumentos);
        EXPECT_EQ(p.DatabasePath(), c.databasePath);
        EXPECT_EQ(p.EmpresaId(), c.empresaId);
        EXPECT_EQ(p.Usuario(), c.usuario);
        EXPECT_EQ(p.Password(), c.password);
        EXPECT_EQ(p.NombreConexion(), c.nombreConexion);
    }
}

TEST(TvnxParametrosLineaComando, NonIntegerCompanyIdFailsConstruction)
{
    // Each bad id must throw std::invalid_argument with this exact text. "99999999999" is beyond
    // the range of int, so overflow is treated like non-numeric text.
    for (const char* malo : {"abc", "12abc", "1.5", "99999999999"}) {
        SCOPED_TRACE(malo);
        try {
            TvnxParametrosLineaComando p(QStringList{"prog", "p", malo});
            ADD_FAILURE() << "no conversion error";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid integer value").arg(malo));
        }
    }
}

// With no QCoreApplication alive, the default constructor finds no arguments and yields empties.
// Once one exists, it reads that application's arguments.
TEST(TvnxParametrosLineaComando, DefaultConstructionReadsTheProgramsCommandLine)
{
    {
        const TvnxParametrosLineaComando sinAplicacion;
        EXPECT_TRUE(sinAplicacion.DatabasePath().isEmpty());
        EXPECT_EQ(sinAplicacion.EmpresaId(), 0);
    }
    // The strings are writable arrays because QCoreApplication takes char*. argc counts six
    // arguments and leaves out the closing null, and both must outlive app.
    char a0[] = "prog", a1[] = "/datos/", a2[] = "5", a3[] = "ana", a4[] = "secreto", a5[] = "Oficina";
    char* argv[] = {a0, a1, a2, a3, a4, a5, nullptr};
    int argc = 6;
    QCoreApplication app(argc, argv);
    const TvnxParametrosLineaComando p;
    EXPECT_EQ(p.DatabasePath(), QStringLiteral("/datos/"));
    EXPECT_EQ(p.EmpresaId(), 5);
    EXPECT_EQ(p.Usuario(), QStringLiteral("ana"));
    EXPECT_EQ(p.Password(), QStringLiteral("secreto"));
    EXPECT_EQ(p.NombreConexion(), QStringLiteral("Oficina"));
}
