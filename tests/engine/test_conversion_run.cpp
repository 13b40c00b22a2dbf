// The conversion run end to end: real Firebird 3.0 server and tools, the
// Firebird 5.0 test double.
#include "BDSeguridad.h"
#include "ConversionRun.h"
#include "ConversionTestSupport.h"
#include "DADatabase.h"
#include "DATransaction.h"
#include "LineasLog.h"
#include "NombreEmpresa.h"
#include "Platform.h"
#include "RecordingCaller.h"
#include "RunHarness.h"
#include "RutasDatos.h"
#include "TextosCorrida.h"

#include <QDateTime>
#include <QFile>
#include <fstream>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

// Banner of 64 asterisks. The run's output puts it above and below each section title, so
// expectations that spell a title out literally write it as kDelim, title, kDelim.
const QString kDelim(64, QLatin1Char('*'));

// Builds a RunHarness from the folder's conversion settings, merged with whatever options a test
// passes in. The default empty datos means the folder's values alone.
struct Harness : RunHarness {
    explicit Harness(ConversionFolder& folder, TvnxDatosConversion datos = {})
        : RunHarness(ConDatosDe(folder, std::move(datos)))
    {
    }
    // The test's own data folder is kept when it gives one.
    static TvnxDatosConversion ConDatosDe(ConversionFolder& folder, TvnxDatosConversion datos)
    {
        // The folder's settings supply the server and credentials. Only the data folder comes from
        // the test's own datos, and only when the test left it empty.
        const TvnxDatosConversion base = folder.datosConversion();
        if (datos.RutaDirDatos.isEmpty())
            datos.RutaDirDatos = base.RutaDirDatos;
        // Server, user and password are overwritten unconditionally, so a test cannot point the
        // run at another server or account through datos.
        datos.Server = base.Server;
        datos.UserFBActual = base.UserFBActual;
        datos.PassFBActual = base.PassFBActual;
        return datos;
    }
};

// Expected pre-check section when no database has users attached. It is the verification title,
// then a Config entry when config is true, then two lines per company in the order given, then a
// closing blank. For example, PreCheckOk({"A"}) ends with "+ Config", its message, "+ A", A's
// message, " ".
QStringList PreCheckOk(const QStringList& companies, bool config = true)
{
    QStringList l = TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloVerificacionUsuarios());
    if (config)
        l << "+ Config" << "  La base de datos Config no tiene usuarios conectados, puede ser convertida.";
    for (const QString& c : companies)
        l << "+ " + c << "  La empresa " + c + " no tiene usuarios conectados, puede ser convertida.";
    // Tests add their own entries just before this closing blank by inserting at size() - 1.
    l << " ";
    return l;
}

// Expected lines of one successful migration: the conversion title, then backing up, backed up,
// restoring, success, and a blank. config picks the Config form of the title.
QStringList Migrated(const QString& name, bool config = false)
{
    return TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloConversion(name, config)) +
           QStringList{TvnxTextosCorrida::Respaldando(name), TvnxTextosCorrida::Respaldada(name),
                       TvnxTextosCorrida::Restaurando(name), TvnxTextosCorrida::ConversionExitosa(name), " "};
}

// Results title followed by the given final lines. Tests that compare only the end of the output
// drop the title's first two lines with mid(2), keeping the closing banner line and the tail.
QStringList Summary(const QStringList& tail)
{
    return TvnxTextosCorrida::Titulo(TvnxTextosCorrida::TituloResultados()) + tail;
}

} // namespace

