/*
 * Writes the PDF report for a command line run without a window. runReport wraps the work in a
 * command run whose setup installs a Qt-backed settings store and reads the settings in force, and
 * it removes the store once the run returns. writeReportOrRaise checks the normalisation and
 * grouping, loads the measurements and computes the report, labels it with the instruments the
 * sources name, and writes it. The two helpers each look up every source with
 * verdimet::logbookFile.
 */
#include "app/report_run.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/qt_settings_store.h"
#include "data/command_run.h"
#include "data/general_settings.h"
#include "foundation/log.h"
#include "logbook/logbook_files.h"
#include "views/report/report_writer.h"

namespace {

// The report, once the services it needs run.
void writeReportOrRaise(const ReportCommand& command) {
    const auto normalisation = verdimet::normalisationNamed(command.norm);
    if (!normalisation)
        ko::raiseError("no normalisation '%s'; use raw, ffm, v, wok or woj", command.norm.c_str());
    // A non-empty reason means the grouping is rejected; the if-initialiser keeps the reason local
    // to this check.
    if (const std::string why = verdimet::checkGroupBy(command.input.groupBy); !why.empty())
        ko::raiseError("--group-by: %s", why.c_str());
    verdimet::TExperimentInput input = command.input;
    // An image flag already set stays set; sources that are all archived images turn it on, and an
    // empty list leaves it as given.
    input.image = input.image || allArchivedImages(input.files);
    verdimet::TExperimentReport report = verdimet::experimentReport(
        verdimet::loadMeasurements(input), input, command.params, *normalisation);
    report.instrument = instrumentsOfSources(input.files);
    QString error;
    if (!writeReport(report, QString::fromLocal8Bit(command.output.c_str()), &error))
        ko::raiseError("%s", error.toLocal8Bit().constData());
    std::printf("Report of %zu measurements written to %s\n", report.set.measurements().size(),
                command.output.c_str());
}

}  // namespace

std::string instrumentsOfSources(const std::vector<std::string>& sources) {
    std::vector<std::string> names;
    for (const std::string& source : sources) {
        const std::string name = verdimet::logbookFile(source).instrument;
        // Empty names and repeats are dropped and first-seen order is kept: instruments "A", "",
        // "A", "B" give "A, B".
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

bool allArchivedImages(const std::vector<std::string>& sources) {
    if (sources.empty()) return false;
    for (const std::string& source : sources)
        if (!verdimet::logbookFile(source).image) return false;
    return true;
}

int runReport(const ReportCommand& command) {
    const verdimet::TCommandRun run{
        "verdimet", command.logFile, "", [] {
            // The values are walked with the user's settings, as the desktop program shows them.
            ko::installSettingsStore(std::make_unique<QtSettingsStore>());
            verdimet::settingsInForce().read(ko::settingsStore());
        }};
    const int status = verdimet::runCommand(run, [&] {
        writeReportOrRaise(command);
        return 0;
    });
    // Cleared after the run so the installed store does not outlive this command.
    ko::installSettingsStore(nullptr);
    return status;
}
