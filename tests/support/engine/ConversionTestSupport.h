#pragma once
// Shared by the conversion tests: a data folder laid out like the suite's
// (System/Config.fdb with EMPRESAS, one database per company) in the engine's
// working-folder fixture, a company table, and reading rows back.
#include "ConversionRun.h"
#include "DADatabase.h"
#include "DATransaction.h"
#include "FirebirdWorkingFolder.h"
#include "MemTable.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <ostream>

// Readable failures: gtest prints QString as its text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testsupport {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Names of the files in a folder matching a pattern such as "*_RESPALDAR.txt".
inline QStringList filesIn(const std::string& folder, const QString& pattern)
{
    return QDir(q(folder)).entryList({pattern}, QDir::Files, QDir::Name);
}

class ConversionFolder : public FirebirdWorkingFolder {
public:
    explicit ConversionFolder(const FolderNames& names = {}) : FirebirdWorkingFolder(names)
    {
        std::filesystem::create_directories(dataFolder() + "/System");
    }

    // The data folder as the engine takes it: ending with the separator.
    QString datos() const { return q(dataFolder() + "/"); }
    static QString servidor() { return q(testenv::fbHost() + "/" + testenv::fbPort()); }

    // What the front ends hand the run: this data folder through the test
    // server, with the administrator's credentials.
    TvnxDatosConversion datosConversion() const
    {
        TvnxDatosConversion d;
        d.RutaDirDatos = datos();
        d.Server = servidor();
        d.UserFBActual = q(testenv::fbUser());
        d.PassFBActual = q(testenv::fbPassword());
        return d;
    }

    // Config.fdb listing `empresas` in EMPRESAS (in this insertion order).
    void createConfig(const std::vector<std::string>& empresas) const
    {
        std::string sql = "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY, RAZON VARCHAR(60));\n"
                          "COMMIT;\n";
        for (const auto& e : empresas) {
            std::string quotedName;
            for (char c : e)
                quotedName += c == '\'' ? std::string("''") : std::string(1, c);
            sql += "INSERT INTO EMPRESAS VALUES ('" + quotedName + "', 'Razon de " + quotedName + "');\n";
        }
        createDatabase("System/Config.fdb", sql);
    }

    // Config.fdb of default character set `charset` listing `empresas`
    // (UTF-8 here). In a Config without one (NONE) each name is stored in
    // ISO 8859-1 bytes, as the suite's programs write it, except those
    // marked "utf8:" (stored in UTF-8, as other tools write them).
    void createConfigIn(const std::string& charset, const std::vector<std::string>& empresas) const
    {
        std::string sql = "CREATE TABLE EMPRESAS (NOMBRE_CORTO VARCHAR(50) NOT NULL PRIMARY KEY, RAZON VARCHAR(60));\n"
                          "COMMIT;\n";
        for (std::string e : empresas) {
            const bool utf8 = e.rfind("utf8:", 0) == 0;
            if (utf8)
                e = e.substr(5);
            const std::string name = charset == "NONE" && !utf8
                                         ? "x'" + q(e).toLatin1().toHex().toStdString() + "'"
                                         : "'" + e + "'";
            sql += "INSERT INTO EMPRESAS VALUES (" + name + ", 'Razón social');\n";
        }
        createDatabase("System/Config.fdb", sql, charset);
    }

    // A company database with the default schema and rows.
    std::string createCompany(const std::string& name) const { return createDatabase(name + ".fdb"); }

    std::string path(const std::string& relative) const { return dataFolder() + "/" + relative; }

    // CLIENTES of a Firebird 3.0 file, read through the server, blanks collapsed.
    std::string readClients(const std::string& file) const
    {
        runIsql("SET HEADING OFF;\nSELECT ID, NOMBRE, SALDO FROM CLIENTES ORDER BY ID;\n", serverPath(file));
        return collapsed(readFile(root() + "/fixture-isql.txt"));
    }

    // The same for a converted (ODS 13.1) file, which the Firebird 3.0 server
    // refuses: read with the working folder's Firebird 5.0 isql (the stand-in
    // reads a copy with its old header put back).
    std::string readConvertedClients(const std::string& file) const
    {
        const std::string script = root() + "/converted-read.sql", out = root() + "/converted-read.txt";
        std::ofstream(script) << "SET HEADING OFF;\nSELECT ID, NOMBRE, SALDO FROM CLIENTES ORDER BY ID;\n";
        qm::platform::ProcessSpec spec;
        spec.program = toolPath("Firebird5", "isql");
        spec.args = {"-q", "-b", "-i", script, file};
        spec.outputFile = out;
        spec.extraEnvironment = {{"ISC_USER", testenv::fbUser()}, {"ISC_PASSWORD", testenv::fbPassword()},
                                 {"LC_ALL", "C.UTF-8"}};
        if (qm::platform::runHidden(spec) != 0)
            throw std::runtime_error("Firebird 5.0 isql failed: " + readFile(out));
        return collapsed(readFile(out));
    }

    static std::string collapsed(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
            if (!blank)
                out += c;
            else if (!out.empty() && out.back() != ' ')
                out += ' ';
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    }

    static constexpr const char* kDefaultClients = "1 Ana 10.50 2 Bruno 20.25";
    bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

