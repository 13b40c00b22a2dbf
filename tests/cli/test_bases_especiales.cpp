// Databases that real data folders hold besides the plain ones, through
// quillmast-cli as an administrator runs it: each converts with every row, or
// is refused alone with its Spanish line while the others convert.
#include "ConversionTestSupport.h"
#include "FormatoArchivoBD.h"
#include "NombreEmpresa.h"
#include "TextosArchivo.h"
#include "TextosCausa.h"
#include "TextosCorrida.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>

using namespace testsupport;

namespace {

struct Result {
    int exitCode = -1;
    std::string output; // standard output and error together
};

Result RunCli(const ConversionFolder& f, std::vector<std::string> extra = {})
{
    qm::platform::ProcessSpec s;
    s.program = QUILLMAST_CLI_PATH;
    s.args = {"--datos", f.dataFolder(), "--servidor", ConversionFolder::servidor().toStdString()};
    s.args.insert(s.args.end(), extra.begin(), extra.end());
    s.workingDirectory = f.working();
    s.outputFile = f.root() + "/cli-output.txt";
    s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()}};
    Result r;
    r.exitCode = qm::platform::runHidden(s);
    r.output = ConversionFolder::readFile(s.outputFile);
    return r;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Creates a Firebird 3.0 database in the data folder in the given SQL dialect
// and runs `sql` in it.
std::string CreateInDialect(const ConversionFolder& f, const std::string& fileName, int dialect, const std::string& sql)
{
    const std::string file = f.path(fileName);
    f.runIsql("SET SQL DIALECT " + std::to_string(dialect) + ";\nCREATE DATABASE '" +
              FirebirdWorkingFolder::serverPath(file) + "' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n" + sql +
              "\nCOMMIT;\n");
    return file;
}

// What `query` prints, blanks collapsed, read by `isql` on `connection`
// WITHOUT the database's own triggers, so the reading itself adds nothing.
std::string ReadWith(const ConversionFolder& f, const std::string& isql, const std::string& connection,
                     const std::string& query)
{
    const std::string script = f.root() + "/lectura.sql", out = f.root() + "/lectura.txt";
    std::ofstream(script) << "SET HEADING OFF;\n" << query << "\n";
    qm::platform::ProcessSpec spec;
    spec.program = isql;
    spec.args = {"-q", "-b", "-nodbtriggers", "-i", script, connection};
    spec.outputFile = out;
    spec.extraEnvironment = {{"ISC_USER", testenv::fbUser()}, {"ISC_PASSWORD", testenv::fbPassword()}};
    if (qm::platform::runHidden(spec) != 0)
        throw std::runtime_error("isql failed on " + connection + ": " + ConversionFolder::readFile(out));
    return ConversionFolder::collapsed(ConversionFolder::readFile(out));
}

// A Firebird 3.0 file, read through the server.
std::string ReadOriginal(const ConversionFolder& f, const std::string& file, const std::string& query)
{
    return ReadWith(f, f.toolPath("Firebird3", "isql"), FirebirdWorkingFolder::serverPath(file), query);
}

// A converted file, read with the working folder's Firebird 5.0 isql.
std::string ReadConverted(const ConversionFolder& f, const std::string& file, const std::string& query)
{
    return ReadWith(f, f.toolPath("Firebird5", "isql"), file, query);
}

// One database of an odd kind that must convert with every row.
struct Convertible {
    const char* name;  // company short name
    int dialect;
    const char* schema;
    const char* query; // what must read the same before, archived and converted
    const char* shadow = nullptr; // the file of its shadow in the data folder, if it has one
};

