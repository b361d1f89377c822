// Data files keep texts in Windows Latin-1 (code page 1252: Latin-1 with the euro sign, dashes
// and curly quotes in bytes 80 to 9F): text typed into descriptions and notes must fit in it.
// The core's mapping (foundation/text.h) decides, as it does for the table export.
#pragma once

#include <QString>

#include <string>

#include "foundation/text.h"

// Every character is one that the code page can hold.
inline bool isLatin1(const QString& text) {
    for (QChar c : text)  // a surrogate half is never one
        if (ko::windowsLatin1Byte(c.unicode()) < 0) return false;
    return true;
}

// A stored text (the code page's bytes) for showing and editing.
inline QString fromLatin1Bytes(const std::string& bytes) {
    return QString::fromStdString(ko::windowsLatin1ToUtf8(bytes));
}

// A text that isLatin1 accepts as the code page's bytes, to be stored.
inline std::string toLatin1Bytes(const QString& text) {
    return ko::utf8ToWindowsLatin1(text.toStdString());
}

// The hint shown where a character is refused.
inline const char* const kLatin1Hint =
    "This character cannot be stored in a Verdimet data file: only Latin-1 characters can.";