    // A company whose MOVIMIENTOS table holds 6,000 rows, one of its data
    // pages damaged in a copy the server never opened: the page claims a
    // place in its table's list that is not its own, as a write that went
    // astray would leave it. Firebird 3.0 still reads every row, so the
    // counts agree; only its validation finds the damage. Returns the
    // damaged page's bytes.
    std::string createDamagedCompany(const std::string& name) const
    {
        const std::string origen = name + "-origen.fdb";
        createDatabase(origen, "CREATE TABLE MOVIMIENTOS (ID INTEGER NOT NULL, TEXTO VARCHAR(40));\n"
                               "SET TERM ^ ;\n"
                               "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 6000) DO BEGIN "
                               "INSERT INTO MOVIMIENTOS VALUES (:I, 'movimiento ' || :I); I = I + 1; END END^\n"
                               "SET TERM ; ^\n");
        const std::string file = path(name + ".fdb");
        std::filesystem::copy_file(path(origen), file);
        std::filesystem::remove(path(origen));
        return damageOneDataPage(file);
    }

    static std::string damageOneDataPage(const std::string& file)
    {
        std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
        unsigned char header[18] = {};
        io.read(reinterpret_cast<char*>(header), sizeof header);
        const std::size_t pageSize = header[16] | (header[17] << 8);
        std::string page(pageSize, '\0');
        for (std::size_t number = 1;; ++number) {
            io.seekg(static_cast<std::streamoff>(number * pageSize));
            if (!io.read(page.data(), static_cast<std::streamsize>(pageSize)))
                throw std::runtime_error("no data page of a user table in " + file);
            const unsigned relation =
                static_cast<unsigned char>(page[20]) | (static_cast<unsigned char>(page[21]) << 8);
            if (page[0] != 5 || relation < 128)
                continue;
            page[18] = static_cast<char>(page[18] + 100); // dpg_sequence, third byte
            io.seekp(static_cast<std::streamoff>(number * pageSize));
            io.write(page.data(), static_cast<std::streamsize>(pageSize));
            if (!io)
                throw std::runtime_error("cannot damage " + file);
            return page;
        }
    }

    static bool fileContains(const std::string& file, const std::string& bytes)
    {
        return readFile(file).find(bytes) != std::string::npos;
    }
};

// Someone else working in a database: an attachment through the server, held
// for as long as the object lives.
struct ForeignAttachment {
    explicit ForeignAttachment(const std::string& file)
    {
        db.SetDefaultTransaction(&tr);
        db.SetDBName(ConversionFolder::servidor() + ":" + q(file));
        db.SetUsername(q(testenv::fbUser()));
        db.SetPassword(q(testenv::fbPassword()));
        db.Open();
    }
    TvnxDADatabase db;
    TvnxDATransaction tr;
};

// Every file and folder below `folder`, relative, sorted; the run's own
// working folder (its lock) is not the user's and is left out.
inline QStringList treeOf(const std::string& folder)
{
    QStringList entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const QString entry = q(std::filesystem::relative(e.path(), folder).string());
        if (!entry.startsWith(QStringLiteral("TrabajoConversion")))
            entries << entry;
    }
    entries.sort();
    return entries;
}

// The header of `file` as the working folder's Firebird 5.0 gstat reports it;
// throws with the tool's output when it cannot read the file.
inline std::string firebird5Header(const FirebirdWorkingFolder& f, const std::string& file)
{
    qm::platform::ProcessSpec spec;
    spec.program = f.toolPath("Firebird5", "gstat");
    spec.args = {"-h", file};
    spec.outputFile = f.root() + "/fb5-gstat.txt";
    const auto rc = qm::platform::runHidden(spec);
    const std::string out = FirebirdWorkingFolder::readFile(spec.outputFile);
    if (rc != 0)
        throw std::runtime_error("Firebird 5.0 gstat failed on " + file + ": " + out);
    return out;
}

// The restores' "-par" is the engine's choice, checked in the recorded tool
// calls; real Firebird 5.0 tools would refuse it under their installation's
// own firebird.conf (one worker), so with them it is dropped before gbak runs.
inline void acceptRestoreWorkers(const FirebirdWorkingFolder& f)
{
    if (FirebirdWorkingFolder::realFirebird5Bin().empty())
        return;
    f.replaceTool("Firebird5", "gbak",
                  "a=()\nwhile (($#)); do [[ $1 == -par ]] && { shift 2; continue; }; a+=(\"$1\"); shift; done\n"
                  "exec '" + FirebirdWorkingFolder::firebird5Tool("gbak") + "' \"${a[@]}\"");
}

inline QStringList companyRows(TvnxMemTable& table)
{
    QStringList rows;
    for (table.First(); !table.Eof(); table.Next())
        rows << table.FieldByName(QStringLiteral("NOMBRE_CORTO"))->AsString() + QStringLiteral("=") +
                    table.FieldByName(QStringLiteral("SELECCIONADO"))->AsString();
    return rows;
}

inline void selectCompanies(TvnxMemTable& table, const QStringList& selected)
{
    for (table.First(); !table.Eof(); table.Next()) {
        table.Edit();
        table.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsString(selected.contains(table.FieldByName(QStringLiteral("NOMBRE_CORTO"))->AsString())
                             ? QStringLiteral("S")
                             : QStringLiteral("N"));
        table.Post();
    }
}

} // namespace testsupport
