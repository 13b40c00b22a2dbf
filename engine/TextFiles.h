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
std::optional<std::vector<std::string>> readRawLines(const QString& path);

// Writes the lines, each one ended by `lineBreak`; false on any failure.
bool writeRawLines(const QString& path, const std::vector<std::string>& lines, const std::string& lineBreak);

// The system's line break for text files it writes ("\r\n" on Windows, "\n" elsewhere).
std::string systemLineBreak();

// UTF-16 text to and from the system's ANSI code page.
std::string toAnsi(const QString& text);
QString fromAnsi(const std::string& bytes);

} // namespace qm::engine
