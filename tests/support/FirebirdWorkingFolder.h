#pragma once
// A working folder laid out the way the conversion engine expects it, for
// tests: "Firebird3" holds Debian's Firebird 3.0 tools under the names gbak,
// gstat, isql; "Firebird5" holds the test double of the Firebird 5.0 tools
// (tests/fb5_standin), or, when QUILLMAST_TEST_FB5_BIN names the bin folder of
// a real Firebird 5.0, those tools (each with FIREBIRD, LD_LIBRARY_PATH and a
// FIREBIRD_LOCK folder of its own, set in its wrapper only, so the Firebird
// 3.0 tools never see them). Every tool is reached through a small wrapper that
// records its arguments, its working directory and the credentials it found in
// its environment, then hands over to the real program (same process, so exit
// codes and termination are the tool's own).
//
// The object owns a fresh temporary root: the working folder, a data folder
// for databases and a private temporary folder (TMPDIR points there while the
// object lives). It makes the working folder the current directory and
// restores the previous one, TMPDIR and removes the root when it goes.
// Databases are created through the local test server (tests/support/TestEnv.h).
#include "ProcessEnvironment.h"
#include "Platform.h"
#include "TestEnv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef QUILLMAST_FB5_STANDIN_DIR
#error "QUILLMAST_FB5_STANDIN_DIR must name tests/fb5_standin"
#endif

namespace testsupport {

// One recorded tool run.
struct ToolCall {
    std::string tool;              // full path the engine started
    std::vector<std::string> args; // its arguments
    std::string workingDirectory;  // where it ran
    std::string iscUser;           // ISC_USER in its environment ("" when unset)
    std::optional<std::string> iscPassword; // ISC_PASSWORD in its environment
    std::string output;            // the file its standard output went to
};

// Names of the fixture's folders below its root ("/" makes nested folders).
struct FolderNames {
    std::string working = "work";
    std::string data = "data";
    std::string temp = "tmp";
};

// Every folder with blanks in its name.
inline FolderNames blankFolderNames() { return {"carpeta de trabajo", "datos de prueba", "temporal del sistema"}; }

// Every folder with blanks, "ñ" and accents in its name, as Spanish users name them.
inline FolderNames spanishFolderNames()
{
    return {"Contabilidad Año 2026/Conversión", "Datos Contables/Año 2026", "Temporal del Señor Muñoz"};
}

class FirebirdWorkingFolder {
public:
    // blanksInPath: every folder the fixture makes has blanks in its name.
    explicit FirebirdWorkingFolder(bool blanksInPath = false)
        : FirebirdWorkingFolder(blanksInPath ? blankFolderNames() : FolderNames{})
    {
    }

    explicit FirebirdWorkingFolder(const FolderNames& names)
    {
        namespace fs = std::filesystem;
        root_ = qm::platform::createPrivateTempFolder("qm-engine-");
        if (root_.empty())
            throw std::runtime_error("cannot create a temporary folder");
        working_ = root_ / names.working;
        data_ = root_ / names.data;
        temp_ = root_ / names.temp;
        fs::create_directories(working_ / "Firebird3");
        fs::create_directories(working_ / "Firebird5");
        fs::create_directories(data_);
        fs::create_directories(temp_);
        record_ = root_ / "tool-calls.log";

        writeWrapper("Firebird3", "gbak", requiredTool("gbak"));
        writeWrapper("Firebird3", "gstat", requiredTool("fbstat"));
        writeWrapper("Firebird3", "isql", requiredTool("isql-fb"));
        for (const char* tool : {"gbak", "gstat", "isql"})
            writeWrapper("Firebird5", tool, firebird5Tool(tool), firebird5Environment());

        if (const char* t = std::getenv("TMPDIR"))
            oldTmpdir_ = t;
        testenv::setVariable("TMPDIR", temp_.string());
        oldCwd_ = fs::current_path();
        fs::current_path(working_);
    }

    ~FirebirdWorkingFolder()
    {
        for (auto& holder : holders_)
            holder->terminate();
        std::error_code ec;
        std::filesystem::current_path(oldCwd_, ec);
        if (oldTmpdir_)
            testenv::setVariable("TMPDIR", oldTmpdir_->c_str());
        else
            testenv::unsetVariable("TMPDIR");
        std::filesystem::remove_all(root_, ec);
    }

    FirebirdWorkingFolder(const FirebirdWorkingFolder&) = delete;
    FirebirdWorkingFolder& operator=(const FirebirdWorkingFolder&) = delete;

