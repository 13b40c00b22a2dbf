/*
 * Attaches to and detaches from a Firebird database through a client library that is loaded on
 * first use. Open builds a database parameter block from the "name=value" lines and the user,
 * password, charset and dialect properties, then attaches. Close has registered clients release
 * their handles in reverse order of registration and ends active transactions before it detaches.
 * Other data-access classes reach the server only through Api and Handle, and Api requires an
 * attachment. Version and user queries parse database info replies, and a statement created on
 * first use runs SQL directly on the connection.
 */
#include "DADatabase.h"

#include "DAErrors.h"
#include "DASQL.h"
#include "DATransaction.h"
#include "FbClient.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

using qm::da::FbApi;

namespace {

// Database parameter block items the attach lines may name, without "isc_dpb_".
enum class DpbKind { Text, Number, Flag };
// The item's code byte in the block and how its value is encoded.
struct DpbItem { char code; DpbKind kind; };

// Maps lower-case names without the prefix to block items; buildDpb throws on any name not listed
// here. The map is built once, on first use.
const std::map<QString, DpbItem>& dpbItems()
{
    static const std::map<QString, DpbItem> items = {
        {QStringLiteral("user_name"), {isc_dpb_user_name, DpbKind::Text}},
        {QStringLiteral("password"), {isc_dpb_password, DpbKind::Text}},
        {QStringLiteral("sql_role_name"), {isc_dpb_sql_role_name, DpbKind::Text}},
        {QStringLiteral("lc_ctype"), {isc_dpb_lc_ctype, DpbKind::Text}},
        {QStringLiteral("lc_messages"), {isc_dpb_lc_messages, DpbKind::Text}},
        {QStringLiteral("set_db_charset"), {isc_dpb_set_db_charset, DpbKind::Text}},
        {QStringLiteral("process_name"), {isc_dpb_process_name, DpbKind::Text}},
        {QStringLiteral("host_name"), {isc_dpb_host_name, DpbKind::Text}},
        {QStringLiteral("os_user"), {isc_dpb_os_user, DpbKind::Text}},
        {QStringLiteral("auth_plugin_list"), {isc_dpb_auth_plugin_list, DpbKind::Text}},
        {QStringLiteral("config"), {isc_dpb_config, DpbKind::Text}},
        {QStringLiteral("working_directory"), {isc_dpb_working_directory, DpbKind::Text}},
        {QStringLiteral("num_buffers"), {isc_dpb_num_buffers, DpbKind::Number}},
        {QStringLiteral("sql_dialect"), {isc_dpb_sql_dialect, DpbKind::Number}},
        {QStringLiteral("connect_timeout"), {isc_dpb_connect_timeout, DpbKind::Number}},
        {QStringLiteral("dummy_packet_interval"), {isc_dpb_dummy_packet_interval, DpbKind::Number}},
        {QStringLiteral("force_write"), {isc_dpb_force_write, DpbKind::Number}},
        {QStringLiteral("sweep_interval"), {isc_dpb_sweep_interval, DpbKind::Number}},
        {QStringLiteral("process_id"), {isc_dpb_process_id, DpbKind::Number}},
        {QStringLiteral("no_garbage_collect"), {isc_dpb_no_garbage_collect, DpbKind::Flag}},
        {QStringLiteral("no_db_triggers"), {isc_dpb_no_db_triggers, DpbKind::Flag}},
        {QStringLiteral("trusted_auth"), {isc_dpb_trusted_auth, DpbKind::Flag}},
        {QStringLiteral("nolinger"), {isc_dpb_nolinger, DpbKind::Flag}},
    };
    return items;
}

// Writes the code, one length byte, then the bytes; the single length byte is why values over 255
// bytes are refused. Example: a user of "SYSDBA" adds the code, 6, then six bytes.
void appendText(QByteArray& dpb, char code, const QByteArray& value)
{
    if (value.size() > 255)
        throw TvnxDAError(QStringLiteral("Un parámetro de conexión excede 255 caracteres."));
    dpb.append(code);
    dpb.append(static_cast<char>(value.size()));
    dpb.append(value);
}

// Writes the code, a length of 4, then the value's four bytes, least significant first. Example: 3
// gives 4, 3, 0, 0, 0 after the code; -1 gives four 0xFF bytes through the unsigned cast.
void appendNumber(QByteArray& dpb, char code, qint32 value)
{
    dpb.append(code);
    dpb.append(static_cast<char>(4));
    for (int i = 0; i < 4; ++i)
        dpb.append(static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF));
}

} // namespace

