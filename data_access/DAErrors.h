#pragma once
// Errors of the data-access layer. Whatever the Firebird client reports
// surfaces as TvnxDAFirebirdError, so callers can decide on its error number;
// misuse of the classes (unknown parameter, nothing attached, bad
// conversion) surfaces as TvnxDAError.
#include "Exception.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class TvnxDAError : public qm::Exception {
public:
    explicit TvnxDAError(const QString& message);
};

// One item of a Firebird status vector: its argument kind (isc_arg_gds,
// isc_arg_string, isc_arg_number, ...) with its number or text.
struct TvnxDAStatusItem {
    int Kind = 0;
    qint64 Number = 0;
    QString Text;
};

class TvnxDAFirebirdError : public qm::Exception {
public:
    // `errorCode` is the primary status code (e.g. 335544344).
    TvnxDAFirebirdError(qint64 errorCode, const QString& message,
                        std::vector<TvnxDAStatusItem> statusVector = {}, int sqlCode = 0);

    qint64 ErrorCode() const { return FErrorCode; }
    int SQLCode() const { return FSQLCode; }
    QString Message() const { return FMessage; }
    const std::vector<TvnxDAStatusItem>& StatusVector() const { return FStatusVector; }
    // The error codes (isc_arg_gds items) in status-vector order.
    std::vector<qint64> ErrorCodes() const;
    bool HasErrorCode(qint64 code) const;

private:
    qint64 FErrorCode;
    QString FMessage;
    std::vector<TvnxDAStatusItem> FStatusVector;
    int FSQLCode;
};
