// Data files keep texts in Latin-1: text typed into descriptions and notes must fit in it.
#pragma once

#include <QString>

// Every character is one that Latin-1 can hold.
inline bool isLatin1(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// The hint shown where a character is refused.
inline const char* const kLatin1Hint =
    "This character cannot be stored in a Verdimet data file: only Latin-1 characters can.";
