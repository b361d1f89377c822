// UTF-8 texts laid out on a terminal (stored texts are converted with ko::windowsLatin1ToUtf8).
#pragma once

#include <string>

#include "foundation/log.h"
#include "foundation/text.h"

namespace verdimet::cli {

// A stored text (Windows Latin-1) as UTF-8 for the terminal and JSON.
inline std::string latin1ToUtf8(const std::string& text) {
    return ko::windowsLatin1ToUtf8(text);
}

// "see the log PATH": where the details of a failure are, named as the user finds them.
inline std::string seeTheLog() {
    const std::string file = ko::logFile();
    return file.empty() ? "see the log" : "see the log " + file;
}

// Columns a UTF-8 text takes on a terminal (one per character).
int displayWidth(const std::string& utf8);
// The text followed by blanks up to the width (at least one blank).
std::string padded(const std::string& utf8, int width);

}  // namespace verdimet::cli
