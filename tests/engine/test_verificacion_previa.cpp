// The checks before a run: tool folders and the versions the tools report,
// the security database, writable folders and free space. Real Firebird 3.0
// tools, the Firebird 5.0 test double.
#include "ConversionTestSupport.h"
#include "VerificacionPrevia.h"

#include "BloqueoConversion.h"
#include "EspacioConversion.h"
#include "ExcepcionesConverBD.h"
#include "RutasDatos.h"
#include "FirebirdProc.h"
#include "TextosRevision.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QString Motivo(const TvnxRevision& ARevision) { return ARevision.Motivo; }

} // namespace

TEST(VerificacionPrevia, ToolFoldersAndTheVersionEachToolReports)
{
    ConversionFolder f;
    const QString fb3 = TvnxFirebirdProc::CarpetaFirebird3();
    const QString fb5 = TvnxFirebirdProc::CarpetaFirebird5();
    EXPECT_TRUE(TvnxVerificacionPrevia::VersionHerramienta(q(f.toolPath("Firebird3", "gbak"))).startsWith("3.0."));
    EXPECT_EQ(TvnxVerificacionPrevia::VersionHerramienta(q(f.toolPath("Firebird5", "isql"))), QStringLiteral("5.0.4.1367"));
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarHerramientas(fb3, 3)), QString());
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarHerramientas(fb5, 5)), QString());

    // Firebird 3.0 tools where the Firebird 5.0 ones belong, of whichever 3.0
    // release: the line around its number is compared.
    const QString otra =
        TvnxTextosRevision::HerramientaDeOtraVersion(q(f.toolPath("Firebird3", "gbak")), QStringLiteral("3.0.@"), 5);
    const QString motivo = Motivo(TvnxVerificacionPrevia::RevisarHerramientas(fb3, 5));
    EXPECT_TRUE(motivo.startsWith(otra.left(otra.indexOf('@')))) << motivo.toStdString();
    EXPECT_TRUE(motivo.endsWith(otra.mid(otra.indexOf('@') + 1))) << motivo.toStdString();

    std::filesystem::remove(f.toolPath("Firebird5", "isql"));
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarHerramientas(fb5, 5)),
              TvnxTextosRevision::FaltaHerramienta(q(f.toolPath("Firebird5", "isql"))));

    f.replaceToolEntirely("Firebird5", "gstat", "echo 'no version here'; exit 0");
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarHerramientas(fb5, 5)),
              TvnxTextosRevision::HerramientaSinVersion(q(f.toolPath("Firebird5", "gstat"))));

    std::filesystem::remove_all(f.working() + "/Firebird5");
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarHerramientas(fb5, 5)),
              TvnxTextosRevision::CarpetaNoExiste(fb5));
}

TEST(VerificacionPrevia, SecurityDatabaseWritableFoldersAndFreeSpace)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    const std::string alfa = f.createCompany("Alfa");

    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarBdSeguridad(q(alfa))), QString());
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarBdSeguridad(q(f.path("security3.fdb")))),
              MensajeRutaBDSeguridadIncorrecta());
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarBdSeguridad(f.datos())), MensajeRutaBDSeguridadIncorrecta());

    // The log folder does not exist yet: its parent decides.
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarEscritura(QStringLiteral("log"), q(f.logFolder()))), QString());
    EXPECT_FALSE(std::filesystem::exists(f.logFolder()));
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarEscritura(QStringLiteral("x"), q(alfa) + QStringLiteral("/log"))),
              TvnxTextosRevision::NoEsCarpeta(q(alfa)));

    // The rule, worked out by hand: the backup and the new file each as large
    // as the database, a tenth more and 16 MB; 100 MB need 226 MB.
    constexpr std::int64_t kMB = 1024 * 1024;
    EXPECT_EQ(EspacioNecesarioConversion(100 * kMB), 226 * kMB);
    EXPECT_EQ(EspacioNecesarioConversion(0), 16 * kMB);
    EXPECT_EQ(EspacioNecesarioConversion(std::int64_t(1) << 43), 18'471'812'123'852); // 8 TB: 16 + 0.8 TB + 16 MB
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarEspacio(f.datos(), {q(alfa), q(f.path("NoExiste.fdb"))})), QString());
    // A sparse file far larger than the disk: its size, not its blocks, counts.
    const std::string enorme = f.path("Enorme.fdb");
    std::filesystem::copy_file(alfa, enorme);
    std::filesystem::resize_file(enorme, std::uintmax_t(1) << 43);
    const auto libre = EspacioLibre(f.datos());
    ASSERT_TRUE(libre.has_value());
    const QString motivo = Motivo(TvnxVerificacionPrevia::RevisarEspacio(f.datos(), {q(alfa), q(enorme)}));
    // The free space may change meanwhile: the line around it is compared.
    const QString esperado = TvnxTextosRevision::EspacioInsuficiente(
        QStringLiteral("@"), TvnxVerificacionPrevia::TextoTamano(EspacioNecesarioConversion(std::int64_t(1) << 43)),
        q(enorme));
    EXPECT_TRUE(motivo.startsWith(esperado.left(esperado.indexOf('@')))) << motivo.toStdString();
    EXPECT_TRUE(motivo.endsWith(esperado.mid(esperado.indexOf('@') + 1))) << motivo.toStdString();
    EXPECT_EQ(TvnxVerificacionPrevia::TextoTamano(1'550'000), QStringLiteral("1,6 MB"));
}

