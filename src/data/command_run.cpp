/*
 * Runs one windowless command between setup and teardown. Setup sets the C numeric locale and
 * opens the log, with only a warning on stderr if it cannot be opened. It then runs the formula
 * library's self-test, starts the factory, registers the record classes, calls the optional hook
 * and loads the formula catalogue when a configuration folder is found. Any std::exception is
 * turned into one stderr line and status 1. The log is closed last.
 */
#include "data/command_run.h"

#include <clocale>
#include <cstdio>
#include <exception>

#include "data/formula_list.h"
#include "data/records.h"
#include "foundation/factory.h"
#include "foundation/log.h"
#include "numerix/library.h"

namespace verdimet {

int runCommand(const TCommandRun& run, const std::function<int()>& command) {
    std::setlocale(LC_NUMERIC, "C");  // numbers always use the full stop
    const std::string log = run.logFile.empty() ? ko::defaultLogFile() : run.logFile;
    if (!ko::logOpen(log.c_str()))
        std::fprintf(stderr,
                     "%s: warning: cannot write the log file '%s'; name another with --log FILE\n",
                     run.program, log.c_str());
    int status = 1;
    // Set only once initFactory has returned, so a throw from the self-test or from initFactory
    // itself skips doneFactory.
    bool factory = false;
    try {
        ko::numerixSelfTest();
        factory = ko::initFactory();
        registerRecordClasses();
        if (run.beforeFormulas) run.beforeFormulas();
        TFormulaList formulas;
        // Without a configuration every protocol is unknown and measurements have no results,
        // as in the desktop program.
        const std::string folder = findConfigFolder(run.configDir);
        if (!folder.empty()) formulas.load(catalogueFile(folder));
        status = command();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", run.program, oneLine(e.what()).c_str());
        status = 1;
    }
    if (factory) ko::doneFactory();
    ko::logClose();
    return status;
}

// Each byte below 0x20 or equal to 0x7F becomes '?', so "a\nb" yields "a?b"; bytes of 0x80 and
// above are kept.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

}  // namespace verdimet