const Convertible kConvertibles[] = {
    // Old databases upgraded over the years are often dialect 1: DATE holds a
    // time, NUMERIC(15,2) is a double, and a quoted name is a string.
    {"Dialecto1", 1,
     "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(60), ALTA DATE, SALDO NUMERIC(15,2));\n"
     "CREATE GENERATOR GEN_CLIENTES;\nSET GENERATOR GEN_CLIENTES TO 41;\n"
     "INSERT INTO CLIENTES VALUES (1, 'Ana', '2020-01-02 10:30:00', 10.5);\n"
     "INSERT INTO CLIENTES VALUES (2, 'Bruno', '2021-03-04', 20.25);\n",
     "SELECT ID, NOMBRE, ALTA, SALDO FROM CLIENTES ORDER BY ID;\n"
     "SELECT GEN_ID(GEN_CLIENTES, 0) FROM RDB$DATABASE;"},
    // Triggers that write on every attachment and every commit: anything of
    // the run's own that fired them would add rows to BITACORA.
    {"Bitacora", 3,
     "CREATE TABLE BITACORA (ID INTEGER, QUE VARCHAR(20));\n"
     "CREATE GENERATOR GEN_BITACORA;\n"
     "SET TERM ^ ;\n"
     "CREATE TRIGGER AL_CONECTAR ON CONNECT AS BEGIN "
     "INSERT INTO BITACORA VALUES (GEN_ID(GEN_BITACORA, 1), 'conexion'); END^\n"
     "CREATE TRIGGER AL_CONFIRMAR ON TRANSACTION COMMIT AS BEGIN "
     "INSERT INTO BITACORA VALUES (GEN_ID(GEN_BITACORA, 1), 'confirmacion'); END^\n"
     "SET TERM ; ^\n",
     "SELECT ID, QUE FROM BITACORA ORDER BY ID;\n"
     "SELECT COUNT(*), GEN_ID(GEN_BITACORA, 0) FROM BITACORA;"},
    // A shadow: the restore must not try to create it again where the
    // original's still lies.
    {"ConSombra", 3, "", "SELECT ID, NOMBRE, SALDO FROM CLIENTES ORDER BY ID;",
     "ConSombra.shd"},
};

} // namespace

TEST(QuillmastCli, OddButSoundDatabasesConvertWithEveryRowAndTheOriginalUnchanged)
{
    ConversionFolder f;
    std::vector<std::string> names{"Normal"};
    for (const Convertible& c : kConvertibles)
        names.push_back(c.name);
    f.createConfig(names);
    f.createCompany("Normal");
    std::vector<std::string> before;
    for (const Convertible& c : kConvertibles) {
        std::string schema = *c.schema ? c.schema : FirebirdWorkingFolder::defaultSchema();
        if (c.shadow)
            schema += "COMMIT;\nCREATE SHADOW 1 '" + f.path(c.shadow) + "';\n";
        const std::string file = CreateInDialect(f, std::string(c.name) + ".fdb", c.dialect, schema);
        before.push_back(ReadOriginal(f, file, c.query));
        ASSERT_FALSE(before.back().empty());
    }

    const Result r = RunCli(f);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < std::size(kConvertibles); ++i) {
        const Convertible& c = kConvertibles[i];
        SCOPED_TRACE(c.name);
        const std::string file = f.path(std::string(c.name) + ".fdb");
        if (!c.shadow) {
            EXPECT_TRUE(Contains(r.output, std::string("\n") + c.name + ": convertida\n")) << r.output;
        } else {
            // No shadow on the new file; the old one stays with the archived
            // original, and both the log and the report say so.
            const std::string notice = TvnxTextosCorrida::SombrasNoCreadas(q(c.name), {q(f.path(c.shadow))}).toStdString();
            EXPECT_TRUE(Contains(r.output, "\n" + notice + "\n")) << r.output;
            EXPECT_TRUE(Contains(r.output, std::string("\n") + c.name + ": convertida. " + notice + "\n")) << r.output;
            EXPECT_TRUE(std::filesystem::exists(f.path(c.shadow)));
            EXPECT_EQ(ReadConverted(f, file, "SELECT COUNT(*) FROM RDB$FILES;"), "0");
        }
        ASSERT_EQ(ConversionFolder::odsOf(file), std::make_pair(13, 1));
        EXPECT_EQ(ReadConverted(f, file, c.query), before[i]);
        // The original, archived, is exactly as it was: nothing of the run wrote into it.
        EXPECT_EQ(ReadOriginal(f, f.path("ArchivarBDAnterior/" + std::string(c.name) + ".fdb"), c.query), before[i]);
    }
    EXPECT_EQ(f.readConvertedClients(f.path("Normal.fdb")), ConversionFolder::kDefaultClients);
}