TvnxDADatabase::TvnxDADatabase(QObject* parent) : QObject(parent) {}

// Detaches first, so clients release their handles and transactions end while the database object
// still exists; the statement is destroyed afterwards.
TvnxDADatabase::~TvnxDADatabase()
{
    Close();
    FSQL.reset();
}

// The same name does nothing, so an attached database is not detached for no reason. Otherwise
// Close runs before the library is dropped because it calls through FApi; the next Open or
// ClientVersion loads the new library.
void TvnxDADatabase::SetLibraryName(const QString& name)
{
    if (name == FLibraryName)
        return;
    Close();
    FLibraryName = name;
    FApi.reset();
}

// Passes this database to the transaction's NoteDefaultOf; a null pointer only clears the default.
void TvnxDADatabase::SetDefaultTransaction(TvnxDATransaction* transaction)
{
    FDefaultTransaction = transaction;
    if (transaction)
        transaction->NoteDefaultOf(this);
}

void TvnxDADatabase::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

// The attach lines, with the user, password and character set properties
// filling what the lines leave out. Texts travel as UTF-8 (utf8_filename).
QByteArray TvnxDADatabase::buildDpb() const
{
    QByteArray dpb;
    // Version byte, then the utf8_filename flag item, which is its code followed by a zero length
    // byte.
    dpb.append(static_cast<char>(isc_dpb_version1));
    dpb.append(static_cast<char>(isc_dpb_utf8_filename));
    dpb.append(static_cast<char>(0));
    // Codes set by the lines, so the properties below only fill what the lines left out;
    // operator[] yields false for a code not seen.
    std::map<char, bool> given;
    for (const QString& line : FDBParams) {
        if (line.trimmed().isEmpty())
            continue;
        // A line without '=' is a bare name with an empty value, which suits flags. Only the key
        // is trimmed and lower-cased; text values keep their spaces.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // "password" and "isc_dpb_password" therefore name the same item.
        if (key.startsWith(QLatin1String("isc_dpb_")))
            key = key.mid(8);
        const auto it = dpbItems().find(key);
        if (it == dpbItems().end())
            throw TvnxDAError(QStringLiteral("Parámetro de conexión desconocido: '%1'.").arg(key));
        const DpbItem item = it->second;
        switch (item.kind) {
        case DpbKind::Text: appendText(dpb, item.code, value.toUtf8()); break;
        case DpbKind::Number: {
            // Number items must parse as a 32-bit integer after trimming; "abc" or an empty value
            // throws.
            bool ok = false;
            const qint32 n = value.trimmed().toInt(&ok);
            if (!ok)
                throw TvnxDAError(QStringLiteral("El parámetro de conexión '%1' no es un número.").arg(key));
            appendNumber(dpb, item.code, n);
            break;
        }
        // A flag with no value is written as 1; a value that does not parse is written as 0,
        // because toInt returns 0 on failure.
        case DpbKind::Flag: appendNumber(dpb, item.code, value.trimmed().isEmpty() ? 1 : value.trimmed().toInt()); break;
        }
        given[item.code] = true;
    }
    // A user_name line beats Username, and empty properties add nothing. The dialect is always
    // written, from SQLDialect (3 by default) unless a line gave one.
    if (!given[isc_dpb_user_name] && !FUsername.isEmpty())
        appendText(dpb, isc_dpb_user_name, FUsername.toUtf8());
    if (!given[isc_dpb_password] && !FPassword.isEmpty())
        appendText(dpb, isc_dpb_password, FPassword.toUtf8());
    if (!given[isc_dpb_lc_ctype] && !FOptions.Charset.isEmpty())
        appendText(dpb, isc_dpb_lc_ctype, FOptions.Charset.toUtf8());
    if (!given[isc_dpb_sql_dialect])
        appendNumber(dpb, isc_dpb_sql_dialect, FSQLDialect);
    return dpb;
}