// Full run over Config, three companies and a copy of a Firebird 3.0 security database. It checks
// the log, the counters, where every file ends up, file modes and the data itself.
TEST(ConversionRun, ConvertsConfigSecurityAndCompaniesAndKeepsTheOriginals)
{
    ConversionFolder f;
    // Config lists the companies as Sur, Norte, Centro, yet the table and every later section use
    // Centro, Norte, Sur.
    f.createConfig({"Sur", "Norte", "Centro"});
    for (const char* c : {"Norte", "Centro", "Sur"})
        f.createCompany(c);
    // The security database is a copy in the test's root, so converting it never touches the
    // server's own file.
    const std::string security = f.root() + "/security3.fdb";
    std::filesystem::copy_file("/var/lib/firebird/3.0/system/security3.fdb", security);

    TvnxDatosConversion datos;
    datos.ConvertirBdSeguridad = true;
    datos.RutaBdSeguridad = q(security);
    Harness r(f, datos);
    // This password is the one every tool call on the security copy must carry, as checked further
    // down.
    r.proc.SetPasswordBDSeguridad(QStringLiteral("clave-de-seguridad"));

    // CargarEmpresas fills the table with every unconverted company ticked ("=S") and writes
    // nothing to the log yet.
    ASSERT_TRUE(r.run->CargarEmpresas());
    EXPECT_EQ(companyRows(r.table), (QStringList{"Centro=S", "Norte=S", "Sur=S"})); // ordered by the database
    EXPECT_TRUE(r.host.logs.isEmpty()); // nothing converted yet

    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    // The copy is no server's file: the pre-check opens it as the backup will.
    QStringList expected = PreCheckOk({"Centro", "Norte", "Sur"});
    // Two inserts at size() - 1 put the security entry and its message after Sur's lines but
    // before the closing blank. The first insert lands at n-1, which pushes the blank to n, so the
    // second insert lands at n, right after the first.
    expected.insert(expected.size() - 1, "+ Base de datos de seguridad");
    expected.insert(expected.size() - 1, MensajeBDSeguridadAccesible());
    // Order of the run: Config first, then the security database, then the companies in table
    // order.
    expected += Migrated("Config", true);
    // The security section does not follow the Migrated pattern. The backup names security3.fdb,
    // while the restore and success lines name the new security5.fdb.
    expected << kDelim << "Convirtiendo base de datos de seguridad" << kDelim
             << "Respaldando la base de datos security3.fdb con la versión actual de Firebird..."
             << "Se respaldó la base de datos security3.fdb correctamente."
             << "Restaurando respaldo de base de datos security5.fdb a una base de datos con formato de Firebird 5.0..."
             << "Conversión de base de datos security5.fdb exitosa.";
    expected += Migrated("Centro") + Migrated("Norte") + Migrated("Sur");
    // Five conversions: Config, the security database, and three companies.
    expected += Summary({"El proceso de conversión terminó correctamente.",
                         "Se convirtieron correctamente 5 bases de datos."});
    EXPECT_EQ(r.lines(), expected);
    EXPECT_EQ(r.run->Convertidas(), 5);
    EXPECT_EQ(r.run->Fallidas(), 0);
    EXPECT_FALSE(r.run->Procesando());

    // Where everything went.
    for (const std::string c : {"Norte", "Centro", "Sur"}) {
        // On-disk structure 13.1 is Firebird 5.0's format and 12.0 is Firebird 3.0's. The
        // converted file sits at the original path and the untouched original sits in the archive
        // folder.
        EXPECT_EQ(ConversionFolder::odsOf(f.path(c + ".fdb")), std::make_pair(13, 1)) << c;
        EXPECT_EQ(ConversionFolder::odsOf(f.path("ArchivarBDAnterior/" + c + ".fdb")), std::make_pair(12, 0)) << c;
        // The backup is kept under a _MIGRACION name, and no _ODSNuevo staging file is left beside
        // the database.
        EXPECT_TRUE(f.exists("Respaldos/" + c + "_MIGRACION.fbk")) << c;
        EXPECT_FALSE(f.exists(c + "_ODSNuevo.fdb")) << c;
        // Each company leaves exactly one backup log and one restore log, matched by name suffix.
        EXPECT_EQ(filesIn(f.logFolder(), q("*_" + c + "_RESPALDAR.txt")).size(), 1) << c;
        EXPECT_EQ(filesIn(f.logFolder(), q("*_" + c + "_RESTAURAR.txt")).size(), 1) << c;
    }
    // Config lives under System, and its archive and backup mirror that subfolder.
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("ArchivarBDAnterior/System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_TRUE(f.exists("Respaldos/System/Config_MIGRACION.fbk"));
    // The readme is written once, at the archive's root, never inside its System subfolder.
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/Config.fdb"));
    EXPECT_TRUE(f.exists("ArchivarBDAnterior/leame.txt"));
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/System/leame.txt"));
    // The staging folder keeps only the run's lock and the data folder's
    // identifier: no journal, no new file. Nobody else may change it.
    EXPECT_EQ(filesIn(f.path("TrabajoConversion"), "*"), (QStringList{"carpeta.id", "conversion.lck"}));
    // untrustedFolderReason must report no reason for the staging folder or its System subfolder.
    EXPECT_EQ(qm::platform::untrustedFolderReason(f.path("TrabajoConversion")), "");
    EXPECT_EQ(qm::platform::untrustedFolderReason(f.path("TrabajoConversion/System")), "");
    EXPECT_EQ(filesIn(f.path("TrabajoConversion/System"), "*"), QStringList{});
    // Security results: a backup under Respaldos, the new database under BdSeguridad5, and the
    // copy itself still at 12.0 where it was.
    EXPECT_TRUE(f.exists("Respaldos/security3_MIGRACION.fbk"));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("BdSeguridad5/security5.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(ConversionFolder::odsOf(security), std::make_pair(12, 0)); // the source stays where it is
    // Security log names keep the file's extension, unlike company logs, which use the bare name.
    EXPECT_EQ(filesIn(f.logFolder(), "*_security3.fdb_RESPALDAR.txt").size(), 1);
    EXPECT_EQ(filesIn(f.logFolder(), "*_security5.fdb_RESTAURAR.txt").size(), 1);
    // The security database is opened by the pre-check and backed up with its
    // own password setting, not the administrator's.
    int securityBackups = 0, securityChecks = 0;
    // Walks every recorded tool call whose arguments include the security copy's path. gbak calls
    // count as backups and any other tool as checks, and each must run as SYSDBA with the password
    // set on proc.
    for (const ToolCall& call : f.toolCalls())
        if (std::find(call.args.begin(), call.args.end(), security) != call.args.end()) {
            // The conditional picks which counter the increment applies to, by reference.
            ++(call.tool.ends_with("/gbak") ? securityBackups : securityChecks);
            EXPECT_EQ(call.iscUser, "SYSDBA");
            EXPECT_EQ(call.iscPassword, std::optional<std::string>("clave-de-seguridad"));
        }
    EXPECT_EQ(securityBackups, 1);
    EXPECT_EQ(securityChecks, 1);
    // Backups (every user's password verifiers among them) and the new
    // security database are the administrator's alone.
    const auto mode = [&](const std::string& relative) {
        return std::filesystem::symlink_status(f.path(relative)).permissions();
    };
    // EXPECT_EQ compares the whole permission set, so folders must be exactly owner rwx and files
    // exactly owner rw. Any group or other bit fails.
    const auto folderOnly = std::filesystem::perms::owner_all;
    const auto fileOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    for (const char* folder : {"Respaldos", "Respaldos/System", "BdSeguridad5"})
        EXPECT_EQ(mode(folder), folderOnly) << folder;
    for (const char* file : {"Respaldos/System/Config_MIGRACION.fbk", "Respaldos/Norte_MIGRACION.fbk",
                             "Respaldos/security3_MIGRACION.fbk", "BdSeguridad5/security5.fdb"})
        EXPECT_EQ(mode(file), fileOnly) << file;

    // The same data on both sides.
    EXPECT_EQ(f.readConvertedClients(f.path("Norte.fdb")), ConversionFolder::kDefaultClients);
    EXPECT_EQ(f.readClients(f.path("ArchivarBDAnterior/Sur.fdb")), ConversionFolder::kDefaultClients);

    // Shown again: everything is converted, the list comes from the archived Config.
    Harness again(f);
    ASSERT_TRUE(again.run->CargarEmpresas());
    // No rows: every database is already converted, so the table offers nothing to select.
    EXPECT_EQ(again.table.RecordCount(), 0);
    EXPECT_EQ(again.lines(), (QStringList{"Las siguientes bases de datos ya están convertidas a Firebird 5.0 por lo "
                                          "que no es necesario convertirlas:",
                                          "+ Config", "+ Centro", "+ Norte", "+ Sur", " "}));

    // Nothing selected, Config converted, no security database: header, blank, summary.
    again.host.logs.clear();
    EXPECT_EQ(again.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    // With nothing selected, the pre-check writes only its title and closing blank, without even a
    // Config entry, and the summary has no count line.
    EXPECT_EQ(again.lines(), QStringList({kDelim, "Verificando que no haya usuarios conectados", kDelim, " "}) +
                                 Summary({"El proceso de conversión terminó correctamente."}));
}

// What a crash must not undo is on the disk before the next step: each write
// of the journal (its file and its folder) before anything moves, and each
// rename in both folders it changed before the next rename or the journal's
// removal. Every flush is recorded with the state of the files at that moment.
TEST(ConversionRun, EachJournalWriteAndRenameIsFlushedBeforeTheNextStep)
{
    // A folder with Config and no companies, so the flushes recorded belong to Config's migration
    // alone.
    ConversionFolder f;
    f.createConfig({});
    // The expected flush targets come from the same path derivation the run uses for Config,
    // rather than from names written in the test.
    const TvnxRutasDatos::Migracion m = TvnxRutasDatos(f.datos()).RutasMigracion(QStringLiteral("Config"), true);
    // weakly_canonical lets paths compare equal whatever form the observer receives them in, and
    // it also works for files that do not exist yet.
    const auto ruta = [](const QString& AQ) { return std::filesystem::weakly_canonical(AQ.toStdString()).string(); };
    const auto carpeta = [&](const QString& AQ) { return ruta(QFileInfo(AQ).absolutePath()); };
    const std::string original = ruta(m.RutaBD), archivada = ruta(m.RutaArchivada), nueva = ruta(m.RutaNueva),
                      diario = ruta(m.RutaDiario), respaldo = ruta(m.RutaRespaldo);
    // "<flushed path> <state>": the state is which of the original, archived
    // and new files exist (O, A, N) and the journal's phase (-, p or i).
    QStringList flushes;
    // At each flush the observer records the flushed path and a snapshot of the disk at that
    // instant. For example, "…/Config.fdb ON p" means the original and new files exist and the
    // journal is in its preparation phase.
    qm::platform::setFlushObserver([&](const std::string& APath) {
        // The journal is read at the moment of the flush. An empty read is recorded as "-".
        const std::string fase = ConversionFolder::readFile(diario);
        const std::string estado = std::string(std::filesystem::exists(original) ? "O" : "") +
                                   (std::filesystem::exists(archivada) ? "A" : "") +
                                   (std::filesystem::exists(nueva) ? "N" : "") +
                                   (fase.empty()                                      ? " -"
                                    : fase.find("fase=intercambio") != std::string::npos ? " i"
                                                                                          : " p");
        flushes << QString::fromStdString(ruta(QString::fromStdString(APath)) + " " + estado);
    });
    // The observer captures locals by reference. This guard clears it even when an ASSERT returns
    // early, so no later flush calls into a finished test's frame.
    struct Fin {
        ~Fin() { qm::platform::setFlushObserver({}); }
    } fin;
    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    // Recording stops here, so file reads in the checks below add nothing to the list.
    qm::platform::setFlushObserver({});
    // If Config did not reach 13.1, the expected flush sequence does not apply, so the test stops.
    ASSERT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(13, 1));

    // A local q turning std::string into QString for building the expected entries.
    const auto q = [](const std::string& AS) { return QString::fromStdString(AS); };
    // Expected flushes, in the run's order, each with the state it must see. The preparation
    // journal is written to a .tmp file while only the original exists ("O -"). Archiving leaves
    // the archive and the new file ("AN"). The final rename brings the original path back beside
    // the archive ("OA"). Removing the journal leaves "OA -".
    const struct {
        const char* what;
        QString flush;
    } cases[] = {
        {"the preparation journal's file", q(diario + ".tmp O -")},
        {"the preparation journal's folder", q(carpeta(m.RutaDiario) + " O p")},
        {"the new file, before the swap journal", q(nueva + " ON p")},
        {"the backup, before the swap journal", q(respaldo + " ON p")},
        {"the swap journal's file", q(diario + ".tmp ON p")},
        {"the swap journal's folder", q(carpeta(m.RutaDiario) + " ON i")},
        {"the archiving rename's target folder", q(carpeta(m.RutaArchivada) + " AN i")},
        {"the archiving rename's source folder", q(carpeta(m.RutaBD) + " AN i")},
        {"the final rename's target folder", q(carpeta(m.RutaBD) + " OA i")},
        {"the final rename's source folder", q(carpeta(m.RutaNueva) + " OA i")},
        {"the journal's removal", q(carpeta(m.RutaDiario) + " OA -")},
    };
    // Each expected flush is checked for presence only, not position. A miss prints every recorded
    // flush.
    for (const auto& c : cases)
        EXPECT_TRUE(flushes.contains(c.flush)) << c.what << ": " << c.flush.toStdString() << " not among\n"
                                               << flushes.join('\n').toStdString();
}

// Another attachment on one company stops the run at the pre-check, and no file changes.
TEST(ConversionRun, ForeignAttachmentStopsThePreCheckAndTouchesNothing)
{
    ConversionFolder f;
    f.createConfig({"Uno", "Dos"});
    f.createCompany("Uno");
    f.createCompany("Dos");

    // The attachment stays open until other.db.Close() below, so the pre-check sees Dos in use.
    ForeignAttachment other(f.path("Dos.fdb"));

    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    // Interrumpida, not Terminada: the run stops before converting anything, Config included.
    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Interrumpida);
    const QStringList lines = r.lines();
    // Guards the lines[7] and mid() reads that follow.
    ASSERT_GE(lines.size(), 12);
    // Dos is checked before Uno, following the table's order rather than Config's.
    EXPECT_EQ(lines.mid(0, 7), (QStringList{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                                            "  La base de datos Config no tiene usuarios conectados, puede ser convertida.",
                                            "+ Dos",
                                            "  La empresa Dostiene usuarios conectados, no es posible convertirla: "}));
    // The attached user's line starts with the server user in upper case. The process part varies,
    // so only the prefix is compared.
    EXPECT_TRUE(lines[7].startsWith("Usuario: " + q(testenv::fbUser()).toUpper() + " - Proceso: ")) << lines[7].toStdString();
    // Uno is still checked after Dos fails. The stop message comes only once every company has
    // been reported.
    EXPECT_EQ(lines.mid(8), (QStringList{"+ Uno", "  La empresa Uno no tiene usuarios conectados, puede ser convertida.",
                                         " ", "Algunas bases de datos tienen sesiones activas. ",
                                         "No es posible continuar con el proceso de migración.",
                                         "Cierre estas sesiones antes de reintentar.", " "}));
    // Releases the attachment before the ODS reads below.
    other.db.Close();

    // Neither the backup folder nor the archive folder was created.
    EXPECT_FALSE(f.exists("Respaldos"));
    EXPECT_FALSE(f.exists("ArchivarBDAnterior"));
    for (const char* file : {"System/Config.fdb", "Uno.fdb", "Dos.fdb"})
        EXPECT_EQ(ConversionFolder::odsOf(f.path(file)), std::make_pair(12, 0)) << file;
}

// A company listed in Config with no file on disk passes the pre-check as missing, fails only its
// own step, and the others convert.
TEST(ConversionRun, MissingCompanyFilePassesThePreCheckAndFailsInTheRun)
{
    ConversionFolder f;
    f.createConfig({"Falta", "Hay"});
    f.createCompany("Hay");
    // Left by an earlier conversion: the readme stays as it is, the archived copy is kept under another name.
    std::filesystem::create_directories(f.path("ArchivarBDAnterior"));
    std::ofstream(f.path("ArchivarBDAnterior/leame.txt")) << "nuestro propio texto";
    std::ofstream(f.path("ArchivarBDAnterior/Hay.fdb")) << "copia anterior";
    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    // The missing file is still listed and ticked, because its format cannot be read.
    EXPECT_EQ(companyRows(r.table), (QStringList{"Falta=S", "Hay=S"})); // gstat cannot read it: not converted

    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    // The pre-check reports Falta as missing without stopping the run.
    QStringList expected{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                         "  La base de datos Config no tiene usuarios conectados, puede ser convertida.", "+ Falta",
                         "  La empresa Falta no existe en el sistema de archivos: ", "La base de datos no existe.",
                         "+ Hay", "  La empresa Hay no tiene usuarios conectados, puede ser convertida.", " "};
    expected += Migrated("Config", true);
    // Falta's section reports the missing file and moves on. It writes no backup and no results.
    expected << kDelim << "Convirtiendo empresa Falta" << kDelim << "La base de datos no existe."
             << "Se continúa con la siguiente empresa..." << " ";
    expected += Migrated("Hay");
    // The line reporting the kept earlier file goes just before Hay's closing blank. Its text
    // needs the name found on disk further down.
    expected.insert(expected.size() - 1, "KEPT");
    // Two converted (Config and Hay) and one failed (Falta).
    expected += Summary({"El proceso de conversión terminó con algunos errores.",
                         "Se convirtieron correctamente 2 bases de datos.", "No fue posible convertir 1 base de datos."});
    const QStringList aside = filesIn(f.path("ArchivarBDAnterior"), "Hay_anterior_*.fdb");
    ASSERT_EQ(aside.size(), 1);
    // The kept name is Hay_anterior_ plus a yyyy-MM-dd-HH-mm-ss timestamp, the same pattern the
    // next test fills.
    EXPECT_TRUE(QRegularExpression("^Hay_anterior_\\d{4}(-\\d\\d){5}\\.fdb$").match(aside[0]).hasMatch()) << aside[0].toStdString();
    expected.replace(expected.indexOf("KEPT"), TvnxTextosCorrida::ArchivoAnteriorConservado("Hay.fdb", aside[0]));
    EXPECT_EQ(r.lines(), expected);
    // The earlier archived copy keeps its content under the new name, while Hay.fdb in the archive
    // is now this run's original.
    EXPECT_EQ(ConversionFolder::readFile(f.path("ArchivarBDAnterior/" + aside[0].toStdString())), "copia anterior");
    EXPECT_FALSE(f.exists("Respaldos/Falta_MIGRACION.fbk"));
    EXPECT_EQ(ConversionFolder::readFile(f.path("ArchivarBDAnterior/leame.txt")), "nuestro propio texto");
    EXPECT_EQ(f.readClients(f.path("ArchivarBDAnterior/Hay.fdb")), ConversionFolder::kDefaultClients);
}

// Two earlier files of a name can be kept within one second (a run killed
// and started again at once): each one kept aside takes the next free name.
// Here every plain name and every "_2" of the minutes the run may take are
// someone else's already, so both of the company's earlier files get a "_3".
TEST(ConversionRun, EarlierFilesWhoseKeptNamesAreTakenAreKeptUnderTheNextFreeName)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    f.createCompany("Alfa");
    const struct {
        std::string carpeta, base, extension, contenido;
    } anteriores[] = {
        {"Respaldos", "Alfa_MIGRACION", ".fbk", "respaldo anterior"},
        {"ArchivarBDAnterior", "Alfa", ".fdb", "copia anterior"},
    };
    // Counts the files created as already taken, for the final check that none were replaced.
    int ocupados = 0;
    // Read before the run starts, so the taken range surely covers the run's own clock.
    const QDateTime ahora = QDateTime::currentDateTime();
    for (const auto& a : anteriores) {
        std::filesystem::create_directories(f.path(a.carpeta));
        std::ofstream(f.path(a.carpeta + "/" + a.base + a.extension)) << a.contenido;
        // The names of the seconds from just before the run to ten minutes after it.
        for (int segundo = -1; segundo <= 600; ++segundo) {
            const std::string marca =
                ahora.addSecs(segundo).toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")).toStdString();
            // With the plain and _2 names taken, _3 is the first free name for any second the run
            // may use.
            for (const char* intento : {"", "_2"}) {
                std::ofstream(f.path(a.carpeta + "/" + a.base + "_anterior_" + marca + intento + a.extension))
                    << "ocupado";
                ++ocupados;
            }
        }
    }

    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    // A failed run makes the name checks pointless, so the test stops and prints the log.
    ASSERT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada) << r.lines().join("\n").toStdString();
    EXPECT_EQ(r.run->Fallidas(), 0) << r.lines().join("\n").toStdString();
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(13, 1));
    for (const auto& a : anteriores) {
        SCOPED_TRACE(a.base + a.extension);
        // Exactly one _3 file per folder: each earlier file was kept once.
        const QStringList tercera = filesIn(f.path(a.carpeta), q(a.base + "_anterior_*_3" + a.extension));
        ASSERT_EQ(tercera.size(), 1) << r.lines().join("\n").toStdString();
        EXPECT_TRUE(QRegularExpression(q("^" + a.base + "_anterior_\\d{4}(-\\d\\d){5}_3\\" + a.extension + "$"))
                        .match(tercera[0])
                        .hasMatch())
            << tercera[0].toStdString();
        // The _3 file holds the earlier file's own content, not a taken file's.
        EXPECT_EQ(ConversionFolder::readFile(f.path(a.carpeta + "/" + tercera[0].toStdString())), a.contenido);
        EXPECT_TRUE(r.lines().contains(TvnxTextosCorrida::ArchivoAnteriorConservado(q(a.base + a.extension), tercera[0])))
            << r.lines().join("\n").toStdString();
    }
    // Nobody else's file was replaced.
    int intactos = 0;
    for (const auto& a : anteriores)
        for (const QString& nombre : filesIn(f.path(a.carpeta), q(a.base + "_anterior_*")))
            intactos += ConversionFolder::readFile(f.path(a.carpeta + "/" + nombre.toStdString())) == "ocupado";
    EXPECT_EQ(intactos, ocupados);
}

