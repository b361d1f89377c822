// logbook: the logbook from the command line: add files to it, list, export, flag and group the
// measurements a filter takes (the filters of the desktop program's Logbook window).
#pragma once

#include <string>
#include <vector>

#include "logbook/logbook_filter.h"

namespace CLI {
class App;
}

namespace verdimet::cli {

struct LogbookOptions {
    enum class Action { add, list, exportTable, flag, group };
    Action action = Action::list;
    std::string logbook;  // the file; "" for the default
    // add
    std::vector<std::string> files;
    bool image = false;      // the files are raw memory images (archived ones are known by name)
    std::string instrument;  // add: the files' instrument; otherwise a filter
    // list, export, flag, group
    TLogbookFilter filter;
    bool flaggedGiven = false;  // --flagged named: otherwise hidden, or shown when --id is
    bool json = false;
    long long limit = -1;  // list: at most this many rows; -1 for every one
    std::string output;    // export
    std::string reason;    // flag
    bool clear = false;    // flag: take the flag away
    std::string group;     // group: the new group, "" for none
};

// Adds the `logbook` command and its actions to the program's options.
CLI::App* addLogbookCommand(CLI::App& app, LogbookOptions& options);
int runLogbook(LogbookOptions options);

}  // namespace verdimet::cli
