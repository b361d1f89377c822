#include "app/report_run.h"

#include <QString>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>

#include "app/qt_settings_store.h"
#include "data/formula_list.h"
#include "data/general_settings.h"
#include "data/records.h"
#include "foundation/factory.h"
#include "foundation/log.h"
#include "logbook/logbook_files.h"
#include "numerix/library.h"
#include "views/report_writer.h"

namespace {

// The report, once the services it needs run.
void writeReportOrRaise(const ReportCommand& command) {
    const auto normalisation = verdimet::normalisationNamed(command.norm);
    if (!normalisation)
        ko::raiseError("no normalisation '%s'; use raw, ffm, v, wok or woj", command.norm.c_str());
    if (const std::string why = verdimet::checkGroupBy(command.input.groupBy); !why.empty())
        ko::raiseError("--group-by: %s", why.c_str());
    verdimet::TExperimentInput input = command.input;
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

// A message may quote bytes of a file: control characters would break the one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

}  // namespace

std::string instrumentsOfSources(const std::vector<std::string>& sources) {
    std::vector<std::string> names;
    for (const std::string& source : sources) {
        const std::string name = verdimet::logbookFile(source).instrument;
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
    std::setlocale(LC_NUMERIC, "C");
    const std::string log = command.logFile.empty() ? ko::defaultLogFile() : command.logFile;
    ko::logOpen(log.c_str());
    int status = 1;
    bool factory = false;
    try {
        ko::numerixSelfTest();
        factory = ko::initFactory();
        verdimet::registerRecordClasses();
        // The values are walked with the user's settings, as the desktop program shows them.
        ko::installSettingsStore(std::make_unique<QtSettingsStore>());
        verdimet::settingsInForce().read(ko::settingsStore());
        verdimet::TFormulaList formulas;
        const std::string folder = verdimet::findConfigFolder("");
        if (!folder.empty()) formulas.load(verdimet::catalogueFile(folder));
        writeReportOrRaise(command);
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "verdimet: %s\n", oneLine(e.what()).c_str());
    }
    ko::installSettingsStore(nullptr);
    if (factory) ko::doneFactory();
    ko::logClose();
    return status;
}