// Cancelling while Segunda is being backed up lets that backup finish and then stops. Primera
// stays converted, Segunda is untouched apart from its backup, and Tercera is never started.
TEST(ConversionRun, CancelDuringACompanyBackupLeavesOnlyItsBackupFile)
{
    ConversionFolder f;
    f.createConfig({"Primera", "Segunda", "Tercera"});
    for (const char* c : {"Primera", "Segunda", "Tercera"})
        f.createCompany(c);
    // The backup of Segunda goes on only once the host has seen it running and cancelled.
    const std::string seguir = f.root() + "/gbak-sigue";
    // Wraps Firebird 3.0's gbak in a shell script. When any argument mentions Segunda, it polls
    // for the file up to 3000 times at 0.02 s (about 60 s), then execs the real gbak with the same
    // arguments.
    f.replaceTool("Firebird3", "gbak",
                  "case \"$*\" in *Segunda*) for i in $(seq 3000); do [ -e '" + seguir +
                      "' ] && break; sleep 0.02; done;; esac\nexec " + qm::platform::findInPath("gbak") +
                      " \"$@\"");
    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    // Called while the host processes messages. Once the last log line is Segunda's backup start,
    // it cancels (true while a run is in progress) and then lets gbak go on.
    r.host.onProcessMessages = [&] {
        if (!r.host.logs.isEmpty() && r.host.logs.last().startsWith("Respaldando la base de datos Segunda")) {
            EXPECT_TRUE(r.run->Cancelar());
            std::ofstream(seguir).put('\n');
        }
    };

    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Interrumpida);
    const QStringList lines = r.lines();
    // The backup still completes after the cancel message. The run then ends without a restore or
    // a results section.
    const QStringList tail{"Convirtiendo empresa Segunda",
                           kDelim,
                           "Respaldando la base de datos Segunda con la versión actual de Firebird...",
                           "Cancelando el proceso de conversión, espere por favor...",
                           "Se respaldó la base de datos Segunda correctamente.",
                           " ",
                           "El usuario canceló el proceso de conversión."};
    EXPECT_EQ(lines.mid(lines.size() - tail.size()), tail) << lines.join('\n').toStdString();
    // The cancel message is written only once.
    EXPECT_EQ(lines.count("Cancelando el proceso de conversión, espere por favor..."), 1);
    EXPECT_FALSE(lines.contains(QStringLiteral("Resultados del proceso de conversión")));

    // Primera was converted before the cancel. Segunda keeps its original and gets no staging
    // file, archive or restore log.
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Primera.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Segunda.fdb")), std::make_pair(12, 0));
    EXPECT_TRUE(f.exists("Respaldos/Segunda_MIGRACION.fbk"));
    EXPECT_FALSE(f.exists("Segunda_ODSNuevo.fdb"));
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/Segunda.fdb"));
    EXPECT_EQ(filesIn(f.logFolder(), "*_Segunda_RESTAURAR.txt").size(), 0);
    EXPECT_FALSE(f.exists("Respaldos/Tercera_MIGRACION.fbk"));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Tercera.fdb")), std::make_pair(12, 0));
    // Idle again: Cancel now means "close".
    EXPECT_FALSE(r.run->Cancelar());
}