// A company the Firebird 5.0 restore refuses for its ib_udf functions, and one
// whose backup fails for a reason not known here: each costs that company
// alone, the log and the report say why (the fixed text, then the cause read
// from the tool's own lines), and the JSON document gives the cause's code.
TEST(QuillmastCli, AFailedToolSaysWhyAndWhatToDoForItsCompanyAlone)
{
    ConversionFolder f;
    f.createConfig({"Alfa", "ConUdf", "Rara"});
    for (const char* e : {"Alfa", "ConUdf", "Rara"})
        f.createCompany(e);
    const std::string query = "SELECT ID, NOMBRE, SALDO FROM CLIENTES ORDER BY ID;";
    const std::string before = ReadOriginal(f, f.path("ConUdf.fdb"), query);
    // What the Firebird 5.0 gbak prints for an expression index on STRLEN.
    f.replaceTool("Firebird5", "gbak",
                  "[[ ${!#} == *ConUdf* ]] && { printf '%s\\n' 'gbak:cannot commit index IX_CLI_LARGO' "
                  "'gbak: ERROR:invalid request BLR at offset 10' 'gbak: ERROR:    function STRLEN is not defined' "
                  "'gbak: ERROR:    module name or entrypoint could not be found' "
                  "'gbak:Exiting before completion due to errors'; exit 1; }\nexec '" +
                      FirebirdWorkingFolder::firebird5Tool("gbak") + "' \"$@\"");
    f.replaceTool("Firebird3", "gbak",
                  "[[ $* == *Rara.fdb* ]] && { echo 'gbak: ERROR:algo que nadie espera'; exit 1; }\nexec '" +
                      FirebirdWorkingFolder::originalTool("Firebird3", "gbak") + "' \"$@\"");

    qm::platform::ProcessSpec s;
    s.program = qm::platform::findInPath("sh");
    s.args = {"-c", "exec \"$0\" \"$@\" 2>'" + f.root() + "/stderr.txt'", QUILLMAST_CLI_PATH, "--datos",
              f.dataFolder(), "--servidor", ConversionFolder::servidor().toStdString(), "--formato", "json"};
    s.workingDirectory = f.working();
    s.outputFile = f.root() + "/json.txt";
    s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()}};
    EXPECT_EQ(qm::platform::runHidden(s), 1);
    const std::string log = ConversionFolder::readFile(f.root() + "/stderr.txt");

    const std::string udf =
        TvnxTextosCausa::Udf({"STRLEN"}, {TvnxTextosCausa::Objeto(TvnxTextosCausa::TTipoObjeto::Indice, "IX_CLI_LARGO")})
            .toStdString();
    const std::string primerError = TvnxTextosCausa::PrimerError("gbak: ERROR:algo que nadie espera").toStdString();
    // The fixed text first, the cause on the next line.
    const std::string finFijo = "_RESTAURAR.txt' en la carpeta 'log' en la ruta en donde está la herramienta de "
                                "conversión para ver más detalles.\n";
    EXPECT_TRUE(Contains(log, "_ConUdf" + finFijo + udf + "\nSe continúa con la siguiente empresa...\n")) << log;
    EXPECT_TRUE(Contains(log, "\n" + primerError + "\nSe continúa con la siguiente empresa...\n")) << log;
    EXPECT_TRUE(Contains(log, "\nConUdf: no se pudo convertir: " + udf + "\n")) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nRara: no se pudo convertir: Ocurrió un error al respaldar la base "
                                                  "de datos\\. Consulte el archivo '[^']*_Rara_RESPALDAR\\.txt'[^\n]* " +
                                                  primerError + "\n")))
        << log;
    EXPECT_TRUE(Contains(log, "\nAlfa: convertida\n")) << log;

    std::map<QString, std::pair<QString, QString>> causas;
    for (const auto& b : QJsonDocument::fromJson(QByteArray::fromStdString(ConversionFolder::readFile(s.outputFile)))
                             .object()["informe"]
                             .toObject()["bases"]
                             .toArray())
        causas[b.toObject()["nombre"].toString()] = {b.toObject()["causa"].toString(),
                                                     b.toObject()["motivo"].toString()};
    EXPECT_EQ(causas["ConUdf"], std::make_pair(QStringLiteral("udf"), QString::fromStdString(udf)));
    EXPECT_EQ(causas["Rara"].first, QStringLiteral("desconocida"));
    EXPECT_EQ(causas["Alfa"], std::make_pair(QString(), QString()));
    EXPECT_EQ(causas["Config"], std::make_pair(QString(), QString()));

    EXPECT_EQ(ConversionFolder::odsOf(f.path("ConUdf.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ReadOriginal(f, f.path("ConUdf.fdb"), query), before);
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Alfa.fdb")), std::make_pair(13, 1));
}

// A database in two files (ALTER DATABASE ADD FILE): the new file is one, and
// the archived original still opens, since its continuation file is left
// where its header names it; the log and the report name that file.
TEST(QuillmastCli, ADatabaseInSeveralFilesConvertsToOneAndItsArchivedOriginalStillOpens)
{
    ConversionFolder f;
    f.createConfig({"Repartida"});
    const std::string continuacion = f.path("Repartida.fd2");
    // Past page 200 its rows lie in the second file.
    const std::string file = CreateInDialect(
        f, "Repartida.fdb", 3,
        "ALTER DATABASE ADD FILE '" + continuacion +
            "' STARTING AT PAGE 200;\nCOMMIT;\nCREATE TABLE RELLENO (ID INTEGER, S VARCHAR(1000));\nCOMMIT;\n"
            "INSERT INTO RELLENO SELECT a.RDB$RELATION_ID, LPAD('', 1000, 'x') FROM RDB$RELATIONS a CROSS JOIN "
            "RDB$RELATIONS b;\n");
    const std::string query = "SELECT COUNT(*), SUM(ID), MAX(CHAR_LENGTH(S)) FROM RELLENO;";
    const std::string before = ReadOriginal(f, file, query);
    ASSERT_GT(std::filesystem::file_size(continuacion), 0u);

    const Result r = RunCli(f);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string notice = TvnxTextosCorrida::ArchivosContinuacion(
                                   "Repartida", {q(continuacion)},
                                   q(f.path("ArchivarBDAnterior/Repartida.fdb")))
                                   .toStdString();
    EXPECT_TRUE(Contains(r.output, "\n" + notice + "\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\nRepartida: convertida. " + notice + "\n")) << r.output;
    ASSERT_EQ(ConversionFolder::odsOf(file), std::make_pair(13, 1));
    EXPECT_EQ(ReadConverted(f, file, query), before);
    EXPECT_EQ(ReadConverted(f, file, "SELECT COUNT(*) FROM RDB$FILES;"), "0");
    EXPECT_TRUE(std::filesystem::exists(continuacion));
    EXPECT_EQ(ReadOriginal(f, f.path("ArchivarBDAnterior/Repartida.fdb"), query), before);
}

namespace {

// A copy of a real Firebird 3.0 file with the header of an older on-disk
// structure: Firebird 2.5 cannot be run here, so its ODS 11.2 is written
// into the version bytes where Firebird 2.5 keeps them (major at 18, minor
// at 62); everything else stays a Firebird 3.0 file.
void CopyAsOds(const std::string& from, const std::string& to, unsigned major, unsigned minor)
{
    std::filesystem::copy_file(from, to);
    std::fstream io(to, std::ios::binary | std::ios::in | std::ios::out);
    const unsigned version = 0x8000u | major;
    const char mayor[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
    const char menor[2] = {static_cast<char>(minor), 0};
    io.seekp(18);
    io.write(mayor, 2);
    io.seekp(major == 11 ? 62 : 64);
    io.write(menor, 2);
    if (!io)
        throw std::runtime_error("cannot write the header of " + to);
}

} // namespace

TEST(FormatoArchivoBD, ReadsWhatTheHeaderSays)
{
    ConversionFolder f;
    const std::string real = f.createCompany("Real");
    const std::string d = f.dataFolder() + "/";
    std::ofstream(d + "Vacia.fdb");
    std::ofstream(d + "Texto.fdb") << "Esto es una carta, no una base de datos.\n";
    std::ofstream(d + "Corta.fdb") << '\x01';
    std::filesystem::create_directory(d + "Carpeta.fdb");
    CopyAsOds(real, d + "FB25.fdb", 11, 2);
    CopyAsOds(real, d + "FB21.fdb", 11, 1);
    CopyAsOds(real, d + "FB4.fdb", 13, 0);
    CopyAsOds(real, d + "FB5.fdb", 13, 1);
    CopyAsOds(real, d + "Futura.fdb", 14, 0);
    const struct {
        const char* file;
        QString reason; // empty: the program converts it (or it is missing)
    } cases[] = {
        {"Real.fdb", {}},
        {"FB5.fdb", {}}, // converted already: another check says so
        {"Falta.fdb", {}}, // missing: the attachment check says so
        {"Vacia.fdb", TvnxTextosArchivo::Vacio()},
        {"Texto.fdb", TvnxTextosArchivo::NoEsBaseDatos()},
        {"Corta.fdb", TvnxTextosArchivo::NoEsBaseDatos()},
        {"Carpeta.fdb", TvnxTextosArchivo::EsCarpeta()},
        {"FB25.fdb", TvnxTextosArchivo::FormatoDeOtraVersion("Firebird 2.5", 11, 2)},
        {"FB21.fdb", TvnxTextosArchivo::FormatoDeOtraVersion("Firebird 2.1", 11, 1)},
        {"FB4.fdb", TvnxTextosArchivo::FormatoDeOtraVersion("Firebird 4.0", 13, 0)},
        {"Futura.fdb", TvnxTextosArchivo::FormatoDesconocido(14, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MotivoArchivoNoConvertible(q(d + c.file)), c.reason) << c.file;
}

TEST(QuillmastCli, AFileThatIsNoFirebird3DatabaseCostsOnlyItsCompany)
{
    ConversionFolder f;
    f.createConfig({"Vacia", "Buena", "Texto", "Antigua", "Carpeta"});
    const std::string good = f.createCompany("Buena");
    std::ofstream(f.path("Vacia.fdb"));
    std::ofstream(f.path("Texto.fdb")) << "Esto es una carta, no una base de datos.\n";
    CopyAsOds(good, f.path("Antigua.fdb"), 11, 2);
    std::filesystem::create_directory(f.path("Carpeta.fdb"));
    const struct {
        const char* name;
        std::string reason;
    } refused[] = {
        {"Vacia", TvnxTextosArchivo::Vacio().toStdString()},
        {"Texto", TvnxTextosArchivo::NoEsBaseDatos().toStdString()},
        {"Antigua", TvnxTextosArchivo::FormatoDeOtraVersion("Firebird 2.5", 11, 2).toStdString()},
        {"Carpeta", TvnxTextosArchivo::EsCarpeta().toStdString()},
    };
    std::map<std::string, std::string> contents;
    for (const auto& c : refused)
        if (std::filesystem::is_regular_file(f.path(std::string(c.name) + ".fdb")))
            contents[c.name] = ConversionFolder::readFile(f.path(std::string(c.name) + ".fdb"));

    const Result checked = RunCli(f, {"--verificar"});
    EXPECT_EQ(checked.exitCode, 1) << checked.output;
    EXPECT_TRUE(Contains(checked.output, "Formato de los archivos de las empresas seleccionadas ... 4 empresa(s) no "
                                         "tienen una base de datos de Firebird 3.0.\n"))
        << checked.output;

    const Result r = RunCli(f);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string file = f.path(std::string(c.name) + ".fdb");
        const std::string line = TvnxTextosArchivo::NoConvertible(q(c.name), q(file), q(c.reason)).toStdString();
        EXPECT_TRUE(Contains(checked.output, "  " + line + "\n")) << checked.output;
        EXPECT_TRUE(Contains(r.output, "  " + line + "\n")) << r.output; // in the check before the run
        EXPECT_TRUE(Contains(r.output, std::string("\n") + c.name + ": no se pudo convertir: " + line + "\n"))
            << r.output;
        if (contents.count(c.name)) {
            EXPECT_EQ(ConversionFolder::readFile(file), contents[c.name]);
        }
        EXPECT_FALSE(f.exists("ArchivarBDAnterior/" + std::string(c.name) + ".fdb"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(f.path("Carpeta.fdb")));
    EXPECT_TRUE(Contains(r.output, "\nConfig: convertida\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\nBuena: convertida\n")) << r.output;
    EXPECT_EQ(f.readConvertedClients(f.path("Buena.fdb")), ConversionFolder::kDefaultClients);
}

// Config itself no Firebird 3.0 database: the login refuses it by its header,
// with the line that names the file and why, for a check and a run alike,
// and nothing in the data folder changes.
TEST(QuillmastCli, AConfigThatIsNoFirebird3DatabaseIsRefusedAtTheLoginNamingTheFile)
{
    const struct {
        const char* name;
        std::function<void(const ConversionFolder&, const std::string&)> write;
        std::string reason;
    } cases[] = {
        {"empty", [](const ConversionFolder&, const std::string& file) { std::ofstream{file}; },
         TvnxTextosArchivo::Vacio().toStdString()},
        {"text",
         [](const ConversionFolder&, const std::string& file) {
             std::ofstream(file) << "Esto es una carta, no una base de datos.\n";
         },
         TvnxTextosArchivo::NoEsBaseDatos().toStdString()},
        {"Firebird 2.5",
         [](const ConversionFolder& f, const std::string& file) {
             const std::string model = f.createDatabase("Modelo.fdb");
             CopyAsOds(model, file, 11, 2);
             std::filesystem::remove(model);
         },
         TvnxTextosArchivo::FormatoDeOtraVersion("Firebird 2.5", 11, 2).toStdString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionFolder f;
        const std::string config = f.path("System/Config.fdb");
        c.write(f, config);
        const std::string bytes = ConversionFolder::readFile(config);
        const QStringList tree = treeOf(f.dataFolder());
        const std::string line = TvnxTextosArchivo::NoConvertible(QStringLiteral("Config"), q(config), q(c.reason)).toStdString();
        for (const std::vector<std::string>& extra : {std::vector<std::string>{"--verificar"}, std::vector<std::string>{}}) {
            const Result r = RunCli(f, extra);
            EXPECT_EQ(r.exitCode, 66) << r.output;
            EXPECT_TRUE(Contains(r.output, line)) << r.output;
            EXPECT_EQ(ConversionFolder::readFile(config), bytes);
            EXPECT_EQ(treeOf(f.dataFolder()), tree);
        }
    }
}

// Files whose first page is a Firebird 3.0 header, but which the server
// cannot open: one cut short after that page, and one whose header was
// copied onto something else. Each costs its company only.
TEST(QuillmastCli, AFileWithAFirebird3HeaderThatTheServerCannotOpenCostsOnlyItsCompany)
{
    ConversionFolder f;
    f.createConfig({"Cortada", "Buena", "Injertada"});
    const std::string good = f.createCompany("Buena");
    const std::string model = f.createDatabase("Modelo.fdb");
    const std::string header = ConversionFolder::readFile(model).substr(0, 8192);
    std::filesystem::remove(model);
    std::ofstream(f.path("Cortada.fdb"), std::ios::binary) << header;
    std::ofstream(f.path("Injertada.fdb"), std::ios::binary) << header << std::string(8 * 8192, 'x');
    const char* names[] = {"Cortada", "Injertada"};
    std::map<std::string, std::string> contents;
    for (const char* name : names) {
        const std::string file = f.path(std::string(name) + ".fdb");
        ASSERT_EQ(MotivoArchivoNoConvertible(q(file)), QString()) << name; // the header alone passes
        contents[name] = ConversionFolder::readFile(file);
    }

    const Result checked = RunCli(f, {"--verificar"});
    EXPECT_EQ(checked.exitCode, 1) << checked.output;
    const Result r = RunCli(f);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string file = f.path(std::string(name) + ".fdb");
        // The line up to the server's own answer, which follows it.
        const std::string whole = TvnxTextosArchivo::NoConvertible(q(name), q(file), TvnxTextosArchivo::NoAbre(QStringLiteral("@")))
                                      .toStdString();
        const std::string line = whole.substr(0, whole.find('@'));
        EXPECT_TRUE(Contains(checked.output, "\n  " + line)) << checked.output;
        EXPECT_TRUE(Contains(r.output, "\n  " + line)) << r.output; // in the check before the run
        EXPECT_TRUE(Contains(r.output, std::string("\n") + name + ": no se pudo convertir: " + line)) << r.output;
        EXPECT_EQ(ConversionFolder::readFile(file), contents[name]);
        EXPECT_FALSE(f.exists("ArchivarBDAnterior/" + std::string(name) + ".fdb"));
    }
    EXPECT_TRUE(Contains(r.output, "\nConfig: convertida\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\nBuena: convertida\n")) << r.output;
    EXPECT_EQ(f.readConvertedClients(good), ConversionFolder::kDefaultClients);
}

TEST(QuillmastCli, RowsOfEmpresasNamingOneFileAreConvertedOnceAndListedOnce)
{
    ConversionFolder f;
    // EMPRESAS without a key, as old Config databases have it: the same short
    // name twice, and "alfa", whose file is the same as Alfa's. This machine's
    // file systems tell letter case apart, so a link stands in for one that
    // does not (where alfa.fdb and Alfa.fdb are one file).
    f.createDatabase("System/Config.fdb", "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50), RAZON VARCHAR(60));\n"
                                          "COMMIT;\n"
                                          "INSERT INTO EMPRESAS VALUES ('Alfa', 'Primera fila');\n"
                                          "INSERT INTO EMPRESAS VALUES ('Beta', 'Otra');\n"
                                          "INSERT INTO EMPRESAS VALUES ('Alfa', 'Segunda fila');\n"
                                          "INSERT INTO EMPRESAS VALUES ('alfa', 'Minusculas');\n");
    f.createCompany("Alfa");
    f.createCompany("Beta");
    std::filesystem::create_symlink(f.path("Alfa.fdb"), f.path("alfa.fdb"));
    const std::string alfa = f.path("Alfa.fdb");
    // Sorted by the server: Alfa, Alfa, Beta, alfa; the first row stands for the others.
    const std::vector<std::string> merged = {MensajeFilasUnidas("Alfa", "Alfa", q(alfa)).toStdString(),
                                             MensajeFilasUnidas("alfa", "Alfa", q(alfa)).toStdString()};

    const Result listed = RunCli(f, {"--listar"});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_TRUE(Contains(listed.output, "Empresas pendientes de convertir:\n  Alfa\n  Beta\n"
                                        "Filas de EMPRESAS unidas a otra (nombran el mismo archivo):\n  " +
                                            merged[0] + "\n  " + merged[1] + "\n"))
        << listed.output;

    const Result r = RunCli(f);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, merged[0] + "\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\nAlfa: convertida\nBeta: convertida\nBases de datos originales")) << r.output;
    EXPECT_FALSE(Contains(r.output, "alfa: ")) << r.output;
    EXPECT_FALSE(Contains(r.output, "canceló")) << r.output;
    EXPECT_EQ(ConversionFolder::odsOf(alfa), std::make_pair(13, 1));
    EXPECT_EQ(f.readConvertedClients(alfa), ConversionFolder::kDefaultClients);
}

TEST(QuillmastCli, ACompanyNamedConfigAndTheSystemsConfigAreTwoDatabases)
{
    ConversionFolder f;
    f.createConfig({"Config", "Alfa"});
    f.createCompany("Alfa");
    f.createDatabase("Config.fdb", FirebirdWorkingFolder::defaultSchema() +
                                       "INSERT INTO CLIENTES VALUES (3, 'Carmen', 30.75);\n");
    // The system's Config fails its restore this time; the company Config does not.
    f.replaceTool("Firebird5", "gbak",
                  "[[ ${!#} == */System/* ]] && { echo 'restauracion fallida a proposito' >&2; exit 1; }\nexec '" +
                      FirebirdWorkingFolder::firebird5Tool("gbak") + "' \"$@\"");

    const auto runJson = [&](std::string& errors) {
        qm::platform::ProcessSpec s;
        s.program = qm::platform::findInPath("sh");
        s.args = {"-c", "exec \"$0\" \"$@\" 2>'" + f.root() + "/stderr.txt'", QUILLMAST_CLI_PATH, "--datos",
                  f.dataFolder(), "--servidor", ConversionFolder::servidor().toStdString(), "--formato", "json"};
        s.workingDirectory = f.working();
        s.outputFile = f.root() + "/json.txt";
        s.extraEnvironment = {{"QUILLMAST_PASSWORD", testenv::fbPassword()}};
        const int code = qm::platform::runHidden(s);
        errors = ConversionFolder::readFile(f.root() + "/stderr.txt");
        QStringList bases;
        for (const auto& b : QJsonDocument::fromJson(QByteArray::fromStdString(ConversionFolder::readFile(s.outputFile)))
                                 .object()["informe"].toObject()["bases"].toArray())
            bases << b.toObject()["nombre"].toString() + "=" + b.toObject()["estado"].toString();
        return std::make_pair(code, bases);
    };
    std::string errors;
    const auto [code, bases] = runJson(errors);
    EXPECT_EQ(code, 1) << errors;
    EXPECT_EQ(bases, (QStringList{"Config (System)=fallida", "Alfa=convertida", "Config=convertida"})) << errors;
    EXPECT_TRUE(Contains(errors, "+ Config (System)\n")) << errors;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(12, 0));
    EXPECT_EQ(ConversionFolder::odsOf(f.path("Config.fdb")), std::make_pair(13, 1));
    EXPECT_EQ(f.readConvertedClients(f.path("Config.fdb")), std::string(ConversionFolder::kDefaultClients) +
                                                                " 3 Carmen 30.75");

    // The company Config being converted says nothing of the system's: the
    // listing tells them apart, and the next run takes the system's up.
    const Result listed = RunCli(f, {"--listar"});
    EXPECT_TRUE(Contains(listed.output, "Bases de datos ya convertidas a Firebird 5.0:\n  Alfa\n  Config\n"))
        << listed.output;
    f.restoreTool("Firebird5", "gbak");
    const Result again = RunCli(f);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(Contains(again.output, "\nConfig (System): convertida\nBases de datos originales")) << again.output;
    EXPECT_EQ(ConversionFolder::odsOf(f.path("System/Config.fdb")), std::make_pair(13, 1));
}

TEST(QuillmastCli, ADatabaseFirebirdsValidationFindsDamagedIsRefusedUnlessAskedToConvertItAnyway)
{
    ConversionFolder f;
    f.createConfig({"Buena", "Danada"});
    f.createCompany("Buena");
    const std::string damaged = f.path("Danada.fdb");
    const std::string page = f.createDamagedCompany("Danada");
    const std::string count = "SELECT COUNT(*) FROM MOVIMIENTOS;";
    ASSERT_EQ(ReadOriginal(f, damaged, count), "6000"); // nothing to see in the counts

    const Result refused = RunCli(f);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    const std::string start = "La validación de Firebird encontró daños en la base de datos Danada (";
    EXPECT_TRUE(Contains(refused.output, "\nDanada: no se pudo convertir: " + start)) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "data page errors")) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "\nBuena: convertida\n")) << refused.output;
    EXPECT_EQ(ConversionFolder::odsOf(damaged), std::make_pair(12, 0));
    EXPECT_TRUE(ConversionFolder::fileContains(damaged, page)); // the damaged page as it was: nothing repaired, nothing written
    EXPECT_FALSE(f.exists("ArchivarBDAnterior/Danada.fdb"));

    const Result anyway = RunCli(f, {"--convertir-danadas"});
    EXPECT_EQ(anyway.exitCode, 0) << anyway.output;
    EXPECT_TRUE(Contains(anyway.output, "\nDanada: convertida. Aviso: " + std::string("la validación de Firebird "
                                                                                       "encontró daños en la base de "
                                                                                       "datos original Danada (")))
        << anyway.output;
    ASSERT_EQ(ConversionFolder::odsOf(damaged), std::make_pair(13, 1));
    EXPECT_EQ(ReadConverted(f, damaged, count), "6000");
    EXPECT_TRUE(ConversionFolder::fileContains(f.path("ArchivarBDAnterior/Danada.fdb"), page));
}
