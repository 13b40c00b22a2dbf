#pragma once
// Setting and removing the test process's own environment variables on both
// systems. On Windows the C runtime keeps a copy of the environment that
// getenv (and Qt's qgetenv) read: _putenv_s changes that copy and the
// process's together, SetEnvironmentVariable only the latter.
#include <cstdlib>
#include <string>

namespace testenv {

inline void setVariable(const char* name, const std::string& value)
{
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void unsetVariable(const char* name)
{
#ifdef _WIN32
    ::_putenv_s(name, ""); // an empty value removes the variable
#else
    ::unsetenv(name);
#endif
}

} // namespace testenv