TEST(VerificacionPrevia, AllChecksInOrderWriteNothingInTheDataFolder)
{
    ConversionFolder f;
    f.createConfig({"Alfa"});
    const std::string alfa = f.createCompany("Alfa");
    const auto antes = FirebirdWorkingFolder::readFile(alfa);
    const QList<TvnxRevision> revisiones =
        TvnxVerificacionPrevia::Revisar(f.datos(), {q(f.path("System/Config.fdb")), q(alfa)}, q(f.path("falta.fdb")));
    QStringList motivos;
    for (const TvnxRevision& r : revisiones)
        motivos << r.Motivo;
    EXPECT_EQ(motivos, (QStringList{QString(), QString(), QString(), QString(),
                                    MensajeRutaBDSeguridadIncorrecta(),
                                    QString(), QString(), QString()}));
    EXPECT_EQ(revisiones[0].Descripcion, TvnxTextosRevision::ConversionEnCurso(f.datos()));
    EXPECT_TRUE(revisiones[1].Descripcion.startsWith(QStringLiteral("Herramientas de Firebird 3.0 (gbak, gstat, isql) en ")));
    EXPECT_TRUE(revisiones[3].Descripcion.startsWith(QStringLiteral("Procesos por restauración de Firebird 5.0 ")));
    EXPECT_FALSE(revisiones[3].Aviso.isEmpty()); // no firebird.conf: one worker
    EXPECT_TRUE(revisiones[6].Descripcion.startsWith(QStringLiteral("Escritura en la carpeta de bitácoras ")));
    EXPECT_EQ(filesIn(f.dataFolder(), QStringLiteral("*")), (QStringList{QStringLiteral("Alfa.fdb")}));
    EXPECT_EQ(FirebirdWorkingFolder::readFile(alfa), antes);
    EXPECT_FALSE(std::filesystem::exists(f.logFolder()));
}

TEST(VerificacionPrevia, AnotherRunHoldingEitherLockFailsTheCheckAndTheCheckCreatesNothing)
{
    ConversionFolder f;
    f.createConfig({});
    const TvnxRutasDatos rutas(f.datos());
    const QString trabajo = TvnxFirebirdProc::CarpetaTrabajo();

    // No run ever started here: nothing held, nothing created.
    EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarConversionEnCurso(f.datos())), QString());
    EXPECT_FALSE(std::filesystem::exists(rutas.CarpetaTrabajoConversion().toStdString()));
    EXPECT_FALSE(std::filesystem::exists(TvnxRutasDatos::BloqueoCarpetaTrabajo(trabajo).toStdString()));

    const struct {
        const char* label;
        QString lock, folder;
    } cases[] = {
        {"data folder", rutas.BloqueoConversion(), f.datos()},
        {"working folder", TvnxRutasDatos::BloqueoCarpetaTrabajo(trabajo), trabajo},
    };
    std::filesystem::create_directories(rutas.CarpetaTrabajoConversion().toStdString());
    for (const auto& c : cases) {
        const std::string titular = TvnxBloqueoConversion::TextoTitular();
        {
            // Another holder: a lock object of its own, as another process has.
            qm::platform::FileLock otro(c.lock.toStdString());
            ASSERT_TRUE(otro.tryLock(titular)) << c.label;
            EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarConversionEnCurso(f.datos())),
                      TvnxBloqueoConversion::MensajeEnCurso(c.folder, titular))
                << c.label;
            // Asking did not change the holder's file.
            EXPECT_EQ(FirebirdWorkingFolder::readFile(c.lock.toStdString()), titular) << c.label;
        }
        // A lock file a run left behind is free again.
        EXPECT_EQ(Motivo(TvnxVerificacionPrevia::RevisarConversionEnCurso(f.datos())), QString()) << c.label;
    }
}
