/*
 * Keeps one process-wide warning handler in a function-local static and passes each warning to it,
 * or to qWarning while it is empty.
 */
#include "WarningHook.h"

#include <QtGlobal>
#include <utility>

namespace qm {

namespace {

WarningHandler& currentHandler()
{
    static WarningHandler handler;
    return handler;
}

} // namespace

WarningHandler setWarningHandler(WarningHandler handler)
{
    // Returning the old handler lets a caller restore it later.
    return std::exchange(currentHandler(), std::move(handler));
}

void showWarning(const QString& message)
{
    if (const WarningHandler& handler = currentHandler())
        handler(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

} // namespace qm