    std::string root() const { return root_.string(); }
    std::string working() const { return working_.string(); }
    std::string dataFolder() const { return data_.string(); }
    std::string tempFolder() const { return temp_.string(); } // what TMPDIR names
    std::string logFolder() const { return (working_ / "log").string(); }
    std::string dataPath(const std::string& name) const { return (data_ / name).string(); }
    std::string toolPath(const std::string& folder, const std::string& name) const
    {
        return (working_ / folder / (name + qm::platform::executableSuffix())).string();
    }

    // The engine expects the log folder to exist (its callers create it).
    void createLogFolder() const { std::filesystem::create_directories(working_ / "log"); }

    // Connection string of a file through the local test server.
    static std::string serverPath(const std::string& file)
    {
        return testenv::fbHost() + "/" + testenv::fbPort() + ":" + file;
    }

    // Creates a Firebird 3.0 database in the data folder through the server
    // and runs `sql` in it (a few tables, a view, a procedure and rows by
    // default). Returns its file path.
    // `charset` is the database's default character set; with one, the
    // script's text is taken as UTF-8 (without, its bytes are stored as they are).
    std::string createDatabase(const std::string& fileName, const std::string& sql = defaultSchema(),
                               const std::string& charset = "NONE") const
    {
        const std::string file = dataPath(fileName);
        runIsql(std::string(charset == "NONE" ? "" : "SET NAMES UTF8;\n") + "CREATE DATABASE '" + quoted(serverPath(file)) +
                "' PAGE_SIZE 8192 DEFAULT CHARACTER SET " + charset + ";\n" + sql + "\nCOMMIT;\n");
        return file;
    }

    // Runs an isql script as the test administrator; throws with isql's output on failure.
    void runIsql(const std::string& script, const std::string& connection = {}) const
    {
        const auto in = root_ / "fixture-script.sql";
        const auto out = root_ / "fixture-isql.txt";
        std::ofstream(in) << script;
        qm::platform::ProcessSpec spec;
        spec.program = requiredTool("isql-fb");
        spec.args = {"-q", "-b", "-i", in.string()};
        if (!connection.empty())
            spec.args.push_back(connection);
        spec.outputFile = out.string();
        // A UTF-8 locale, whatever the test's: paths and names may hold "ñ".
        spec.extraEnvironment = {{"ISC_USER", testenv::fbUser()}, {"ISC_PASSWORD", testenv::fbPassword()},
                                 {"LC_ALL", "C.UTF-8"}};
        if (qm::platform::runHidden(spec) != 0)
            throw std::runtime_error("isql failed: " + readFile(out.string()));
    }

