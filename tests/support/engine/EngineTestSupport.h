#pragma once
// Shared by the engine tests: an engine whose protected steps are reachable,
// and small helpers around the working-folder fixture.
#include "FirebirdProc.h"
#include "FirebirdWorkingFolder.h"
#include "RecordingCaller.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <string>

namespace testsupport {

// The engine with its steps opened up for tests.
class EngineUnderTest : public TvnxFirebirdProc {
public:
    using TvnxFirebirdProc::EjecutarOculto;
    using TvnxFirebirdProc::RespaldarBD;
    using TvnxFirebirdProc::RestaurarBD;
};

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Names of the files in a folder matching a pattern such as "*_RESPALDAR.txt".
inline QStringList filesIn(const std::string& folder, const QString& pattern)
{
    return QDir(q(folder)).entryList({pattern}, QDir::Files | QDir::CaseSensitive, QDir::Name);
}

} // namespace testsupport
