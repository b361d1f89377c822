// One command of a program without a window (verdimet-cli, verdimet --report): the log, the
// formula library, the record classes and the formulas started in the desktop program's order,
// the command run, and everything stopped in reverse, the log last.
#pragma once

#include <functional>
#include <string>

namespace verdimet {

struct TCommandRun {
    const char* program = "";  // begins every line on stderr: "verdimet-cli: ..."
    std::string logFile;       // "": ko::defaultLogFile()
    std::string configDir;     // "": the configuration found as the desktop program finds it
    // Runs before the formulas are loaded (e.g. the settings the values are walked with).
    std::function<void()> beforeFormulas;
};

// The command's status; a failure anywhere is one line on stderr and status 1.
int runCommand(const TCommandRun& run, const std::function<int()>& command);

// An error text may quote bytes of a file: control characters are shown as '?' so that it
// stays one line.
std::string oneLine(std::string text);

}  // namespace verdimet
