/*
 * Loads the Firebird client library by file name and resolves the entry points the data-access
 * classes call into a shared FbApi table. It also turns error status vectors into exceptions.
 * loadFbClient caches one table per mapped file name behind a process-wide mutex, so every caller
 * naming the same file shares the same pointers. FbApi::check decodes a status vector into items
 * and message lines before throwing. readPortable decodes the little-endian integers found in
 * information buffers.
 */
#include "FbClient.h"

#include "DAErrors.h"
#include "Platform.h"

#include <QLibrary>
#include <QStringList>
#include <map>
#include <mutex>

namespace qm::da {

namespace {

// Looks up one exported symbol, casts it to the member's exact function-pointer type, and throws
// naming the library and the symbol when it is absent.
template <typename F>
void resolve(QLibrary& library, F& target, const char* name)
{
    target = reinterpret_cast<F>(library.resolve(name));
    if (target == nullptr)
        throw TvnxDAError(QStringLiteral("La biblioteca cliente de Firebird '%1' no contiene la función %2.")
                              .arg(library.fileName(), QString::fromLatin1(name)));
}

} // namespace

std::shared_ptr<const FbApi> loadFbClient(const QString& libraryName)
{
    static std::mutex guard;
    static std::map<QString, std::shared_ptr<const FbApi>> loaded;
    // The lock covers lookup, loading and insertion, so two threads asking for a new library at
    // once load and resolve it only once.
    const std::lock_guard<std::mutex> lock(guard);
    // Before the client's first use: it reads the locale once, to convert
    // the UTF-8 names of files and folders it is given.
    platform::useUtf8CharacterType();

    // The cache key is the platform file name, so different names that map to the same file share
    // one entry.
    const QString fileName = QString::fromStdString(platform::sharedLibraryFileName(libraryName.toStdString()));
    if (auto it = loaded.find(fileName); it != loaded.end())
        return it->second;

    // Destroying the QLibrary object leaves the library loaded (see the header).
    QLibrary library(fileName);
    if (!library.load()) {
        const QString reason = library.errorString();
        throw TvnxDAError(QStringLiteral("No se pudo cargar la biblioteca cliente de Firebird '%1': %2")
                              .arg(libraryName, reason));
    }
    // The table is filled before it enters the cache. A missing entry point therefore throws and
    // leaves nothing cached, and a later call tries again.
    auto api = std::make_shared<FbApi>();
    resolve(library, api->attach_database, "isc_attach_database");
    resolve(library, api->detach_database, "isc_detach_database");
    resolve(library, api->database_info, "isc_database_info");
    resolve(library, api->start_transaction, "isc_start_transaction");
    resolve(library, api->commit_transaction, "isc_commit_transaction");
    resolve(library, api->rollback_transaction, "isc_rollback_transaction");
    resolve(library, api->commit_retaining, "isc_commit_retaining");
    resolve(library, api->rollback_retaining, "isc_rollback_retaining");
    resolve(library, api->dsql_allocate_statement, "isc_dsql_allocate_statement");
    resolve(library, api->dsql_prepare, "isc_dsql_prepare");
    resolve(library, api->dsql_describe, "isc_dsql_describe");
    resolve(library, api->dsql_describe_bind, "isc_dsql_describe_bind");
    resolve(library, api->dsql_execute, "isc_dsql_execute");
    resolve(library, api->dsql_execute2, "isc_dsql_execute2");
    resolve(library, api->dsql_execute_immediate, "isc_dsql_execute_immediate");
    resolve(library, api->dsql_fetch, "isc_dsql_fetch");
    resolve(library, api->dsql_free_statement, "isc_dsql_free_statement");
    resolve(library, api->dsql_sql_info, "isc_dsql_sql_info");
    resolve(library, api->open_blob2, "isc_open_blob2");
    resolve(library, api->create_blob2, "isc_create_blob2");
    resolve(library, api->get_segment, "isc_get_segment");
    resolve(library, api->put_segment, "isc_put_segment");
    resolve(library, api->close_blob, "isc_close_blob");
    resolve(library, api->cancel_blob, "isc_cancel_blob");
    resolve(library, api->interpret, "fb_interpret");
    resolve(library, api->sqlcode, "isc_sqlcode");
    resolve(library, api->get_client_version, "isc_get_client_version");
    resolve(library, api->service_attach, "isc_service_attach");
    resolve(library, api->service_detach, "isc_service_detach");
    resolve(library, api->service_start, "isc_service_start");
    resolve(library, api->service_query, "isc_service_query");
    // Cached as a pointer to const, so callers share the resolved pointers but cannot change them.
    loaded.emplace(fileName, api);
    return api;
}

void FbApi::check(const ISC_STATUS* status) const
{
    // An error vector starts with isc_arg_gds (1) followed by a nonzero code; any other vector
    // returns without throwing.
    if (status[0] != 1 || status[1] == 0)
        return;

    // Copy the vector while its strings are still valid.
    std::vector<TvnxDAStatusItem> items;
    // Each entry is a kind followed by its argument. Text kinds use one pointer, isc_arg_cstring
    // uses a length and then a pointer, and every other kind uses one number.
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const int kind = static_cast<int>(*p++);
        TvnxDAStatusItem item;
        item.Kind = kind;
        switch (kind) {
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state:
            item.Text = QString::fromLocal8Bit(reinterpret_cast<const char*>(*p++));
            break;
        case isc_arg_cstring: {
            const auto length = static_cast<qsizetype>(*p++);
            item.Text = QString::fromLocal8Bit(reinterpret_cast<const char*>(*p++), length);
            break;
        }
        default:
            item.Number = static_cast<qint64>(*p++);
            break;
        }
        items.push_back(std::move(item));
    }

    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    // fb_interpret formats one message per call and advances cursor, returning 0 once no messages
    // remain.
    while (interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << QString::fromLocal8Bit(buffer);
    const int sql = static_cast<int>(sqlcode(status));
    // The suite's library joins message lines with CR LF.
    throw TvnxDAFirebirdError(status[1], lines.join(QStringLiteral("\r\n")), std::move(items), sql);
}

qint64 readPortable(const char* data, int length)
{
    quint64 value = 0;
    for (int i = 0; i < length; ++i)
        value |= static_cast<quint64>(static_cast<unsigned char>(data[i])) << (8 * i);
    // Bytes fill the value from the least significant end. In a value shorter than 8 bytes, a set
    // top bit extends the sign: bytes FE FF with length 2 give -2.
    if (length > 0 && length < 8 && (static_cast<unsigned char>(data[length - 1]) & 0x80))
        value |= ~quint64(0) << (8 * length); // sign-extend
    return static_cast<qint64>(value);
}

} // namespace qm::da
