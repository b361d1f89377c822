// Texts of the instrument's files on a terminal and in JSON: stored texts are Windows Latin-1
// (the degree sign is byte B0), output is UTF-8.
#pragma once

#include <string>

namespace verdimet::cli {

std::string latin1ToUtf8(const std::string& text);
// Columns a UTF-8 text takes on a terminal (one per character).
int displayWidth(const std::string& utf8);
// The text followed by blanks up to the width (at least one blank).
std::string padded(const std::string& utf8, int width);

}  // namespace verdimet::cli
