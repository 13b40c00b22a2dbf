/*
 * Tests the connections catalogue TvnxConexiones against the settings files of a SettingsFolders
 * set up first in each test. The tests cover the rule whose warning wins when an added connection
 * is refused, how a local connection is stored, how DataBasePath joins syntax, access type,
 * protocol, server and folder, case-insensitive selection and deletion, and saving and reloading
 * in order. They also check that invalid stored entries are skipped and that another program's
 * keys come back byte for byte. storeConnection plants raw entries through TxmlRegistry, bypassing
 * the catalogue's checks; message turns a thrown qm::Exception into its text; Warnings records
 * what the catalogue reports.
 */
#include "SettingsTestSupport.h"
#include "TvnxConexiones.h"
#include "TxmlRegistry.h"
#include "WarningHook.h"

#include "Exception.h"

#include <QDomDocument>

using namespace qm;
using testsupport::readAll;
using testsupport::writeAll;
using testsupport::SettingsFolders;

namespace {

// Parent key of the catalogue: each connection is a subkey named after it, which the saved XML
// shows as LocalMachine/Software/Velantix/Conexiones/<name>.
const QString kClave = QStringLiteral("\\Software\\Velantix\\Conexiones");

// Collects the warnings the catalogue shows while it lives.
class Warnings {
public:
    // Swaps in a handler that appends to messages for as long as this object lives.
    Warnings()
    {
        // setWarningHandler hands back the handler it replaces, kept so the destructor can restore
        // it and nested collectors unwind in order.
        m_previous = setWarningHandler([this](const QString& m) { messages << m; });
    }
    ~Warnings() { setWarningHandler(m_previous); }
    // Warning texts in the order they were reported; an empty list means the catalogue reported
    // nothing.
    QStringList messages;

private:
    WarningHandler m_previous;
};

// Writes a connection's values straight into the machine-wide store, so a test can plant entries
// the catalogue itself would refuse.
void storeConnection(const QString& name, const QString& tipo, const QString& servidor, const QString& protocolo,
                     const QString& directorio)
{
    TxmlRegistry store;
    // The catalogue's key lives in the machine-wide file, so the planted entry must go there as
    // well.
    store.SetRootKey(HKEY_LOCAL_MACHINE);
    // true creates the key and its parents when missing.
    ASSERT_TRUE(store.OpenKey(kClave + QLatin1Char('\\') + name, true));
    // A null tipo leaves the access type out entirely, for the cases that test entries stored
    // without one.
    if (!tipo.isNull())
        store.WriteString(QStringLiteral("Tipo de acceso"), tipo);
    store.WriteString(QStringLiteral("Nombre del servidor"), servidor);
    store.WriteString(QStringLiteral("Protocolo"), protocolo);
    store.WriteString(QStringLiteral("Directorio de datos"), directorio);
    store.CloseKey();
}

// Returns the message of the qm::Exception that call throws, or "<no error>" when it returns
// normally; any other exception type propagates to the test.
QString message(const std::function<void()>& call)
{
    try {
        call();
    } catch (const qm::Exception& e) {
        return QString::fromStdString(e.message());
    }
    return QStringLiteral("<no error>");
}

} // namespace

struct ValidationCase {
    const char* label;
    const char* name;
    TTipoAcceso tipo;
    const char* servidor;
    const char* directorio;
    const char* warning;  // empty: accepted
};

// Lets failure output name the case by its label instead of dumping its bytes.
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.label; }

class ConexionesValidation : public ::testing::TestWithParam<ValidationCase> {};

