// What is wrong with stored data the program reads back (a data file): the technical line for
// the log, and the facts a user message is made of (which part of the file, what it says, what
// it holds), so that a reader can say it in words a user understands.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/log.h"

namespace ko {

enum class TStoredFault {
    noObject,         // no class name at the start (`bytes`: what the file begins with)
    unknownClass,     // a class name no class is registered under (`bytes`: the name)
    lengthMissing,    // the file ends before a stored length or count
    lengthBeyondEnd,  // a stored length or count (`stored`) larger than what is left (`left`)
    endsEarly,        // the file ends inside a text, an image or a table
};

class TStoredDataError : public Exception {
  public:
    TStoredDataError(const std::string& message, TStoredFault fault, std::string who)
        : Exception(message), fault(fault), who(std::move(who)) {}

    TStoredFault fault;
    std::string who;  // the reader, "TVmData::load"
    int64_t stored = 0, left = 0;
    std::string bytes;
};

// Logs the error's line, as raiseError does, and throws it.
[[noreturn]] inline void raiseStoredDataError(const TStoredDataError& error) {
    logMessage("%s\n", error.what());
    throw error;
}

}  // namespace ko
