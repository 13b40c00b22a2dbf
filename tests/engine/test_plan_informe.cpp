// The run's model both front ends render: the company table's operations,
// the plan a run is to carry out and the report of what became of each
// database of the plan.
#include "ConversionRun.h"
#include "InformeConversion.h"
#include "PlanConversion.h"
#include "RutasDatos.h"
#include "TablaEmpresas.h"

#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

// The trailing slash matters: the report joins this folder directly with ArchivarBDAnterior and
// Respaldos.
const QString kDatos = QStringLiteral("/datos/");

// A company table with ANombres, those in ASeleccionadas selected.
void Llenar(TvnxMemTable& ATabla, const QStringList& ANombres, const QStringList& ASeleccionadas)
{
    // Definir runs first so the table has its fields before any row is added.
    TvnxTablaEmpresas::Definir(ATabla);
    for (const QString& nombre : ANombres)
        TvnxTablaEmpresas::Agregar(ATabla, nombre);
    // Selection runs after all rows exist; it marks each row whose name is in ASeleccionadas.
    TvnxTablaEmpresas::Seleccionar(ATabla, ASeleccionadas);
}

// Turns a plan into one line per database, name then path, with " (seguridad)" on the security
// database, so a whole plan compares as one list.
QStringList Describir(const TvnxPlanConversion& APlan)
{
    QStringList lineas;
    for (const TvnxBDPlaneada& b : APlan.Bases())
        lineas << b.Nombre + QStringLiteral(" ") + b.Ruta + (b.EsSeguridad ? QStringLiteral(" (seguridad)") : QString());
    return lineas;
}

} // namespace

TEST(TablaEmpresas, CountsAndListsTheSelectedRowsWithoutMovingTheCurrentOne)
{
    TvnxMemTable tabla;
    Llenar(tabla, {"Norte", "Sur", "Este"}, {"Sur", "Este"});
    // The current row is set here and checked after the counts and lists to prove they do not move
    // it.
    tabla.SetRecNo(1);
    EXPECT_EQ(TvnxTablaEmpresas::ContarSeleccionadas(tabla), 2);
    EXPECT_EQ(TvnxTablaEmpresas::Seleccionadas(tabla), (QStringList{"Sur", "Este"}));
    EXPECT_EQ(TvnxTablaEmpresas::Nombres(tabla), (QStringList{"Norte", "Sur", "Este"}));
    EXPECT_EQ(tabla.RecNo(), 1);

    TvnxTablaEmpresas::SeleccionarTodas(tabla, true);
    EXPECT_EQ(TvnxTablaEmpresas::Seleccionadas(tabla), (QStringList{"Norte", "Sur", "Este"}));
    TvnxTablaEmpresas::SeleccionarTodas(tabla, false);
    EXPECT_EQ(TvnxTablaEmpresas::ContarSeleccionadas(tabla), 0);
    // Clearing the selection stores "N" in the selected field of the current row.
    EXPECT_EQ(tabla.FieldByName(TvnxTablaEmpresas::CampoSeleccionado())->AsString(), "N");
}

TEST(PlanConversion, ConfigUnlessConvertedThenTheSecurityDatabaseThenTheSelectedCompanies)
{
    const TvnxRutasDatos rutas(kDatos);
    const QString config = rutas.Config() + " ";
    const struct {
        const char* caso;
        QStringList convertidas;
        QString seguridad; // empty: not converted
        bool soloSeguridad;
        QStringList seleccionadas;
        // In the first case the selection is Sur then Norte, yet the plan lists Norte before Sur:
        // companies follow the table's order, not the selection's. Config, the security database
        // and companies come in that order.
        QStringList plan;
    } casos[] = {
        {"everything", {}, "/fb/security3.fdb", false, {"Sur", "Norte"},
         {"Config " + rutas.Config(), "security3.fdb /fb/security3.fdb (seguridad)", "Norte " + rutas.Empresa("Norte"),
          "Sur " + rutas.Empresa("Sur")}},
        {"Config converted already", {"Config", "Oeste"}, "", false, {"Sur"}, {"Sur " + rutas.Empresa("Sur")}},
        {"a company named Config is not Config", {}, "", false, {"Config"},
         {"Config " + rutas.Config(), "Config " + rutas.Empresa("Config")}},
        {"only the security database", {}, "/fb/security3.fdb", true, {"Norte"},
         {"security3.fdb /fb/security3.fdb (seguridad)"}},
        {"nothing left", {"Config"}, "", false, {}, {}},
    };
    // Each case gets a fresh table holding Norte, Sur and Config. The Config database is planned
    // unless convertidas names it, and a selected company called Config is planned as well, under
    // its company path. Oeste in convertidas matches no row and changes nothing.
    for (const auto& c : casos) {
        TvnxMemTable tabla;
        Llenar(tabla, {"Norte", "Sur", "Config"}, c.seleccionadas);
        TvnxDatosConversion datos;
        datos.RutaDirDatos = kDatos;
        // A non-empty path turns the security database on; its plan name is the file name,
        // security3.fdb.
        datos.ConvertirBdSeguridad = !c.seguridad.isEmpty();
        datos.RutaBdSeguridad = c.seguridad;
        // With SoloBdSeguridad, only the security database is planned: the selected Norte and the
        // Config database are left out.
        datos.SoloBdSeguridad = c.soloSeguridad;
        const TvnxPlanConversion plan = TvnxPlanConversion::Armar(datos, tabla, c.convertidas);
        EXPECT_EQ(Describir(plan), c.plan) << c.caso;
        // Vacio must agree with the description: true exactly when nothing is planned, as in the
        // last case.
        EXPECT_EQ(plan.Vacio(), c.plan.isEmpty()) << c.caso;
    }
}