    // Keeps an attachment through the server open on `file` for about
    // `seconds` (an isql session) and returns once it exists. Terminate the
    // process to let go earlier; the fixture ends it at the latest.
    qm::platform::Process& holdOpenThroughServer(const std::string& file, int seconds)
    {
        const auto in = root_ / ("hold-" + std::to_string(holders_.size()) + ".sql");
        const auto out = root_ / ("hold-" + std::to_string(holders_.size()) + ".txt");
        std::ofstream(in) << "SELECT 'ATTACHMENT-OPEN' FROM RDB$DATABASE;\nSHELL sleep " << seconds << ";\n";
        qm::platform::ProcessSpec spec;
        spec.program = requiredTool("isql-fb");
        spec.args = {"-q", "-i", in.string(), serverPath(file)};
        spec.outputFile = out.string();
        spec.extraEnvironment = {{"ISC_USER", testenv::fbUser()}, {"ISC_PASSWORD", testenv::fbPassword()}};
        auto& holder = *holders_.emplace_back(std::make_unique<qm::platform::Process>());
        if (!holder.start(spec))
            throw std::runtime_error("cannot start isql-fb");
        for (int i = 0; i < 200 && holder.running(); ++i) {
            if (readFile(out.string()).find("ATTACHMENT-OPEN") != std::string::npos)
                return holder;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the server did not open " + file + ": " + readFile(out.string()));
    }

    static std::string defaultSchema()
    {
        return "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(60), SALDO NUMERIC(15,2));\n"
               "CREATE GENERATOR GEN_CLIENTES;\n"
               "CREATE VIEW V_CLIENTES AS SELECT ID, NOMBRE FROM CLIENTES;\n"
               "SET TERM ^ ;\n"
               "CREATE PROCEDURE TOTAL_SALDO RETURNS (TOTAL NUMERIC(15,2)) AS BEGIN "
               "SELECT SUM(SALDO) FROM CLIENTES INTO :TOTAL; SUSPEND; END^\n"
               "SET TERM ; ^\n"
               "COMMIT;\n"
               "INSERT INTO CLIENTES VALUES (1, 'Ana', 10.50);\n"
               "INSERT INTO CLIENTES VALUES (2, 'Bruno', 20.25);\n";
    }

    // ODS of a database file as written in its header (major, minor).
    static std::pair<int, int> odsOf(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        unsigned char header[66] = {};
        if (!in.read(reinterpret_cast<char*>(header), sizeof header))
            throw std::runtime_error("cannot read the header of " + file);
        return {(header[18] | (header[19] << 8)) & 0x7FFF, header[64]};
    }

    // Writes an ODS major.minor into a database header, as a Firebird 5.0
    // file carries it.
    static void stampOds(const std::string& file, int major, int minor)
    {
        std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
        const unsigned value = 0x8000u | static_cast<unsigned>(major);
        const char version[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        io.seekp(18);
        io.write(version, 2);
        io.seekp(64);
        const char m = static_cast<char>(minor);
        io.write(&m, 1);
        if (!io)
            throw std::runtime_error("cannot stamp the header of " + file);
    }

    // Replaces one tool of the working folder by a bash script (still
    // recorded; a Firebird 5.0 script runs with that tool's environment).
    // Asked for its version (-z alone) it still answers as the tool it
    // replaces, as every run asks each tool before it starts: the script
    // changes what the tool does, not which tool the checks see.
    void replaceTool(const std::string& folder, const std::string& name, const std::string& bashBody) const
    {
        replaceToolEntirely(folder, name,
                            "if [[ $# -eq 1 && ${1,,} == -z ]]; then exec " + shellQuoted(originalTool(folder, name)) +
                                " -z; fi\n" + bashBody);
    }

    // Replaces one tool by a bash script that answers everything itself, its
    // version included.
    void replaceToolEntirely(const std::string& folder, const std::string& name, const std::string& bashBody) const
    {
        const auto script = root_ / ("replaced-" + folder + "-" + name);
        std::ofstream(script) << "#!/usr/bin/env bash\n" << bashBody << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        writeWrapper(folder, name, script.string(), folder == "Firebird5" ? firebird5Environment() : std::string());
    }

    // Puts the tool back as the fixture first laid it out.
    void restoreTool(const std::string& folder, const std::string& name) const
    {
        writeWrapper(folder, name, originalTool(folder, name),
                     folder == "Firebird5" ? firebird5Environment() : std::string());
    }

    // The program the fixture first lays out as the working folder's tool.
    static std::string originalTool(const std::string& folder, const std::string& name)
    {
        if (folder == "Firebird5")
            return firebird5Tool(name);
        return requiredTool(name == "gstat" ? "fbstat" : name == "isql" ? "isql-fb" : name);
    }

    // Where the stand-in keeps the Firebird root its engine runs with: beside
    // the fixture's folders, not in the temporary folder the program's own
    // leftovers are looked for in.
    std::string standinHome() const { return (root_ / "fb5-standin").string(); }

    // The bin folder of the real Firebird 5.0 tools the tests run with, or empty (the stand-in).
    static std::string realFirebird5Bin()
    {
        const char* bin = std::getenv("QUILLMAST_TEST_FB5_BIN");
        return bin ? bin : "";
    }
    // The program behind the working folder's Firebird 5.0 tool `name`.
    static std::string firebird5Tool(const std::string& name)
    {
        const std::string bin = realFirebird5Bin();
        return bin.empty() ? std::string(QUILLMAST_FB5_STANDIN_DIR) + "/" + name : bin + "/" + name;
    }

    // Makes the Firebird 5.0 restore leave one row of `table` out of the new
    // file and still succeed, as a faulty restore would.
    void restoreLeavingOneRowOut(const std::string& table) const
    {
        if (realFirebird5Bin().empty()) {
            replaceTool("Firebird5", "gbak", "export QM_STANDIN_LEAVE_OUT_ROWS=" + table + "\nexec " +
                                                 shellQuoted(firebird5Tool("gbak")) + " \"$@\"");
            return;
        }
        replaceTool("Firebird5", "gbak",
                    shellQuoted(firebird5Tool("gbak")) + " \"$@\" || exit $?\n"
                    "printf 'DELETE FROM " + table + " ROWS 1;\\nCOMMIT;\\n' | ISC_USER=SYSDBA " +
                        shellQuoted(firebird5Tool("isql")) + " -q -b \"${!#}\"");
    }

    // With QUILLMAST_FB5_DIR set (the bin folder of a Firebird 5.0
    // installation) the working folder's Firebird 5.0 tools become the real
    // ones, each run with its own installation (FIREBIRD, its libraries) and a
    // lock folder of its own, away from the Firebird 3.0 server's; otherwise
    // the stand-in stays. Returns the folder of the tools in use.
    std::string useFirebird5FromEnvironment() const
    {
        const char* dir = std::getenv("QUILLMAST_FB5_DIR");
        if (dir == nullptr || *dir == '\0')
            return QUILLMAST_FB5_STANDIN_DIR;
        const std::filesystem::path bin = std::filesystem::absolute(dir);
        const std::filesystem::path home = bin.parent_path();
        std::filesystem::create_directories(root_ / "fb5-lock");
        for (const char* tool : {"gbak", "gstat", "isql"})
            replaceToolEntirely("Firebird5", tool,
                        "export FIREBIRD=" + shellQuoted(home.string()) + "\n" +
                            "export LD_LIBRARY_PATH=" + shellQuoted((home / "lib").string() + ":" +
                                                                    (home / "lib" / ".tm").string()) + "\n" +
                            "export FIREBIRD_LOCK=" + shellQuoted((root_ / "fb5-lock").string()) + "\n" +
                            "exec " + shellQuoted((bin / tool).string()) + " \"$@\"");
        return bin.string();
    }

    // Every tool run so far, in order.
    std::vector<ToolCall> toolCalls() const
    {
        std::vector<ToolCall> calls;
        std::ifstream in(record_);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> records = split(line, '\x1e');
            if (records.size() != 5)
                continue;
            ToolCall call;
            std::vector<std::string> fields = split(records[0], '\x1f');
            call.tool = fields.front();
            call.args.assign(fields.begin() + 1, fields.end());
            call.workingDirectory = records[1];
            call.iscUser = records[2];
            if (records[3] != "\x15")
                call.iscPassword = records[3].substr(1);
            call.output = records[4];
            calls.push_back(std::move(call));
        }
        return calls;
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    static std::string requiredTool(const std::string& name)
    {
        const std::string found = qm::platform::findInPath(name);
        if (found.empty())
            throw std::runtime_error("Firebird 3.0 tool " + name + " is missing: run scripts/setup.sh");
        return found;
    }

    static std::string quoted(const std::string& s)
    {
        std::string r;
        for (char c : s)
            r += (c == '\'') ? std::string("''") : std::string(1, c);
        return r;
    }

    static std::string shellQuoted(const std::string& s)
    {
        std::string r = "'";
        for (char c : s)
            r += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        return r + "'";
    }

    static std::vector<std::string> split(const std::string& s, char sep)
    {
        std::vector<std::string> parts;
        std::string::size_type begin = 0;
        for (;;) {
            const auto end = s.find(sep, begin);
            parts.push_back(s.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
            if (end == std::string::npos)
                return parts;
            begin = end + 1;
        }
    }

    std::string firebird5Environment() const
    {
        const std::string bin = realFirebird5Bin();
        if (bin.empty())
            return "export QM_STANDIN_HOME=" + shellQuoted(standinHome()) + "\n";
        const std::string home = std::filesystem::path(bin).parent_path().string();
        std::filesystem::create_directories(root_ / "fb5-lock");
        return "export FIREBIRD=" + shellQuoted(home) + " LD_LIBRARY_PATH=" + shellQuoted(home + "/lib:" + home + "/lib/.tm") +
               " FIREBIRD_LOCK=" + shellQuoted((root_ / "fb5-lock").string()) + "\n";
    }

    void writeWrapper(const std::string& folder, const std::string& name, const std::string& target,
                      const std::string& environment = {}) const
    {
        const auto path = working_ / folder / (name + qm::platform::executableSuffix());
        std::ofstream out(path, std::ios::trunc);
        // Fields: tool and arguments (unit separator), then working directory,
        // ISC_USER, ISC_PASSWORD (record separator; a password is marked
        // with a leading "=" and its absence by \x15) and the output file.
        // The line is written in one piece: tools started at the same time
        // record side by side.
        out << "#!/usr/bin/env bash\n"
            << "# Recording wrapper written by the engine test fixture.\n"
            << "line=$(printf '%s' \"$0\"; printf '\\x1f%s' \"$@\"; printf '\\x1e%s\\x1e%s' \"$PWD\" \"${ISC_USER-}\";\n"
            << "  if [[ -n ${ISC_PASSWORD+x} ]]; then printf '\\x1e=%s' \"$ISC_PASSWORD\"; else printf '\\x1e\\x15'; fi;\n"
            << "  printf '\\x1e%s' \"$(readlink /proc/$$/fd/1)\")\n"
            << "printf '%s\\n' \"$line\" >> " << shellQuoted(record_.string()) << "\n"
            << environment << "exec " << shellQuoted(target) << " \"$@\"\n";
        out.close();
        std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec);
    }

    std::filesystem::path root_, working_, data_, temp_, record_, oldCwd_;
    std::optional<std::string> oldTmpdir_;
    std::vector<std::unique_ptr<qm::platform::Process>> holders_;
};

} // namespace testsupport
