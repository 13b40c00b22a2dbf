#pragma once
// Text files the engine reads and writes in the system's ANSI code page. Lines
// are kept as raw bytes so a file in another single-byte encoding (the
// metadata script is ISO8859_1) passes through unchanged.
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace qm::engine {

// The file's lines without their line breaks (LF or CR LF); nothing when the
// file cannot be read.
std::optional<std::vector<std::string>> LeerLineas(const QString& ARuta);

// A whole text file (a tool's output, the metadata script) from the system's
// ANSI code page; empty when it cannot be read.
QString LeerTexto(const QString& ARuta);

// Writes the lines, each one ended by AFinDeLinea; false on any failure.
bool EscribirLineas(const QString& ARuta, const std::vector<std::string>& ALineas, const std::string& AFinDeLinea);

// The system's line break for text files it writes ("\r\n" on Windows, "\n" elsewhere).
std::string FinDeLineaSistema();

// UTF-16 text to and from the system's ANSI code page.
std::string TextoAAnsi(const QString& ATexto);
QString TextoDesdeAnsi(const std::string& ABytes);

} // namespace qm::engine
