#pragma once
// The system's base error type: every error the system raises itself derives
// from it and carries its complete user-visible message (UTF-8).
#include <stdexcept>
#include <string>

namespace qm {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

} // namespace qm
