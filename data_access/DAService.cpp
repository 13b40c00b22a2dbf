#include "DAService.h"

#include "DAErrors.h"
#include "FbClient.h"

#include <QByteArray>
#include <QStringList>

namespace {

void appendText(QByteArray& buffer, char item, const QByteArray& text)
{
    buffer.append(item);
    buffer.append(static_cast<char>(text.size() & 0xFF));
    buffer.append(text);
}

void appendLongText(QByteArray& buffer, char item, const QByteArray& text)
{
    buffer.append(item);
    buffer.append(static_cast<char>(text.size() & 0xFF));
    buffer.append(static_cast<char>((text.size() >> 8) & 0xFF));
    buffer.append(text);
}

void appendNumber(QByteArray& buffer, char item, quint32 value)
{
    buffer.append(item);
    for (int i = 0; i < 4; ++i)
        buffer.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

TvnxDAService::TvnxDAService() = default;

TvnxDAService::~TvnxDAService()
{
    try {
        Detach();
    } catch (...) {
        // Releasing must not hide the error that got us here.
    }
}

void TvnxDAService::Attach(const QString& AServiceManager, const QString& AUser, const QString& APassword)
{
    if (Attached())
        return;
    if (!FApi)
        FApi = qm::da::loadFbClient(FLibraryName);
    const QByteArray name = AServiceManager.toUtf8();
    QByteArray spb;
    spb.append(static_cast<char>(isc_spb_version));
    spb.append(static_cast<char>(isc_spb_current_version));
    appendText(spb, static_cast<char>(isc_spb_user_name), AUser.toUtf8());
    appendText(spb, static_cast<char>(isc_spb_password), APassword.toUtf8());
    ISC_STATUS status[20] = {};
    isc_svc_handle handle = 0;
    if (FApi->service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &handle,
                             static_cast<unsigned short>(spb.size()), spb.constData()))
        FApi->check(status);
    FHandle = handle;
}

void TvnxDAService::Detach()
{
    if (!Attached())
        return;
    ISC_STATUS status[20] = {};
    isc_svc_handle handle = FHandle;
    FHandle = 0;
    if (FApi->service_detach(status, &handle))
        FApi->check(status);
}

void TvnxDAService::ShutdownSingleUser(const QString& ADatabase)
{
    QByteArray options;
    options.append(static_cast<char>(isc_spb_prp_shutdown_mode));
    options.append(static_cast<char>(isc_spb_prp_sm_single));
    // Deny new attachments and wait 0 seconds for the existing ones to go:
    // with any other attachment the shutdown fails and nobody is thrown out.
    appendNumber(options, static_cast<char>(isc_spb_prp_deny_new_attachments), 0);
    RunProperties(ADatabase, options);
}

void TvnxDAService::BringOnline(const QString& ADatabase)
{
    QByteArray options;
    options.append(static_cast<char>(isc_spb_prp_online_mode));
    options.append(static_cast<char>(isc_spb_prp_sm_normal));
    try {
        RunProperties(ADatabase, options);
    } catch (const TvnxDAFirebirdError& error) {
        // The server calls "online" on an online database an invalid target mode.
        if (!error.HasErrorCode(isc_bad_shutdown_mode))
            throw;
    }
}

void TvnxDAService::BackupMetadata(const QString& ADatabase, const QString& AFile)
{
    QByteArray request;
    request.append(static_cast<char>(isc_action_svc_backup));
    appendLongText(request, static_cast<char>(isc_spb_dbname), ADatabase.toUtf8());
    appendLongText(request, static_cast<char>(isc_spb_bkp_file), AFile.toUtf8());
    appendNumber(request, static_cast<char>(isc_spb_options), isc_spb_bkp_metadata_only);
    RunAction(request);
}

void TvnxDAService::RunProperties(const QString& ADatabase, const QByteArray& AOptions)
{
    QByteArray request;
    request.append(static_cast<char>(isc_action_svc_properties));
    appendLongText(request, static_cast<char>(isc_spb_dbname), ADatabase.toUtf8());
    request.append(AOptions);
    RunAction(request);
}

QString TvnxDAService::ValidarSoloLectura(const QString& ADatabase)
{
    // gfix's "Summary of validation errors": the service ends with it, its
    // lines following, when the validation found damage.
    constexpr qint64 kResumenValidacion = 335740952;
    if (!Attached())
        throw TvnxDAError(QStringLiteral("El servicio de Firebird no está conectado."));
    QByteArray request;
    request.append(static_cast<char>(isc_action_svc_repair));
    appendLongText(request, static_cast<char>(isc_spb_dbname), ADatabase.toUtf8());
    appendNumber(request, static_cast<char>(isc_spb_options),
                 isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_check_db);
    try {
        RunAction(request, true);
    } catch (const TvnxDAFirebirdError& error) {
        if (!error.HasErrorCode(kResumenValidacion))
            throw;
        QStringList resumen;
        for (QString linea : error.Message().split(QLatin1Char('\n'))) {
            linea = linea.simplified();
            if (linea.startsWith(QLatin1Char('-')))
                linea = linea.mid(1).trimmed();
            if (!linea.isEmpty() && !linea.startsWith(QStringLiteral("Summary of validation errors")))
                resumen << linea;
        }
        return resumen.isEmpty() ? error.Message().simplified() : resumen.join(QStringLiteral("; "));
    }
    return {};
}

void TvnxDAService::RunAction(const QByteArray& request, bool AErrorCompleto)
{
    if (!Attached())
        throw TvnxDAError(QStringLiteral("El servicio de Firebird no está conectado."));
    ISC_STATUS status[20] = {};
    ISC_STATUS alIniciar[20] = {};
    isc_svc_handle handle = FHandle;
    // A validation that found damage may fail its start with the summary
    // alone, before the server has added what it counted; the next query
    // answers with the whole error. Otherwise a failed start is the answer.
    const bool inicioFallido = FApi->service_start(alIniciar, &handle, nullptr,
                                                   static_cast<unsigned short>(request.size()), request.constData());
    if (inicioFallido && !AErrorCompleto)
        FApi->check(alIniciar);
    // The service reports its end (and its error) to the next queries: read
    // its output until it has none left.
    const char items[] = {static_cast<char>(isc_info_svc_line)};
    char buffer[1024];
    for (;;) {
        if (FApi->service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer))
            FApi->check(status);
        if (buffer[0] != static_cast<char>(isc_info_svc_line) || qm::da::readPortable(buffer + 1, 2) == 0)
            break;
    }
    if (inicioFallido)
        FApi->check(alIniciar);
}
