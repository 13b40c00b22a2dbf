#pragma once
// Companies that Firebird 5.0 will not take as they are, built the way the
// field builds them on a Firebird 3.0 server, and the lines the Firebird 5.0
// tools print for them (the stand-in of tests/fb5_standin prints the same).
//
// - invalidProcedure: P_USER reads P_BASE, and P_BASE was later altered to
//   take a parameter. Firebird 3.0 keeps serving the database; the 5.0
//   restore and the metadata script fail on P_USER.
// - udfIndex: the expression index IX_CLI_LARGO on ib_udf's STRLEN, made
//   where the 3.0 server allows ib_udf (UdfAccess = Restrict UDF). Firebird
//   5.0 loads no legacy UDF by default: the restore cannot commit the index
//   and leaves the new file offline, and the metadata script fails.
// - restoreLosingUdf: a restore that ends with warnings about a legacy UDF
//   it cannot load, exit 0, and leaves a table unreadable. The test server
//   refuses legacy UDFs itself (UdfAccess = None), so a table computed on one
//   could not be read in the original either: the stand-in is asked to do it
//   to the new file instead.
#include "FirebirdWorkingFolder.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace testsupport {

struct Firebird5Refusals {
    static constexpr const char* kProcedureMismatch = "Input parameter mismatch for procedure P_BASE";
    static constexpr const char* kUdfNotDefined = "function STRLEN is not defined";
    static constexpr const char* kIndexNotCommitted = "cannot commit index IX_CLI_LARGO";
    static constexpr const char* kUdfWarning = "gbak: WARNING:function STRLEN is not defined";

    static std::string invalidProcedure(const FirebirdWorkingFolder& folder, const std::string& fileName)
    {
        return folder.createDatabase(fileName, FirebirdWorkingFolder::defaultSchema() +
                                                   "COMMIT;\n"
                                                   "SET TERM ^ ;\n"
                                                   "CREATE PROCEDURE P_BASE RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END^\n"
                                                   "CREATE PROCEDURE P_USER RETURNS (X INTEGER) AS BEGIN "
                                                   "FOR SELECT X FROM P_BASE INTO :X DO SUSPEND; END^\n"
                                                   "COMMIT^\n"
                                                   "ALTER PROCEDURE P_BASE (A INTEGER) RETURNS (X INTEGER) AS BEGIN "
                                                   "X = A; SUSPEND; END^\n"
                                                   "SET TERM ; ^\n");
    }

    // Made by an engine of this process's own that may load ib_udf (the test
    // server may not), then handed to the server like any other database.
    static std::string udfIndex(const FirebirdWorkingFolder& folder, const std::string& fileName)
    {
        const std::string file = folder.dataPath(fileName);
        const std::string script = folder.root() + "/fixture-udf.sql";
        std::string literal;
        for (char c : file)
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        std::ofstream(script) << "CREATE DATABASE '" << literal << "' PAGE_SIZE 8192;\n"
                              << FirebirdWorkingFolder::defaultSchema()
                              << "COMMIT;\n"
                                 "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(32767) RETURNS INTEGER BY VALUE "
                                 "ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
                                 "COMMIT;\n"
                                 "CREATE INDEX IX_CLI_LARGO ON CLIENTES COMPUTED BY (STRLEN(NOMBRE));\n"
                                 "COMMIT;\n";
        qm::platform::ProcessSpec spec;
        spec.program = qm::platform::findInPath("bash");
        spec.args = {"-c",
                     "source \"$1\" && FIREBIRD=\"$(standin_root 'Restrict UDF')\" exec isql-fb -q -b -i \"$2\"", "udf",
                     std::string(QUILLMAST_FB5_STANDIN_DIR) + "/firebird5-engine", script};
        spec.outputFile = folder.root() + "/fixture-udf.txt";
        spec.extraEnvironment = {{"ISC_USER", testenv::fbUser()}, {"LC_ALL", "C.UTF-8"},
                                 {"QM_STANDIN_HOME", folder.standinHome()}};
        if (qm::platform::runHidden(spec) != 0)
            throw std::runtime_error("cannot build the database with a UDF index: " +
                                     FirebirdWorkingFolder::readFile(spec.outputFile));
        return file;
    }

    static std::string shellQuoted(const std::string& s)
    {
        std::string r = "'";
        for (char c : s)
            r += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return r + "'";
    }

    static void restoreLosingUdf(const FirebirdWorkingFolder& folder, const std::string& function,
                                 const std::string& table)
    {
        if (!FirebirdWorkingFolder::realFirebird5Bin().empty())
            throw std::runtime_error("a restore that loses a legacy UDF is the stand-in's: the test server refuses "
                                     "legacy UDFs, so the real case cannot be built for the real Firebird 5.0 tools");
        folder.replaceTool("Firebird5", "gbak",
                           "export QM_STANDIN_UNDEFINED_UDF=" + function + ":" + table + "\nexec " +
                               shellQuoted(FirebirdWorkingFolder::firebird5Tool("gbak")) + " \"$@\"");
    }
};

} // namespace testsupport
