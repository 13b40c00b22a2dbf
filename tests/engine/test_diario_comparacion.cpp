// The journal of a conversion and the comparison of the counts, on their own.
#include "ComparacionDatos.h"
#include "DiarioMigracion.h"
#include "RutasDatos.h"
#include "TextosCorrida.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures: gtest prints QString as its text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// PrintTo sits inside Qt's namespace so that gtest finds it by argument-dependent lookup for
// QString; declared elsewhere, it would not be picked and failures would not print the string's
// text.
QT_END_NAMESPACE

namespace {

// Overwrites the file with exactly ATexto. The ASSERT_TRUE only returns from this helper on
// failure, so the calling test goes on and fails on its own later checks.
void Escribir(const QString& ARuta, const QByteArray& ATexto)
{
    QFile f(ARuta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ATexto);
}

// A file that cannot be opened reads as an empty array rather than failing, so a missing journal
// simply never contains the expected lines.
QByteArray Leer(const QString& ARuta)
{
    QFile f(ARuta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each phase writes the journal, checks that the stored paths are relative to the data folder and
// that the folder identifier is stored, then reads every field back.
TEST(DiarioMigracion, WrittenRelativeToTheDataFolderAndReadBackForBothPhases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TvnxRutasDatos rutas(TvnxRutasDatos::CarpetaDatos(dir.path()));
    const auto m = rutas.RutasMigracion(QStringLiteral("Sur 2"), false);
    ASSERT_TRUE(QDir().mkpath(m.CarpetaTrabajo));
    TvnxDiarioMigracion d;
    d.Nombre = QStringLiteral("Sur 2");
    d.Original = m.RutaBD;
    // Three thousand million is beyond the 32-bit int range, so the round trip shows the size is
    // kept as a 64-bit value.
    d.Tamano = 3000000000LL;
    d.Archivada = m.RutaArchivada;
    d.Nueva = m.RutaNueva;
    d.Respaldo = m.RutaRespaldo;
    for (const auto fase : {TvnxDiarioMigracion::TFase::Preparacion, TvnxDiarioMigracion::TFase::Intercambio}) {
        d.Fase = fase;
        // The second pass overwrites the first phase's journal at the same path, so each read sees
        // only the phase just written.
        d.Escribir(m.RutaDiario, rutas, QStringLiteral("id-1"));
        const QByteArray texto = Leer(m.RutaDiario);
        // The newline on each side pins the key to a whole line, so a value that merely contains
        // the text does not pass.
        EXPECT_TRUE(texto.contains("\ncarpeta=id-1\n")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("\noriginal=Sur 2.fdb\n")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("\nnueva=TrabajoConversion/Sur 2.fdb\n")) << texto.toStdString();
        const auto leido = TvnxDiarioMigracion::Leer(m.RutaDiario, rutas, QStringLiteral("id-1"));
        ASSERT_TRUE(leido.Diario.has_value()) << leido.Problema.toStdString();
        EXPECT_EQ(leido.Diario->Nombre, d.Nombre);
        EXPECT_FALSE(leido.Diario->EsConfig);
        EXPECT_EQ(leido.Diario->Original, d.Original);
        EXPECT_EQ(leido.Diario->Tamano, d.Tamano);
        EXPECT_EQ(leido.Diario->Archivada, d.Archivada);
        EXPECT_EQ(leido.Diario->Nueva, d.Nueva);
        EXPECT_EQ(leido.Diario->Respaldo, d.Respaldo);
        EXPECT_EQ(leido.Diario->Fase, fase);
    }
    EXPECT_EQ(QDir(m.CarpetaTrabajo).entryList(QDir::Files), QStringList{QStringLiteral("Sur 2.diario")}); // no temporary left

    // A copy of the data folder reads the same journal as naming its own files.
    QTemporaryDir copia;
    // The copy is a different folder read with the same identifier. The relative names resolve
    // against the reader's folder, so Original comes out as the copy's own Empresa path and not as
    // the path in dir.
    const TvnxRutasDatos rutasCopia(TvnxRutasDatos::CarpetaDatos(copia.path()));
    const auto leidoEnCopia = TvnxDiarioMigracion::Leer(m.RutaDiario, rutasCopia, QStringLiteral("id-1"));
    ASSERT_TRUE(leidoEnCopia.Diario.has_value());
    EXPECT_EQ(leidoEnCopia.Diario->Original, rutasCopia.Empresa(QStringLiteral("Sur 2")));

    // A newer version never put in place goes with the journal.
    Escribir(TvnxDiarioMigracion::Temporal(m.RutaDiario), "diario de conversion 2\n");
    // Eliminar removes both the journal and the pending Temporal file. The listing includes
    // QDir::System so that entries which are not ordinary files would also be counted.
    EXPECT_TRUE(TvnxDiarioMigracion::Eliminar(m.RutaDiario));
    EXPECT_TRUE(QDir(m.CarpetaTrabajo).entryList(QDir::Files | QDir::System).isEmpty());
    // Removing when nothing is there still returns true, so a caller can call Eliminar again
    // without treating the second call as a failure.
    EXPECT_TRUE(TvnxDiarioMigracion::Eliminar(m.RutaDiario)); // already gone
    EXPECT_FALSE(TvnxDiarioMigracion::Leer(m.RutaDiario, rutas, QStringLiteral("id-1")).Diario.has_value());
}

// Every case overwrites the same journal path and is read with identifier id-1. The expected
// Problema text must match exactly, and an empty one means the journal is accepted.
TEST(DiarioMigracion, AJournalThatCouldReachOutsideItsDataFolderIsRefusedWithTheReason)
{
    QTemporaryDir dir, otra;
    ASSERT_TRUE(dir.isValid() && otra.isValid());
    const QString datos = TvnxRutasDatos::CarpetaDatos(dir.path());
    const TvnxRutasDatos rutas(datos);
    const auto m = rutas.RutasMigracion(QStringLiteral("Config"), true);
    ASSERT_TRUE(QDir().mkpath(m.CarpetaTrabajo));
    // The fields after original are shared by every version 2 case, so changing them here changes
    // what all those cases test.
    const QByteArray resto = "tamano=1\narchivada=ArchivarBDAnterior/System/Config.fdb\nnueva=TrabajoConversion/"
                             "System/Config.fdb\nrespaldo=Respaldos/System/Config_MIGRACION.fbk\nfase=intercambio\n";
    // Builds a version 2 journal with relative paths. The config flag is S only when the name is
    // exactly Config, so the case with the name "../fuera" carries N.
    const auto v2 = [&](const QByteArray& AId, const QByteArray& ANombre, const QByteArray& AOriginal) {
        return "diario de conversion 2\ncarpeta=" + AId + "\nnombre=" + ANombre + "\nconfig=" +
               (ANombre == "Config" ? "S" : "N") + "\noriginal=" + AOriginal + "\n" + resto;
    };
    // The earlier format: absolute paths, no identifier.
    const auto v1 = [&](const QString& ACarpeta) {
        // Paths come from RutasMigracion of the given folder. So v1(dir.path()) names this
        // folder's own files as absolute paths, and v1(otra.path()) names another folder's.
        const auto a = TvnxRutasDatos(TvnxRutasDatos::CarpetaDatos(ACarpeta)).RutasMigracion(QStringLiteral("Config"), true);
        return ("diario de conversion 1\nnombre=Config\nconfig=S\noriginal=" + a.RutaBD + "\ntamano=1\narchivada=" +
                a.RutaArchivada + "\nnueva=" + a.RutaNueva + "\nrespaldo=" + a.RutaRespaldo + "\nfase=intercambio\n")
            .toUtf8();
    };
    const struct {
        const char* what;
        QByteArray text;
        QString problem; // empty: used
    } cases[] = {
        {"this folder's journal", v2("id-1", "Config", "System/Config.fdb"), ""},
        {"the earlier format naming this folder's files", v1(dir.path()), ""},
        {"empty", "", "no es un diario de conversión completo"},
        {"half written", v2("id-1", "Config", "System/Config.fdb").left(60), "no es un diario de conversión completo"},
        {"no phase", v2("id-1", "Config", "System/Config.fdb").replace("fase=intercambio\n", ""),
         "no es un diario de conversión completo"},
        {"unknown phase", v2("id-1", "Config", "System/Config.fdb").replace("fase=intercambio", "fase=otra"),
         "no es un diario de conversión completo"},
        {"no size", v2("id-1", "Config", "System/Config.fdb").replace("tamano=1\n", ""),
         "no es un diario de conversión completo"},
        {"another data folder's", v2("id-2", "Config", "System/Config.fdb"),
         "es de otra carpeta de datos: su identificador no es el de esta"},
        {"no identifier", v2("", "Config", "System/Config.fdb"),
         "es de otra carpeta de datos: su identificador no es el de esta"},
        {"an absolute name", v2("id-1", "Config", "/etc/passwd"), "nombra la ruta absoluta '/etc/passwd'"},
        {"a drive letter", v2("id-1", "Config", "C:/Windows/win.ini"), "nombra la ruta absoluta 'C:/Windows/win.ini'"},
        {"a name that climbs out", v2("id-1", "Config", "System/../../fuera.fdb"),
         "nombra el nombre 'System/../../fuera.fdb', que sale de la carpeta de datos"},
        {"a backslash", v2("id-1", "Config", "System\\..\\..\\fuera.fdb"),
         "nombra el nombre 'System\\..\\..\\fuera.fdb', con una barra invertida"},
        {"another file of the data folder", v2("id-1", "Config", "ACME.fdb"),
         "nombra 'ACME.fdb', que no es el archivo de la base de datos Config"},
        {"a company name that is a path", v2("id-1", "../fuera", "System/Config.fdb"),
         "nombra la base de datos '../fuera', que no es un nombre válido"},
        {"the earlier format naming another folder (a copy's source)", v1(otra.path()),
         "nombra '" + TvnxRutasDatos(TvnxRutasDatos::CarpetaDatos(otra.path())).Config() +
             "', que no es un archivo de esta carpeta de datos para la base de datos Config"},
    };
    // When a journal is accepted, Original must come out as rutas.Config(). This holds whether the
    // journal stored the relative name (version 2) or this folder's absolute path (version 1).
    for (const auto& c : cases) {
        Escribir(m.RutaDiario, c.text);
        const auto leido = TvnxDiarioMigracion::Leer(m.RutaDiario, rutas, QStringLiteral("id-1"));
        EXPECT_EQ(leido.Problema, c.problem) << c.what;
        EXPECT_EQ(leido.Diario.has_value(), c.problem.isEmpty()) << c.what;
        if (leido.Diario) {
            EXPECT_EQ(leido.Diario->Original, rutas.Config()) << c.what;
        }
    }

    // A link in the journal's place is not this program's file.
    Escribir(m.RutaDiario, v2("id-1", "Config", "System/Config.fdb"));
#ifndef _WIN32
    // POSIX only: on Windows QFile::link makes a shortcut, an ordinary file
    // no reader follows, and the emulator the Windows tests run under makes
    // no symbolic links.
    const QString enlace = m.CarpetaTrabajo + QStringLiteral("/Otra.diario");
    // On POSIX, QFile::link makes a symbolic link. Its target is a journal that is accepted, yet
    // reading through the link is refused with its own reason.
    ASSERT_TRUE(QFile::link(m.RutaDiario, enlace));
    EXPECT_EQ(TvnxDiarioMigracion::Leer(enlace, rutas, QStringLiteral("id-1")).Problema,
              QStringLiteral("no es un archivo propio de la conversión"));
#endif

    // Set aside: kept under a name no journal has, never read again as one.
    const QString apartado = TvnxDiarioMigracion::Apartar(m.RutaDiario);
    ASSERT_FALSE(apartado.isEmpty());
    EXPECT_TRUE(apartado.startsWith(TvnxDiarioMigracion::PrefijoApartado(m.RutaDiario)));
    EXPECT_FALSE(QFile::exists(m.RutaDiario));
    EXPECT_EQ(Leer(apartado), v2("id-1", "Config", "System/Config.fdb"));
    // Without the journal extension, the set-aside file does not carry the name a journal is
    // given.
    EXPECT_FALSE(apartado.endsWith(TvnxRutasDatos::ExtensionDiario()));
}

// ScriptConteos tags each table count with "QMT <index>" and each generator value with "QMG
// <index>". The index is the position in Tablas or Generadores, so the output can be matched back
// without repeating the names.
TEST(ComparacionDatos, FirstDifferingTableOrGeneratorIsNamed)
{
    TvnxConteosBD original;
    original.Tablas = {QStringLiteral("CLIENTES"), QStringLiteral("Facturas \"2024\"")};
    original.Filas = {2, 0};
    original.Generadores = {QStringLiteral("GEN_CLIENTES")};
    // A negative generator value is used so the parser has to keep the sign.
    original.Valores = {-7};
    const QString script = ScriptConteos(original);
    // The table name's inner quotes are doubled inside a double-quoted identifier, and 1 is its
    // position in Tablas.
    EXPECT_TRUE(script.contains(QStringLiteral("SELECT 'QMT 1 ' || COUNT(*) FROM \"Facturas \"\"2024\"\"\";")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("GEN_ID(\"GEN_CLIENTES\", 0)"))) << script.toStdString();

    const struct {
        const char* output;
        std::optional<QString> difference;
    } cases[] = {
        {"\nQMT 0 2   \n\nQMT 1 0\nQMG 0 -7\n", std::nullopt},
        {"QMT 0 1\nQMT 1 0\nQMG 0 -7\n", TvnxTextosCorrida::TablaDistinta(QStringLiteral("CLIENTES"), 2, 1)},
        {"QMT 0 3\nQMT 1 0\nQMG 0 -7\n", TvnxTextosCorrida::TablaDistinta(QStringLiteral("CLIENTES"), 2, 3)},
        {"QMT 0 2\nStatement failed, SQLSTATE = 42S02\nQMG 0 -7\n",
         TvnxTextosCorrida::TablaDistinta(QStringLiteral("Facturas \"2024\""), 0, std::nullopt)},
        {"QMT 0 2\nQMT 1 0\nQMG 0 5\n", TvnxTextosCorrida::GeneradorDistinto(QStringLiteral("GEN_CLIENTES"), -7, 5)},
        {"QMT 0 2\nQMT 1 0\nQMT 7 9\nQMG 0 -7\n", std::nullopt}, // an index isql cannot have printed is ignored
    };
    // In the cases, blank lines and trailing spaces are tolerated. A count replaced by an isql
    // error gives TablaDistinta with no found value, and a line with an index beyond the lists is
    // ignored. A wrong generator is reported with GeneradorDistinto and both values.
    for (const auto& c : cases)
        EXPECT_EQ(PrimeraDiferencia(original, LeerSalidaConteos(original, QString::fromUtf8(c.output))), c.difference)
            << c.output;
}