void TvnxDADatabase::Open()
{
    // Attached already: nothing to do. The library stays loaded across closes.
    if (Connected())
        return;
    if (!FApi)
        FApi = qm::da::loadFbClient(FLibraryName);
    // The block is built before any server call, so an unknown or malformed line throws without
    // attempting to attach.
    const QByteArray dpb = buildDpb();
    const QByteArray name = FDBName.toUtf8();
    ISC_STATUS status[20] = {};
    isc_db_handle handle = 0;
    // A nonzero return means the attach failed and check reports it from the status vector; the
    // handle is stored only after that, so Connected is still false when check throws.
    if (FApi->attach_database(status, static_cast<short>(name.size()), name.constData(), &handle,
                              static_cast<short>(dpb.size()), dpb.constData())) {
        FApi->check(status);
    }
    FHandle = handle;
    // The text codec follows the last line whose key ends in lc_ctype, with or without the prefix,
    // and otherwise falls back to Options().Charset. Example: the lines "lc_ctype=WIN1252" then
    // "LC_CTYPE=UTF8" give UTF8.
    QString charset;
    for (const QString& line : FDBParams)
        if (line.section(QLatin1Char('='), 0, 0).trimmed().toLower().endsWith(QLatin1String("lc_ctype")))
            charset = line.section(QLatin1Char('='), 1);
    FCodec = qm::da::TextCodec(charset.isEmpty() ? FOptions.Charset : charset);
}

void TvnxDADatabase::Close()
{
    if (!Connected())
        return;
    // Statement handles are only valid while the attachment exists, so every client releases them
    // before transactions end and before the detach.
    for (auto it = FClients.rbegin(); it != FClients.rend(); ++it)
        (*it)->ReleaseHandles();
    // Loops over a copy because EndImplicitly may unregister the transaction and change
    // FActiveTransactions mid-loop; null entries are transactions already destroyed.
    const auto transactions = FActiveTransactions;
    for (const auto& transaction : transactions)
        if (transaction)
            transaction->EndImplicitly();
    // Cleared whatever each EndImplicitly did, so no entry survives the detach.
    FActiveTransactions.clear();
    ISC_STATUS status[20] = {};
    // Zeroing first makes Connected false even when detach_database fails and check reports it, so
    // a later Open attaches afresh.
    isc_db_handle handle = FHandle;
    FHandle = 0;
    if (FApi->detach_database(status, &handle)) {
        // The attachment is gone on our side either way (a lost server, for one).
        FApi->check(status);
    }
}

void TvnxDADatabase::CloseDataSets()
{
    // Works on a copy, newest client first, so a client that registers or unregisters during
    // CloseDataSet does not disturb the loop.
    const auto clients = FClients;
    for (auto it = clients.rbegin(); it != clients.rend(); ++it)
        if ((*it)->IsDataSet())
            (*it)->CloseDataSet();
}

// Every server call made by the other classes passes through here. It needs both a loaded library
// and an attachment.
const FbApi& TvnxDADatabase::Api() const
{
    if (!FApi || !Connected())
        throw TvnxDAError(QStringLiteral("La base de datos no está conectada."));
    return *FApi;
}

void TvnxDADatabase::RegisterClient(TvnxDADatabaseClient* client)
{
    // Registering twice keeps one entry, so Close releases each client once.
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
        FClients.push_back(client);
}

