#pragma once
// Where the tests find the local Firebird 3.0 server that scripts/test.sh
// starts. A test that needs it and runs without it fails loudly.
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testenv {

inline std::string required(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string("test setting ") + name +
                                 " is not set: run the tests through scripts/test.sh, which starts the Firebird server");
    return value;
}

inline std::string fbUser() { return required("QUILLMAST_TEST_FB_USER"); }
inline std::string fbPassword() { return required("QUILLMAST_TEST_FB_PASSWORD"); }
inline std::string fbHost() { return required("QUILLMAST_TEST_FB_HOST"); }
inline std::string fbPort() { return required("QUILLMAST_TEST_FB_PORT"); }

} // namespace testenv