// "Existente" is added first so the name-clash rules have something to clash with.
TEST_P(ConexionesValidation, FirstFailingRuleGivesItsWarningAndNothingIsAdded)
{
    const ValidationCase c = GetParam();
    SettingsFolders folders;
    Warnings warnings;
    TvnxConexiones conexiones;
    ASSERT_TRUE(conexiones.Add(QStringLiteral("Existente"), taLocal, {}, prTCP, QStringLiteral("C:\\d\\")));
    const bool accepted = conexiones.Add(QString::fromUtf8(c.name), c.tipo, QString::fromUtf8(c.servidor), prTCP,
                                         QString::fromUtf8(c.directorio));
    QStringList names;
    conexiones.GetNames(names);
    // An empty warning marks a case the catalogue must accept, adding the name after "Existente".
    if (*c.warning == '\0') {
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(warnings.messages.isEmpty());
        EXPECT_EQ(names, (QStringList{QStringLiteral("Existente"), QString::fromUtf8(c.name)}));
    } else {
        EXPECT_FALSE(accepted);
        EXPECT_EQ(warnings.messages, QStringList{QString::fromUtf8(c.warning)});
        EXPECT_EQ(names, QStringList{QStringLiteral("Existente")});
    }
}

// Each case breaks one rule while fields checked later may also be blank: blank_name also has a
// blank server and folder yet gets only the name warning, and blank_server gets the server warning
// despite its blank folder, so the name is checked before the server and the server before the
// folder. EXISTENTE and existente show that clashes ignore case.
INSTANTIATE_TEST_SUITE_P(
    Table, ConexionesValidation,
    ::testing::Values(
        ValidationCase{"blank_name", "  ", taRemoto, "", "", "El nombre de la conexión no es válido."},
        ValidationCase{"same_name_other_case", "EXISTENTE", taLocal, "", "C:\\x\\", "El nombre de la conexión no es válido."},
        ValidationCase{"same_name_lower_case", "existente", taRemoto, "srv", "C:\\x\\", "El nombre de la conexión no es válido."},
        ValidationCase{"blank_server", "Remota", taRemoto, "   ", "", "El nombre del servidor no es válido."},
        ValidationCase{"blank_folder_remote", "Remota", taRemoto, "srv", " ", "El directorio de datos de la conexión no es válido."},
        ValidationCase{"blank_folder_local", "Local", taLocal, "", "  ", "El directorio de datos de la conexión no es válido."},
        // The name is kept untrimmed, so a padded copy of an existing name is another name.
        ValidationCase{"padded_copy_of_name", " Existente ", taLocal, "", "C:\\x\\", ""},
        ValidationCase{"local_without_server", "Local sin servidor", taLocal, "", "C:\\x\\", ""},
        ValidationCase{"remote_with_port", "Remota", taRemoto, "srv/3050", "C:\\x\\", ""}),
    [](const auto& info) { return std::to_string(info.index); });