void TvnxDADatabase::UnregisterClient(TvnxDADatabaseClient* client)
{
    // Removes every entry of the client; a client not registered is ignored.
    FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

void TvnxDADatabase::RegisterActiveTransaction(TvnxDATransaction* transaction)
{
    // No duplicate check, unlike clients; UnregisterActiveTransaction removes every matching
    // entry.
    FActiveTransactions.emplace_back(transaction);
}

void TvnxDADatabase::UnregisterActiveTransaction(TvnxDATransaction* transaction)
{
    FActiveTransactions.erase(std::remove_if(FActiveTransactions.begin(), FActiveTransactions.end(),
                                             [&](const QPointer<TvnxDATransaction>& t) {
                                                 // Entries whose transaction has already been
                                                 // destroyed are dropped too.
                                                 return t.isNull() || t == transaction;
                                             }),
                              FActiveTransactions.end());
}

// Asks the server for one info item and returns the whole 32 KB reply; callers parse it from byte
// 0, where the item code comes back. Api throws when not attached.
QByteArray TvnxDADatabase::info(char item) const
{
    const FbApi& api = Api();
    ISC_STATUS status[20] = {};
    QByteArray buffer(32768, '\0');
    const char items[] = {item, isc_info_end};
    isc_db_handle handle = FHandle;
    // The comma operator runs database_info, then passes only the status vector to check, which
    // reports any failure.
    api.check((api.database_info(status, &handle, sizeof items, items, static_cast<short>(buffer.size()),
                                 buffer.data()),
               status));
    return buffer;
}

QString TvnxDADatabase::FBVersion() const
{
    const QByteArray buffer = info(isc_info_firebird_version);
    // A reply that does not start with the version item gives an empty string.
    if (buffer[0] != static_cast<char>(isc_info_firebird_version))
        return {};
    // item, length, count, then one length-prefixed text per layer (server first)
    const int length = static_cast<unsigned char>(buffer[4]);
    return QString::fromLatin1(buffer.constData() + 5, length);
}

QString TvnxDADatabase::ClientVersion() const
{
    // Works without an attachment: the library is loaded on demand and cached in FApi by casting
    // away const. The text is read into a zeroed 200-byte buffer.
    if (!FApi)
        const_cast<TvnxDADatabase*>(this)->FApi = qm::da::loadFbClient(FLibraryName);
    char buffer[200] = {};
    FApi->get_client_version(buffer);
    return QString::fromLatin1(buffer);
}

QString TvnxDADatabase::ServerVersion() const
{
    // Takes the first dotted number in the version text, so "WI-V3.0.11.33637 Firebird 3.0" gives
    // "3.0.11.33637"; with no match the result is an empty string.
    static const QRegularExpression number(QStringLiteral("(\\d+(?:\\.\\d+)+)"));
    const QRegularExpressionMatch match = number.match(FBVersion());
    return match.hasMatch() ? match.captured(1) : QString();
}

int TvnxDADatabase::serverVersionPart(int position) const
{
    // Example: with "3.0.11.33637", position 2 gives 11. Position 3 of "4.0" is out of range and
    // throws; an empty version splits into one empty part, which fails to parse and throws.
    const QStringList parts = ServerVersion().split(QLatin1Char('.'));
    if (position >= parts.size())
        throw TvnxDAError(QStringLiteral("Índice de lista fuera de límites (%1).").arg(position));
    bool ok = false;
    const int value = parts[position].toInt(&ok);
    if (!ok)
        throw TvnxDAError(QStringLiteral("'%1' no es un valor entero válido.").arg(parts[position]));
    return value;
}

qint32 TvnxDADatabase::ServerMajorVersion() const { return serverVersionPart(0); }
qint32 TvnxDADatabase::ServerMinorVersion() const { return serverVersionPart(1); }
qint32 TvnxDADatabase::ServerRelease() const { return serverVersionPart(2); }
qint32 TvnxDADatabase::ServerBuild() const { return serverVersionPart(3); }

qint32 TvnxDADatabase::ODSMajorVersion() const
{
    const QByteArray buffer = info(isc_info_ods_version);
    // The reply is the item code, a two-byte length read with readPortable, then a number of that
    // length.
    const int length = static_cast<int>(qm::da::readPortable(buffer.constData() + 1, 2));
    return static_cast<qint32>(qm::da::readPortable(buffer.constData() + 3, length));
}

qint32 TvnxDADatabase::ODSMinorVersion() const
{
    const QByteArray buffer = info(isc_info_ods_minor_version);
    const int length = static_cast<int>(qm::da::readPortable(buffer.constData() + 1, 2));
    return static_cast<qint32>(qm::da::readPortable(buffer.constData() + 3, length));
}

QStringList TvnxDADatabase::UserNames() const
{
    const QByteArray buffer = info(isc_info_user_names);
    QStringList names;
    // Each entry is the item code, a two-byte entry length, a one-byte name length, then the name.
    // p moves 3 plus the entry length ahead, so a 6-byte name with entry length 7 advances it by
    // 10. The loop ends at the first byte that is not the item code.
    for (qsizetype p = 0; p < buffer.size() && buffer[p] == static_cast<char>(isc_info_user_names);) {
        const int length = static_cast<int>(qm::da::readPortable(buffer.constData() + p + 1, 2));
        const int nameLength = static_cast<unsigned char>(buffer[p + 3]);
        names << QString::fromUtf8(buffer.constData() + p + 4, nameLength);
        p += 3 + length;
    }
    return names;
}

TvnxDASQL& TvnxDADatabase::SQL()
{
    // Created on first use and bound to this database; the destructor resets it only after Close.
    if (!FSQL) {
        FSQL = std::make_unique<TvnxDASQL>();
        FSQL->SetDatabase(this);
    }
    return *FSQL;
}

TvnxDAParam* TvnxDADatabase::ParamByName(const QString& name) { return SQL().ParamByName(name); }

void TvnxDADatabase::ExecSQL(const QString& text)
{
    // SetSQLText is called only when the text differs, so running the same SQL again keeps the
    // current statement text. The cursor is closed after every run.
    if (SQL().SQLText() != text)
        SQL().SetSQLText(text);
    SQL().Execute();
    SQL().CloseCursor();
}