// Cancelling during the security backup: the backup finishes, no security5.fdb is created, and
// only Config counts as converted.
TEST(ConversionRun, CancelDuringTheSecurityBackupIsNotCountedAsAConversion)
{
    ConversionFolder f;
    f.createConfig({});
    const std::string security = f.root() + "/security3.fdb";
    std::filesystem::copy_file("/var/lib/firebird/3.0/system/security3.fdb", security);
    // The security database's backup waits until the host has asked to cancel.
    const std::string go = f.root() + "/cancel-asked";
    // Replaced gbak: for the security copy it waits, with no time limit, until the go file exists,
    // then execs the real gbak.
    f.replaceTool("Firebird3", "gbak",
                  "if [[ \"$*\" == *security3.fdb* ]]; then while [[ ! -e " + go +
                      " ]]; do sleep 0.05; done; fi\nexec " + qm::platform::findInPath("gbak") + " \"$@\"");
    TvnxDatosConversion datos;
    datos.ConvertirBdSeguridad = true;
    datos.RutaBdSeguridad = q(security);
    Harness r(f, datos);
    ASSERT_TRUE(r.run->CargarEmpresas());
    // Cancels once the security backup has been announced, then releases the waiting gbak.
    r.host.onProcessMessages = [&] {
        if (!r.host.logs.isEmpty() && r.host.logs.last().startsWith("Respaldando la base de datos security3.fdb")) {
            EXPECT_TRUE(r.run->Cancelar());
            std::ofstream(go) << "";
        }
    };

    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Interrumpida);
    const QStringList lines = r.lines();
    const QStringList tail{"Respaldando la base de datos security3.fdb con la versión actual de Firebird...",
                           "Cancelando el proceso de conversión, espere por favor...",
                           "Se respaldó la base de datos security3.fdb correctamente.",
                           "El usuario canceló el proceso de conversión."};
    EXPECT_EQ(lines.mid(lines.size() - tail.size()), tail) << lines.join('\n').toStdString();
    // Config was converted before the security database; the cancelled security step adds nothing.
    EXPECT_EQ(r.run->Convertidas(), 1); // Config only
    EXPECT_TRUE(f.exists("Respaldos/security3_MIGRACION.fbk"));
    EXPECT_FALSE(f.exists("BdSeguridad5/security5.fdb"));
    // No security5 file is left in the staging folder either.
    EXPECT_EQ(filesIn(f.path("TrabajoConversion"), "security5*").size(), 0);
}

