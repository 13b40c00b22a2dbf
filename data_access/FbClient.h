#pragma once
// The Firebird client library, loaded by file name at run time so that the
// library can be chosen per database (LibraryName) and swapped after a
// detach. Only the entry points the data-access classes use are resolved.
#include <ibase.h>

#include <QString>
#include <memory>

namespace qm::da {

struct FbApi {
    decltype(&::isc_attach_database) attach_database = nullptr;
    decltype(&::isc_detach_database) detach_database = nullptr;
    decltype(&::isc_database_info) database_info = nullptr;
    decltype(&::isc_start_transaction) start_transaction = nullptr;
    decltype(&::isc_commit_transaction) commit_transaction = nullptr;
    decltype(&::isc_rollback_transaction) rollback_transaction = nullptr;
    decltype(&::isc_commit_retaining) commit_retaining = nullptr;
    decltype(&::isc_rollback_retaining) rollback_retaining = nullptr;
    decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
    decltype(&::isc_dsql_prepare) dsql_prepare = nullptr;
    decltype(&::isc_dsql_describe) dsql_describe = nullptr;
    decltype(&::isc_dsql_describe_bind) dsql_describe_bind = nullptr;
    decltype(&::isc_dsql_execute) dsql_execute = nullptr;
    decltype(&::isc_dsql_execute2) dsql_execute2 = nullptr;
    decltype(&::isc_dsql_execute_immediate) dsql_execute_immediate = nullptr;
    decltype(&::isc_dsql_fetch) dsql_fetch = nullptr;
    decltype(&::isc_dsql_free_statement) dsql_free_statement = nullptr;
    decltype(&::isc_dsql_sql_info) dsql_sql_info = nullptr;
    decltype(&::isc_open_blob2) open_blob2 = nullptr;
    decltype(&::isc_create_blob2) create_blob2 = nullptr;
    decltype(&::isc_get_segment) get_segment = nullptr;
    decltype(&::isc_put_segment) put_segment = nullptr;
    decltype(&::isc_close_blob) close_blob = nullptr;
    decltype(&::isc_cancel_blob) cancel_blob = nullptr;
    decltype(&::fb_interpret) interpret = nullptr;
    decltype(&::isc_sqlcode) sqlcode = nullptr;
    decltype(&::isc_get_client_version) get_client_version = nullptr;
    decltype(&::isc_service_attach) service_attach = nullptr;
    decltype(&::isc_service_detach) service_detach = nullptr;
    decltype(&::isc_service_start) service_start = nullptr;
    decltype(&::isc_service_query) service_query = nullptr;

    // Throws TvnxDAFirebirdError when `status` reports an error.
    void check(const ISC_STATUS* status) const;
};

// Loads (once per process) the client library known on Windows as
// `libraryName`, mapped to this system's file name. Libraries stay loaded
// until the process ends: the client keeps process-wide state that does not
// survive being unloaded. Each call first makes the process's character type
// UTF-8 (platform::useUtf8CharacterType), so names with accents reach the
// client intact. Throws TvnxDAError when the library or one of its entry
// points is missing.
std::shared_ptr<const FbApi> loadFbClient(const QString& libraryName);

// Little-endian integer of `length` bytes, as information buffers hold them.
qint64 readPortable(const char* data, int length);

} // namespace qm::da