TEST(InformeConversion, EveryDatabaseOfThePlanEndsWithOneTrueLineMatchedByItsFile)
{
    const TvnxRutasDatos rutas(kDatos);
    TvnxMemTable tabla;
    // With all rows selected, the plan holds six databases: Config, security3.fdb, then the
    // companies Config, Hecha, Rota and Sur.
    Llenar(tabla, {"Config", "Hecha", "Rota", "Sur"}, {"Config", "Hecha", "Rota", "Sur"});
    TvnxDatosConversion datos;
    datos.RutaDirDatos = kDatos;
    datos.ConvertirBdSeguridad = true;
    datos.RutaBdSeguridad = QStringLiteral("/fb/security3.fdb");
    const TvnxPlanConversion plan = TvnxPlanConversion::Armar(datos, tabla, {});

    // Each call builds a fresh report from the same plan, so the two checks below do not share
    // lines.
    const auto informe = [&](const QList<TvnxResultadoBD>& AResultados) {
        TvnxInformeConversion i;
        i.AnotarResultados(plan, AResultados, kDatos);
        return i.LineasInforme();
    };
    const QString delim(64, QLatin1Char('*'));
    const QStringList cabecera{delim, "Informe de la conversión", delim};
    const QStringList lugares{"Bases de datos originales archivadas en: " + kDatos + "ArchivarBDAnterior",
                              "Respaldos en: " + kDatos + "Respaldos"};

    // Config failed, the company named Config converted: each keeps its own line.
    const QList<TvnxResultadoBD> resultados{
        {"Config", rutas.Config(), TvnxEstadoBD::Fallida, "El usuario canceló el proceso de conversión.", false, ""},
        {"security3.fdb", "/fb/security3.fdb", TvnxEstadoBD::Convertida, "", true, ""},
        {"Hecha", rutas.Empresa("Hecha"), TvnxEstadoBD::YaConvertida, "", false, ""},
        {"Config", rutas.Empresa("Config"), TvnxEstadoBD::Convertida, "", false, ""},
        {"Rota", rutas.Empresa("Rota"), TvnxEstadoBD::Fallida, "La base de datos no existe.", false, ""},
    };
    const QStringList convertidaYFallida{
        "Config: no se pudo convertir: El usuario canceló el proceso de conversión.", "security3.fdb: convertida",
        "Config: convertida", "Hecha: ya estaba convertida", "Rota: no se pudo convertir: La base de datos no existe.",
        "Sur: no se intentó"};
    // These two lines come last and only because the security database converted; the empty run
    // below omits them.
    const QStringList seguridad{"Base de datos de seguridad nueva: " + rutas.RutasBdSeguridad().RutaNueva,
                                "Recuerde: security5.fdb no se instala solo; cópiela a mano a la instalación de "
                                "Firebird 5.0 con el servidor detenido."};
    EXPECT_EQ(informe(resultados), cabecera + convertidaYFallida + lugares + seguridad);

    // Nothing reached: every database not attempted, no security5.fdb.
    const QStringList nada{"Config: no se intentó", "security3.fdb: no se intentó", "Config: no se intentó",
                           "Hecha: no se intentó",  "Rota: no se intentó",          "Sur: no se intentó"};
    EXPECT_EQ(informe({}), cabecera + nada + lugares);
}
