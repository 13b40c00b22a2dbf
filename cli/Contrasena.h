#pragma once
// The administrator's password of the command line: from the environment
// variable QUILLMAST_PASSWORD or, on a terminal, typed without echo. Never
// from an argument, which any local user can read.
#include <optional>
#include <string>

namespace qm::cli {

// Nothing when the variable is unset and there is no terminal to ask on.
// Ctrl+C at the prompt restores the terminal and ends the program with 2.
std::optional<std::string> ObtenerContrasena(const char* AVariable, const std::string& APregunta);

} // namespace qm::cli
