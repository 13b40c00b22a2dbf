#pragma once
// How the core shows a warning to the operator without depending on widgets.
// The desktop program installs the suite's warning box here
// (setWarningHandler with a call to MensajeAdvertencia); until one is
// installed, warnings go to Qt's message log.
#include <QString>
#include <functional>

namespace qm {

using WarningHandler = std::function<void(const QString& message)>;

// An empty handler restores the default. Returns the handler it replaces.
WarningHandler setWarningHandler(WarningHandler handler);
void showWarning(const QString& message);

} // namespace qm