// A local connection given server "srv" and prSPX is stored with an empty server and TCP.
TEST(Conexiones, LocalConnectionIsForcedToEmptyServerAndTcp)
{
    SettingsFolders folders;
    TvnxConexiones conexiones;
    ASSERT_TRUE(conexiones.Add(QStringLiteral("Local"), taLocal, QStringLiteral("srv"), prSPX, QStringLiteral("C:\\d\\")));
    conexiones.SetConexionActual(QStringLiteral("Local"));
    EXPECT_EQ(conexiones.TipoAcceso(), taLocal);
    EXPECT_EQ(conexiones.ServerName(), QString());
    EXPECT_EQ(conexiones.Protocolo(), prTCP);
    conexiones.Save();

    // Parses the machine file as Save wrote it, to check the stored values' order and text.
    const QDomDocument doc = [&] {
        QDomDocument d;
        d.setContent(readAll(folders.machineFile()));
        return d;
    }();
    // Key segments become nested elements; value names appear with their spaces as underscores,
    // e.g. "Tipo de acceso" as Tipo_de_acceso.
    const QDomElement local = doc.documentElement()
                                  .firstChildElement("LocalMachine")
                                  .firstChildElement("Software")
                                  .firstChildElement("Velantix")
                                  .firstChildElement("Conexiones")
                                  .firstChildElement("Local");
    QStringList order;
    for (QDomElement e = local.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName() + QLatin1Char('=') + e.text();
    // Values come in the order written; taLocal is stored as 1 and prTCP as 0, and the server is
    // an empty element.
    EXPECT_EQ(order, (QStringList{"Tipo_de_acceso=1", "Nombre_del_servidor=", "Protocolo=0",
                                  "Directorio_de_datos=C:\\d\\"}));
}

struct PathCase {
    bool legacy;
    TTipoAcceso tipo;
    TProtocolo protocolo;
    const char* servidor;
    const char* expected;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << (c.legacy ? "legacy_" : "url_") << (c.tipo == taLocal ? "local_" : "remote_") << c.protocolo;
}

class ConexionesDataBasePath : public ::testing::TestWithParam<PathCase> {};

// The connection is added as "C" and selected as "c": selection ignores case.
TEST_P(ConexionesDataBasePath, FollowsSyntaxAccessAndProtocol)
{
    const PathCase c = GetParam();
    SettingsFolders folders;
    TvnxConexiones conexiones;
    conexiones.SetUsarSintaxisLegacy(c.legacy);
    ASSERT_TRUE(conexiones.Add(QStringLiteral("C"), c.tipo, QString::fromUtf8(c.servidor), c.protocolo,
                               QStringLiteral("C:\\Velantix datos\\")));
    conexiones.SetConexionActual(QStringLiteral("c"));
    EXPECT_EQ(conexiones.DataBasePath(), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConexionesDataBasePath,
    ::testing::Values(PathCase{false, taLocal, prSPX, "", "xnet://C:\\Velantix datos\\"},
                      PathCase{false, taRemoto, prTCP, "srv/3050", "inet://srv:3050/C:\\Velantix datos\\"},
                      PathCase{false, taRemoto, prNetBeui, "srv", "inet://srv/C:\\Velantix datos\\"},
                      PathCase{true, taLocal, prTCP, "", "C:\\Velantix datos\\"},
                      PathCase{true, taRemoto, prNetBeui, "srv", "\\\\srv\\C:\\Velantix datos\\"},
                      PathCase{true, taRemoto, prTCP, "srv/3050", "srv/3050:C:\\Velantix datos\\"},
                      PathCase{true, taRemoto, prSPX, "srv", "srv:C:\\Velantix datos\\"}),
                      [](const auto& info) { return std::to_string(info.index); });

TEST(Conexiones, QuestionsNeedASelectedConnection)
{
    SettingsFolders folders;
    TvnxConexiones conexiones;
    ASSERT_TRUE(conexiones.Add(QStringLiteral("Remota"), taRemoto, QStringLiteral("srv/3050"), prTCP,
                               QStringLiteral("D:\\datos\\")));
    // Every question about the current connection throws this while none is selected.
    const QString none = QStringLiteral("No esta asignada una conexión.");
    EXPECT_EQ(message([&] { conexiones.TipoAcceso(); }), none);
    EXPECT_EQ(message([&] { conexiones.ServerName(); }), none);
    EXPECT_EQ(message([&] { conexiones.Protocolo(); }), none);
    EXPECT_EQ(message([&] { conexiones.DirDatos(); }), none);
    EXPECT_EQ(message([&] { conexiones.DataBasePath(); }), none);

    // Selecting an unknown name throws a message that includes that name.
    EXPECT_EQ(message([&] { conexiones.SetConexionActual(QStringLiteral("Otra")); }),
              QStringLiteral("Error al seleccionar conexión. Otra no existe."));
    conexiones.SetConexionActual(QStringLiteral("REMOTA"));
    // ConexionActual gives back the name as it was passed, not as it was stored.
    EXPECT_EQ(conexiones.ConexionActual(), QStringLiteral("REMOTA"));
    // ServerName shows the stored "srv/3050" with ":" before the port.
    EXPECT_EQ(conexiones.ServerName(), QStringLiteral("srv:3050"));
    EXPECT_EQ(conexiones.DirDatos(), QStringLiteral("D:\\datos\\"));
    // A failed selection also drops the one made before, as the next question shows.
    EXPECT_EQ(message([&] { conexiones.SetConexionActual(QStringLiteral("Otra")); }),
              QStringLiteral("Error al seleccionar conexión. Otra no existe."));
    EXPECT_EQ(message([&] { conexiones.TipoAcceso(); }), none);
}

TEST(Conexiones, DeletingTheCurrentConnectionLeavesNoneSelectedAndOthersKeepIt)
{
    SettingsFolders folders;
    TvnxConexiones conexiones;
    for (const char* name : {"Uno", "Dos", "Tres"})
        ASSERT_TRUE(conexiones.Add(QString::fromUtf8(name), taRemoto, QString::fromUtf8(name), prTCP, QStringLiteral("C:\\")));
    conexiones.SetConexionActual(QStringLiteral("Tres"));
    conexiones.Delete(QStringLiteral("uno"));  // an earlier entry: the selection follows its connection
    // Deleting a name that is not in the catalogue throws nothing and changes nothing.
    conexiones.Delete(QStringLiteral("Nadie"));
    EXPECT_EQ(conexiones.ServerName(), QStringLiteral("Tres"));
    // Deleting the current connection, under any case of its name, clears the selection, yet
    // ConexionActual still reports the deleted name.
    conexiones.Delete(QStringLiteral("TRES"));
    EXPECT_EQ(message([&] { conexiones.TipoAcceso(); }), QStringLiteral("No esta asignada una conexión."));
    EXPECT_EQ(conexiones.ConexionActual(), QStringLiteral("Tres"));
    QStringList names;
    conexiones.GetNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Dos")});
}

TEST(Conexiones, SaveAndLoadKeepOrderAndListNamesWithBlanksForSymbols)
{
    SettingsFolders folders;
    {
        TvnxConexiones conexiones;
        ASSERT_TRUE(conexiones.Add(QStringLiteral("Zeta"), taRemoto, QStringLiteral("srv/3050"), prSPX,
                                   QStringLiteral("C:\\Velantix datos\\")));
        // The "ó" in this name is not stored as written: after reloading it is listed with a blank
        // in its place.
        ASSERT_TRUE(conexiones.Add(QStringLiteral("Conexión local"), taLocal, {}, prTCP, QStringLiteral("C:\\local\\")));
        ASSERT_TRUE(conexiones.Add(QStringLiteral("2019"), taRemoto, QStringLiteral("127.0.0.1"), prNetBeui,
                                   QStringLiteral("E:\\")));
        conexiones.Save();
    }
    Warnings warnings;
    // A fresh catalogue reads the file saved above; GetNames is enough to load it.
    TvnxConexiones conexiones;
    QStringList names;
    conexiones.GetNames(names);
    EXPECT_EQ(names, (QStringList{"Zeta", "Conexi n local", "2019"}));
    conexiones.SetConexionActual(QStringLiteral("Zeta"));
    EXPECT_EQ(conexiones.Protocolo(), prSPX);
    EXPECT_EQ(conexiones.DataBasePath(), QStringLiteral("inet://srv:3050/C:\\Velantix datos\\"));
    // Only the blanked name selects the reloaded connection.
    conexiones.SetConexionActual(QStringLiteral("Conexi n local"));
    EXPECT_EQ(conexiones.TipoAcceso(), taLocal);
    EXPECT_EQ(conexiones.DirDatos(), QStringLiteral("C:\\local\\"));
    conexiones.SetConexionActual(QStringLiteral("2019"));
    EXPECT_EQ(conexiones.Protocolo(), prNetBeui);
    EXPECT_TRUE(warnings.messages.isEmpty());

    // Saving again (after a reload) rewrites the same catalogue.
    conexiones.Load();
    // Load reads the file again yet keeps "2019" selected.
    EXPECT_EQ(conexiones.ServerName(), QStringLiteral("127.0.0.1"));
    conexiones.Delete(QStringLiteral("Zeta"));
    conexiones.Save();
    TvnxConexiones again;
    again.GetNames(names);
    EXPECT_EQ(names, (QStringList{"Conexi n local", "2019"}));
}

TEST(Conexiones, SavingAnEmptyCatalogueRemovesTheKey)
{
    SettingsFolders folders;
    {
        TvnxConexiones conexiones;
        ASSERT_TRUE(conexiones.Add(QStringLiteral("Local"), taLocal, {}, prTCP, QStringLiteral("C:\\")));
        conexiones.Save();
    }
    ASSERT_TRUE(readAll(folders.machineFile()).contains("<Conexiones>"));
    TvnxConexiones conexiones;
    QStringList names;
    // GetNames loads the catalogue, so Delete finds "Local" in it.
    conexiones.GetNames(names);
    conexiones.Delete(QStringLiteral("Local"));
    conexiones.Save();
    // An empty catalogue removes its whole key from the file instead of leaving an empty element.
    EXPECT_FALSE(readAll(folders.machineFile()).contains("Conexiones"));
    TxmlRegistry store;
    // Opening without create fails, so no empty key survives in the loaded store.
    EXPECT_FALSE(store.OpenKey(kClave, false));
}

TEST(Conexiones, InvalidStoredConnectionsAreSkippedSilentlyAndTheOthersLoad)
{
    SettingsFolders folders;
    storeConnection(QStringLiteral("Buena"), QStringLiteral("1"), {}, QStringLiteral("0"), QStringLiteral("C:\\"));
    // An access type stored as text instead of a number makes the entry invalid, as does the text
    // protocol below.
    storeConnection(QStringLiteral("TipoTexto"), QStringLiteral("local"), {}, QStringLiteral("0"), QStringLiteral("C:\\"));
    storeConnection(QStringLiteral("ProtocoloTexto"), QStringLiteral("0"), QStringLiteral("srv"), QStringLiteral("x"),
                    QStringLiteral("C:\\"));
    // With neither access type nor server the entry is skipped, while SinTipoConServidor below
    // loads as remote because it has a server.
    storeConnection(QStringLiteral("SinTipoNiServidor"), QString(), {}, QStringLiteral("0"), QStringLiteral("C:\\"));
    storeConnection(QStringLiteral("SinTipoConServidor"), QString(), QStringLiteral("srv"), QStringLiteral("0"),
                    QStringLiteral("C:\\"));
    // An entry with no folder value is skipped like any blank folder.
    storeConnection(QStringLiteral("SinDirectorio"), QStringLiteral("1"), {}, QStringLiteral("0"), {});
    storeConnection(QStringLiteral("Remota"), QStringLiteral("0"), QStringLiteral("srv"), QStringLiteral("2"),
                    QStringLiteral("D:\\"));

    Warnings warnings;
    TvnxConexiones conexiones;
    QStringList names;
    conexiones.GetNames(names);
    EXPECT_EQ(names, (QStringList{"Buena", "SinTipoConServidor", "Remota"}));
    // Entries skipped during a load raise no warning.
    EXPECT_TRUE(warnings.messages.isEmpty());
    conexiones.SetConexionActual(QStringLiteral("SinTipoConServidor"));
    EXPECT_EQ(conexiones.TipoAcceso(), taRemoto);

    // Validation outside a load warns again.
    EXPECT_FALSE(conexiones.Add(QStringLiteral("buena"), taLocal, {}, prTCP, QStringLiteral("C:\\")));
    EXPECT_EQ(warnings.messages, QStringList{QStringLiteral("El nombre de la conexión no es válido.")});
}

// Another program of the suite shares the file: a key whose name holds ":"
// and a connection whose access type this program does not know must come back
// exactly as they were when the catalogue is loaded and saved (a save writes
// the catalogue's key anew, after its siblings).
TEST(Conexiones, LoadAndSaveKeepOtherProgramsKeysAndUnknownAccessTypesByteForByte)
{
    SettingsFolders folders;
    const QByteArray shared =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
        "<ProgramData>\r\n"
        "  <LocalMachine>\r\n"
        "    <Software>\r\n"
        "      <Velantix>\r\n"
        "        <Servidores>\r\n"
        "          <srv:3050>\r\n"
        "            <Puerto>3050</Puerto>\r\n"
        "          </srv:3050>\r\n"
        "        </Servidores>\r\n"
        "        <Conexiones>\r\n"
        "          <Local>\r\n"
        "            <Tipo_de_acceso>1</Tipo_de_acceso>\r\n"
        "            <Nombre_del_servidor/>\r\n"
        "            <Protocolo>0</Protocolo>\r\n"
        "            <Directorio_de_datos>C:\\Velantix datos\\</Directorio_de_datos>\r\n"
        "          </Local>\r\n"
        "          <Nube>\r\n"
        "            <Tipo_de_acceso>7</Tipo_de_acceso>\r\n"
        "            <Nombre_del_servidor>nube.example/3050</Nombre_del_servidor>\r\n"
        "            <Protocolo>0</Protocolo>\r\n"
        "            <Directorio_de_datos>/datos/</Directorio_de_datos>\r\n"
        "          </Nube>\r\n"
        "          <srv:3050>\r\n"
        "            <Tipo_de_acceso>0</Tipo_de_acceso>\r\n"
        "            <Nombre_del_servidor>srv/3050</Nombre_del_servidor>\r\n"
        "            <Protocolo>0</Protocolo>\r\n"
        "            <Directorio_de_datos>D:\\</Directorio_de_datos>\r\n"
        "          </srv:3050>\r\n"
        "        </Conexiones>\r\n"
        "      </Velantix>\r\n"
        "    </Software>\r\n"
        "  </LocalMachine>\r\n"
        "</ProgramData>\r\n";
    writeAll(folders.machineFile(), shared);

    Warnings warnings;
    TvnxConexiones conexiones;
    QStringList names;
    conexiones.GetNames(names);
    // Names holding ":" and the unknown access type 7 load unchanged, in file order.
    EXPECT_EQ(names, (QStringList{"Local", "Nube", "srv:3050"}));
    conexiones.SetConexionActual(QStringLiteral("Nube"));
    EXPECT_EQ(static_cast<int>(conexiones.TipoAcceso()), 7);
    EXPECT_EQ(conexiones.ServerName(), QStringLiteral("nube.example:3050"));
    conexiones.SetConexionActual(QStringLiteral("srv:3050"));
    // The stored server "srv/3050" becomes "srv:3050" in the URL.
    EXPECT_EQ(conexiones.DataBasePath(), QStringLiteral("inet://srv:3050/D:\\"));
    conexiones.Save();
    EXPECT_TRUE(warnings.messages.isEmpty());
    // The file must match in every byte, including the byte order mark, CRLF line ends, the
    // self-closing empty server and the Servidores sibling ahead of Conexiones.
    EXPECT_EQ(readAll(folders.machineFile()), shared);
}

TEST(Conexiones, FreshCatalogueLoadsWhenAConnectionIsSelectedAndReadsOnlyOnce)
{
    SettingsFolders folders;
    storeConnection(QStringLiteral("Local"), QStringLiteral("1"), {}, QStringLiteral("0"), QStringLiteral("C:\\d\\"));
    TvnxConexiones conexiones;
    // Constructing the catalogue reads nothing; selecting a connection triggers the load.
    EXPECT_FALSE(conexiones.Loaded());
    conexiones.SetConexionActual(QStringLiteral("Local"));
    EXPECT_TRUE(conexiones.Loaded());
    EXPECT_EQ(conexiones.DataBasePath(), QStringLiteral("xnet://C:\\d\\"));

    // Later GetNames calls reuse the list; Load reads anew and keeps the selection.
    storeConnection(QStringLiteral("Otra"), QStringLiteral("1"), {}, QStringLiteral("0"), QStringLiteral("C:\\o\\"));
    QStringList names;
    conexiones.GetNames(names);
    // GetNames reuses the list already loaded, so "Otra", stored after the load, is missing until
    // Load runs.
    EXPECT_EQ(names, QStringList{QStringLiteral("Local")});
    conexiones.Load();
    conexiones.GetNames(names);
    EXPECT_EQ(names, (QStringList{"Local", "Otra"}));
    EXPECT_EQ(conexiones.DirDatos(), QStringLiteral("C:\\d\\"));
}

TEST(Conexiones, IsOwnedLikeAComponent)
{
    SettingsFolders folders;
    QObject owner;
    // The owner QObject becomes the parent and deletes the catalogue when it is destroyed, so no
    // delete follows.
    auto* conexiones = new TvnxConexiones(&owner);
    EXPECT_EQ(conexiones->parent(), &owner);
}
