// The run's texts as the log shows them, spelled out once here: every other
// test takes them from their helpers, so a slip in a helper shows here.
#include "TextosCorrida.h"
#include "TextosRevision.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(TextosCorrida, EachTextAsTheLogShowsIt)
{
    const QString consulte = QStringLiteral("' en la carpeta 'log' en la ruta en donde está la herramienta de "
                                            "conversión para ver más detalles.");
    const struct {
        const char* caso;
        QString texto, esperado;
    } casos[] = {
        {"delimiter", TvnxTextosCorrida::Delimitador(), QString(64, QLatin1Char('*'))},
        {"Config's title", TvnxTextosCorrida::TituloConversion("Sur", true), "Convirtiendo base de datos Config"},
        {"a company's title", TvnxTextosCorrida::TituloConversion("Sur", false), "Convirtiendo empresa Sur"},
        {"backup", TvnxTextosCorrida::Respaldando("Sur"), "Respaldando la base de datos Sur con la versión actual de Firebird..."},
        {"backed up", TvnxTextosCorrida::Respaldada("Sur"), "Se respaldó la base de datos Sur correctamente."},
        {"restore", TvnxTextosCorrida::Restaurando("Sur"),
         "Restaurando respaldo de base de datos Sur a una base de datos con formato de Firebird 5.0..."},
        {"converted", TvnxTextosCorrida::ConversionExitosa("Sur"), "Conversión de base de datos Sur exitosa."},
        {"backup failed", TvnxTextosCorrida::FalloRespaldo("x.txt"),
         "Ocurrió un error al respaldar la base de datos. Consulte el archivo 'x.txt" + consulte},
        {"restore failed", TvnxTextosCorrida::FalloRestauracion("x.txt"),
         "Ocurrió un error al restaurar el respaldo. Consulte el archivo 'x.txt" + consulte},
        {"structure check", TvnxTextosCorrida::ValidandoEstructura("Sur"),
         "Ocurrió un error al restaurar el respaldo.\r\nValidando estructura de la empresa Sur..."},
        {"metadata failed", TvnxTextosCorrida::FalloExtraccionMetadatos("x.txt"),
         "Ocurrió un error al extraer la metadata de la base de datos. Consulte el archivo 'x.txt" + consulte},
        {"structure failed", TvnxTextosCorrida::FalloValidacionEstructura("x.txt"),
         "Se han detectado problemas al validar la estructura de la base de datos. Consulte el archivo 'x.txt" +
             consulte},
        {"a company with users", TvnxTextosCorrida::EmpresaConUsuarios("Sur"),
         "Existen otros usuarios conectados a la empresa de Sur, no es posible convertir con otras sesiones "
         "activas:\n\r"},
        {"an unexpected error", TvnxTextosCorrida::NoFuePosibleTerminar("E."),
         "No fue posible terminar el proceso de conversión. Ocurrió el siguiente error: \n\rE."},
        {"a file in the way", TvnxTextosCorrida::ArchivoAnteriorExiste("/t/Sur.fdb", "Sur"),
         "Ya existe el archivo '/t/Sur.fdb' de una conversión anterior de Sur; revíselo y retírelo antes de "
         "convertir esta base de datos."},
        {"an earlier file kept", TvnxTextosCorrida::ArchivoAnteriorConservado("Sur.fbk", "Sur_anterior_1.fbk"),
         "El archivo anterior 'Sur.fbk' se conservó como 'Sur_anterior_1.fbk'."},
        {"an interrupted conversion undone", TvnxTextosCorrida::ConversionInterrumpidaDeshecha("Sur", "/d/Sur.fdb", "/d/R/Sur.fbk"),
         "Se encontró una conversión interrumpida de la base de datos Sur y se deshizo: la base de datos original sigue "
         "en '/d/Sur.fdb'; su respaldo está en '/d/R/Sur.fbk'."},
        {"an interrupted conversion finished",
         TvnxTextosCorrida::ConversionInterrumpidaTerminada("Sur", "/d/Sur.fdb", "/d/A/Sur.fdb"),
         "Se encontró una conversión interrumpida de la base de datos Sur y se terminó: la base de datos convertida "
         "está en '/d/Sur.fdb' y la original quedó archivada en '/d/A/Sur.fdb'."},
        {"no errors", TvnxTextosCorrida::FinConversion(false), "El proceso de conversión terminó correctamente."},
        {"with errors", TvnxTextosCorrida::FinConversion(true), "El proceso de conversión terminó con algunos errores."},
        {"none converted", TvnxTextosCorrida::Convertidas(0), ""},
        {"one converted", TvnxTextosCorrida::Convertidas(1), "Se convirtió correctamente 1 base de datos."},
        {"two converted", TvnxTextosCorrida::Convertidas(2), "Se convirtieron correctamente 2 bases de datos."},
        {"none failed", TvnxTextosCorrida::NoConvertidas(0), ""},
        {"one failed", TvnxTextosCorrida::NoConvertidas(1), "No fue posible convertir 1 base de datos."},
        {"two failed", TvnxTextosCorrida::NoConvertidas(2), "No fue posible convertir 2 bases de datos."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.texto.toStdString(), c.esperado.toStdString()) << c.caso;
    EXPECT_EQ(TvnxTextosCorrida::Titulo("T"), (QStringList{QString(64, '*'), "T", QString(64, '*')}));
}

// What each check says it checked, with the system's separators.
TEST(TextosRevision, EachCheckAsItsLineStarts)
{
    const auto nativa = [](const char* ARuta) { return QDir::toNativeSeparators(QString::fromUtf8(ARuta)); };
    const struct {
        const char* caso;
        QString texto, esperado;
    } casos[] = {
        {"run in progress", TvnxTextosRevision::ConversionEnCurso("/d/"), "Ninguna otra conversión en curso en " + nativa("/d/")},
        {"tools", TvnxTextosRevision::Herramientas(5, "/w/Firebird5"),
         "Herramientas de Firebird 5.0 (gbak, gstat, isql) en " + nativa("/w/Firebird5")},
        {"restore workers", TvnxTextosRevision::TrabajadoresRestauracion("/w/Firebird5/firebird.conf"),
         "Procesos por restauración de Firebird 5.0 (MaxParallelWorkers en " + nativa("/w/Firebird5/firebird.conf") + ")"},
        {"security database", TvnxTextosRevision::BdSeguridad("/s/security3.fdb"),
         "Base de datos de seguridad " + nativa("/s/security3.fdb")},
        {"data folder", TvnxTextosRevision::EscrituraDatos("/d/"), "Escritura en la carpeta de datos " + nativa("/d/")},
        {"log folder", TvnxTextosRevision::EscrituraBitacoras("/w/log"), "Escritura en la carpeta de bitácoras " + nativa("/w/log")},
        {"free space", TvnxTextosRevision::Espacio("/d/"), "Espacio libre en la carpeta de datos " + nativa("/d/")},
        {"server", TvnxTextosRevision::EscrituraServidor("/d/Respaldos"),
         "Escritura del servidor de Firebird en la carpeta de respaldos " + nativa("/d/Respaldos")},
        {"attachments", TvnxTextosRevision::UsuariosConectados(false), "Usuarios conectados"},
        {"attachments and security", TvnxTextosRevision::UsuariosConectados(true),
         "Usuarios conectados y base de datos de seguridad"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.texto.toStdString(), c.esperado.toStdString()) << c.caso;
}