// A failed restore leaves each original in place and removes the broken result, both when
// structure validation passes and when it fails.
TEST(ConversionRun, FailedRestoreKeepsTheOriginalWhetherOrNotTheStructureValidates)
{
    ConversionFolder f;
    f.createConfig({"Emp"});
    f.createCompany("Emp");
    // gbak leaves a broken new file behind and fails (as when it cannot activate an index).
    f.replaceTool("Firebird5", "gbak", "printf broken > \"${!#}\"\nexit 2");
    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    // Terminada: a failed restore costs only that database, and the run reaches its end.
    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    const QStringList lines = r.lines();
    // Exactly one restore error names Emp's restore log.
    EXPECT_EQ(lines.filter(QRegularExpression("^Ocurrió un error al restaurar el respaldo. Consulte el archivo '.*_Emp_RESTAURAR.txt' en "
                                              "la carpeta 'log' en la ruta en donde está la herramienta de conversión para ver más detalles.$")).size(),
              1)
        << lines.join('\n').toStdString();
    // Structure validation runs once for each database after its restore fails.
    EXPECT_EQ(lines.count("Validando estructura de la empresa Emp..."), 1);
    EXPECT_EQ(lines.count("Validando estructura de la empresa Config..."), 1);
    // Config's failure does not stop the companies.
    EXPECT_TRUE(lines.contains("Se continúa con las empresas seleccionadas..."));
    EXPECT_TRUE(lines.contains("Se continúa con la siguiente empresa..."));
    // Summary with two tail lines is five lines, and mid(2) leaves the closing banner line and the
    // tail. There is no "convertidas" line because none succeeded.
    EXPECT_EQ(lines.mid(lines.size() - 3), Summary({"El proceso de conversión terminó con algunos errores.",
                                                    "No fue posible convertir 2 bases de datos."}).mid(2));
    // Both databases keep 12.0, and no restore result is left in the staging folder.
    for (const std::string& base : {std::string("Emp"), std::string("System/Config")}) {
        EXPECT_EQ(ConversionFolder::odsOf(f.path(base + ".fdb")), std::make_pair(12, 0)) << base;
        // The broken result is this run's own file: removed; backup and restore log stay.
        EXPECT_FALSE(f.exists("TrabajoConversion/" + base + ".fdb")) << base;
    }
    EXPECT_TRUE(f.exists("Respaldos/Emp_MIGRACION.fbk"));
    EXPECT_EQ(filesIn(f.logFolder(), "*_Emp_RESTAURAR.txt").size(), 1);
    // Once for Config and once for Emp.
    EXPECT_EQ(lines.count("La base de datos original no se modificó; el resultado incompleto de la restauración se "
                          "eliminó (el respaldo y el archivo de log se conservan)."),
              2);
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/Emp.fdb"));
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/System/Config.fdb"));
    EXPECT_EQ(f.readClients(f.path("Emp.fdb")), ConversionFolder::kDefaultClients);

    // The structure does not replay under Firebird 5.0 either: that costs each
    // database alone, named with its log, and the run goes on to the end.
    f.replaceTool("Firebird5", "isql", "echo 'Statement failed'\nexit 1");
    Harness failing(f);
    ASSERT_TRUE(failing.run->CargarEmpresas());
    EXPECT_EQ(failing.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    const QStringList todas = failing.lines();
    // The fatal-error line must not appear: validation failures stay per database.
    EXPECT_FALSE(todas.contains("No fue posible terminar el proceso de conversión. Ocurrió el siguiente error: "));
    // True when some line starts with the validation-problem text and ends with this base's
    // _VALIDAR_ESTRUCTURA log name.
    const auto nombraSuLog = [&todas](const QString& ABase) {
        return std::any_of(todas.begin(), todas.end(), [&ABase](const QString& l) {
            return l.startsWith("Se han detectado problemas al validar la estructura de la base de datos. Consulte el archivo '") &&
                   l.endsWith("_" + ABase + "_VALIDAR_ESTRUCTURA.txt' en la carpeta 'log' en la ruta en donde está la herramienta de conversión para ver más detalles.");
        });
    };
    EXPECT_TRUE(nombraSuLog("Config")) << todas.join('\n').toStdString();
    EXPECT_TRUE(nombraSuLog("Emp"));
    EXPECT_TRUE(todas.contains("Se continúa con las empresas seleccionadas..."));
    EXPECT_EQ(todas.mid(todas.size() - 3), Summary({"El proceso de conversión terminó con algunos errores.",
                                                    "No fue posible convertir 2 bases de datos."}).mid(2));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Emp.fdb")), std::make_pair(12, 0));
}

// Company names that are not plain file names are refused, and a name with shell characters is
// used only as a file name.
TEST(ConversionRun, CompanyNamesThatAreNotPlainFileNamesTouchNothingOutside)
{
    ConversionFolder f;
    // "../Fuera" names a real database just outside the data folder.
    const std::string outside = f.root() + "/Fuera.fdb";
    // A database at the root, just outside the data folder, which "../Fuera" would reach.
    f.createDatabase("../Fuera.fdb");
    // Byte snapshot, compared after the run to show the file was never written.
    const auto outsideBefore = ConversionFolder::readFile(outside);
    // Config lists a relative path, a name with shell characters, a name with a colon, and a plain
    // name.
    f.createConfig({"../Fuera", "a;touch pwned", "C:x", "Bien"});
    f.createCompany("a;touch pwned");
    f.createCompany("Bien");

    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    // Only the plain name and the shell-character name become rows. The semicolon and space are
    // accepted as part of a file name.
    EXPECT_EQ(companyRows(r.table), (QStringList{"Bien=S", "a;touch pwned=S"}));
    // Each refused name gets one message, in Config's order.
    EXPECT_EQ(r.lines(), (QStringList{MensajeNombreCortoInvalido("../Fuera"), MensajeNombreCortoInvalido("C:x")}));

    // A host that puts such a name into the table itself gets it refused by the run.
    r.table.Append();
    r.table.FieldByName("SELECCIONADO")->SetAsString("S");
    r.table.FieldByName("NOMBRE_CORTO")->SetAsString("../Fuera");
    r.table.Post();
    r.host.logs.clear();
    // Logs were cleared, so both occurrences counted below come from this run alone.
    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
    const QStringList lines = r.lines();
    EXPECT_EQ(lines.count(MensajeNombreCortoInvalido("../Fuera")), 2) << lines.join('\n').toStdString();
    // Three converted (Config, Bien and the shell-character name) and one failed (the added row).
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"El proceso de conversión terminó con algunos errores.",
                                                        "Se convirtieron correctamente 3 bases de datos.",
                                                        "No fue posible convertir 1 base de datos."}));
    // The file whose name holds ";" and a space is converted under that exact name.
    EXPECT_EQ(ConversionFolder::odsOf(f.path("a;touch pwned.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(ConversionFolder::readFile(outside), outsideBefore);
    EXPECT_FALSE(std::filesystem::exists(f.root() + "/ArchivarBDAnterior"));
    // No "pwned" file appears in the working folder, so the name never ran as a command.
    EXPECT_FALSE(std::filesystem::exists(f.working() + "/pwned"));
    // No argument of any recorded tool call contains "Fuera".
    for (const ToolCall& call : f.toolCalls())
        for (const std::string& arg : call.args)
            EXPECT_EQ(arg.find("Fuera"), std::string::npos) << arg;
}

TEST(ConversionRun, ManyCompaniesAreReadAtOnceAndListedInTheirOrder)
{
    // More companies than headers read at once, converted ones and a refused
    // name among them: the list, the reports and the warnings keep the order
    // of Config's table, and the reads at once leave no report of theirs behind.
    ConversionFolder f;
    std::vector<std::string> nombres;
    // E01 to E17, zero-padded so that text order equals numeric order.
    for (int i = 1; i <= 17; ++i)
        nombres.push_back((i < 10 ? "E0" : "E") + std::to_string(i));
    std::vector<std::string> enConfig = nombres;
    // A name with a colon among them, so a refusal warning falls inside the list.
    enConfig.push_back("E05:x");
    f.createConfig(enConfig);
    for (const std::string& nombre : nombres)
        f.createCompany(nombre);
    // Writes Firebird 5.0's format into four files, so the list marks them as already converted.
    for (const char* convertida : {"E03", "E09", "E10", "E17"})
        ConversionFolder::stampOds(f.path(std::string(convertida) + ".fdb"), 13, 1);

    Harness r(f);
    ASSERT_TRUE(r.run->CargarEmpresas());
    QStringList pendientes;
    // Expected rows: the thirteen unconverted companies in order, each ticked.
    for (const std::string& nombre : nombres)
        if (nombre != "E03" && nombre != "E09" && nombre != "E10" && nombre != "E17")
            pendientes << q(nombre) + "=S";
    EXPECT_EQ(companyRows(r.table), pendientes);
    // The host is told about the converted ones in list order.
    EXPECT_EQ(r.host.reported, (QStringList{"E03", "E09", "E10", "E17"}));
    EXPECT_EQ(r.lines(), (QStringList{MensajeNombreCortoInvalido("E05:x"),
                                      "Las siguientes bases de datos ya están convertidas a Firebird 5.0 por lo "
                                      "que no es necesario convertirlas:",
                                      "+ E03", "+ E09", "+ E10", "+ E17", " "}));
    // rfind(prefix, 0) is a starts-with test. No file left by the reads-at-once may remain in the
    // working folder.
    for (const auto& entrada : std::filesystem::directory_iterator(f.working()))
        EXPECT_EQ(entrada.path().filename().string().rfind("tempVer_ranura", 0), std::string::npos) << entrada.path();

    // The attachment checks run several at a time too; their lines keep the
    // list's order, whichever check answers first.
    ForeignAttachment primera(f.path("E02.fdb"));
    ForeignAttachment ultima(f.path("E16.fdb"));
    std::filesystem::remove(f.path("E12.fdb"));
    r.host.logs.clear();
    EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Interrumpida);
    QStringList esperadas{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                          "  La base de datos Config no tiene usuarios conectados, puede ser convertida."};
    // Expected lines built in the list's order. chopped(2) removes "=S".
    for (const QString& fila : pendientes) {
        const QString nombre = fila.chopped(2);
        esperadas << "+ " + nombre;
        if (nombre == "E02" || nombre == "E16")
            esperadas << "  La empresa " + nombre + "tiene usuarios conectados, no es posible convertirla: "
                      << "USUARIO";
        else if (nombre == "E12")
            esperadas << "  La empresa E12 no existe en el sistema de archivos: " << "La base de datos no existe.";
        else
            esperadas << "  La empresa " + nombre + " no tiene usuarios conectados, puede ser convertida.";
    }
    // Where the expected list holds the word USUARIO and the actual line starts with "Usuario: ",
    // the actual line is rewritten to that word, because its process part varies.
    QStringList lineas = r.lines();
    // min keeps the index valid when the run wrote fewer lines than expected.
    for (qsizetype i = 0; i < std::min(lineas.size(), esperadas.size()); ++i)
        if (esperadas[i] == "USUARIO" && lineas[i].startsWith("Usuario: "))
            lineas[i] = "USUARIO";
    EXPECT_EQ(lineas.mid(0, esperadas.size()), esperadas);
    primera.db.Close();
    ultima.db.Close();
    // The interrupted pre-check created no backup folder.
    EXPECT_FALSE(f.exists("Respaldos"));
}

TEST(ConversionRun, ACompanyConvertedSinceTheListWasShownIsSkippedNotAnError)
{
    // A window keeps its list after a cancelled run; a company that run
    // converted may still be ticked. The Firebird 3.0 server cannot open it.
    // One company at a time and side by side alike.
    for (const int paralelo : {1, 2}) {
        SCOPED_TRACE(paralelo);
        ConversionFolder f;
        f.createConfig({"Hecha", "Pendiente"});
        f.createCompany("Hecha");
        f.createCompany("Pendiente");
        TvnxDatosConversion datos;
        datos.Paralelo = paralelo;
        Harness r(f, datos);
        ASSERT_TRUE(r.run->CargarEmpresas());
        EXPECT_EQ(companyRows(r.table), (QStringList{"Hecha=S", "Pendiente=S"}));
        // Stamped after the list was loaded, so Hecha is still ticked when the run starts.
        ConversionFolder::stampOds(f.path("Hecha.fdb"), 13, 1);
        const auto antes = ConversionFolder::readFile(f.path("Hecha.fdb"));

        EXPECT_EQ(r.run->EjecutarConversion(), TvnxResultadoConversion::Terminada);
        // The pre-check reports Hecha as already in Firebird 5.0 format and skips it. This is not
        // an error.
        QStringList expected{kDelim, "Verificando que no haya usuarios conectados", kDelim, "+ Config",
                             "  La base de datos Config no tiene usuarios conectados, puede ser convertida.", "+ Hecha",
                             "  La empresa Hecha ya tiene el formato de Firebird 5.0; no se vuelve a convertir.",
                             "+ Pendiente", "  La empresa Pendiente no tiene usuarios conectados, puede ser convertida.",
                             " "};
        expected += Migrated("Config", true);
        expected += Migrated("Pendiente");
        // Two converted: Config and Pendiente. Hecha counts neither way.
        expected += Summary({"El proceso de conversión terminó correctamente.",
                             "Se convirtieron correctamente 2 bases de datos."});
        EXPECT_EQ(r.lines(), expected);
        // Hecha's bytes are unchanged, and it gets no archive or backup.
        EXPECT_EQ(ConversionFolder::readFile(f.path("Hecha.fdb")), antes);
        EXPECT_FALSE(f.exists("ArchivarBDAnterior/Hecha.fdb"));
        EXPECT_FALSE(f.exists("Respaldos/Hecha_MIGRACION.fbk"));
        EXPECT_EQ(ConversionFolder::odsOf(f.path("Pendiente.fdb")), std::make_pair(13, 1));
        // No temporary file is left in the working folder in either mode.
        for (const auto& entrada : std::filesystem::directory_iterator(f.working()))
            EXPECT_EQ(entrada.path().filename().string().rfind("tempVer_ranura", 0), std::string::npos) << entrada.path();
    }
}

TEST(MigrarBD, SizeWarningOnlyAboveTwoBillionBytes)
{
    ConversionFolder f;
    // Exactly 2,000,000,000 bytes and one byte more, on each side of the threshold.
    for (const std::int64_t size : {std::int64_t(2000000000), std::int64_t(2000000001)}) {
        const std::string name = "Grande" + std::to_string(size);
        QFile file(q(f.path(name + ".fdb")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize makes a sparse file, so the size check sees the full length without the disk
        // holding it.
        ASSERT_TRUE(file.resize(size)); // sparse: only the size counts
        file.close();
        // Fresh objects each time, so one size's logs cannot leak into the other's checks.
        TvnxFirebirdProcMigracion proc;
        RecordingCaller caller;
        // Not a database: the connected-users check fails after the warning.
        EXPECT_ANY_THROW(proc.MigrarBD(caller, f.datos(), q(name), q(testenv::fbUser()), q(testenv::fbPassword()),
                                       ConversionFolder::servidor(), false));
        // For 2000000000 the warning must be absent, and for 2000000001 present.
        EXPECT_EQ(caller.logs.contains("La conversión de esta empresa puede tardar más tiempo de lo normal debido a su tamaño."),
                  size > 2000000000)
            << size;
        // The company banner comes first in both cases, before any warning.
        EXPECT_EQ(caller.logs.mid(0, 3), (QStringList{kDelim, q("Convirtiendo empresa " + name), kDelim}));
    }
    // A missing file gives no warning and is reported as missing.
    TvnxFirebirdProcMigracion proc;
    RecordingCaller caller;
    // A missing file throws TvnxExceptionBDNoExiste.
    EXPECT_THROW(proc.MigrarBD(caller, f.datos(), "Nada", q(testenv::fbUser()), q(testenv::fbPassword()),
                               ConversionFolder::servidor(), false),
                 TvnxExceptionBDNoExiste);
    // Only the three banner lines are logged: no size warning precedes the missing-file error.
    EXPECT_EQ(caller.logs.size(), 3);
}
