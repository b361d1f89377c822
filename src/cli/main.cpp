// verdimet-cli: headless use of the Verdimet core.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "cli/commands.h"
#include "cli/instrument_commands.h"
#include "cli/logbook_command.h"
#include "data/command_run.h"
#include "exchange/value_table.h"
#include "foundation/log.h"

namespace {

using namespace verdimet::cli;

// Everything a command printed must have reached its destination: a full disk or a closed pipe
// is a failure, not a success.
void checkOutputWritten() {
    // fflush reports a failure of the last write, and ferror one recorded on the stream earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        ko::raiseError("Cannot write the output (%s); check where it goes", std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Verdimet command line: decode, export and convert instrument data"};
    // Exactly one top-level command must be named.
    app.require_subcommand(1);
    std::string logFile;  // "": ko::defaultLogFile()
    std::string configDir;
    app.add_option("--log", logFile,
                   "Diagnostic log file (default: logfile.log in $XDG_STATE_HOME/verdimet, "
                   "~/.local/state/verdimet)");
    app.add_option("--config", configDir, "Folder holding config/ and protocols/");

    // Each command's options are filled by the parse and then passed whole to its run function.
    DecodeOptions decode;
    CLI::App* decodeCommand = app.add_subcommand("decode", "Print every value of a data file");
    decodeCommand->add_option("FILE", decode.file, "Data file (or memory image)")->required();
    decodeCommand->add_flag("--image", decode.image,
                            "FILE is a raw memory image, taken as a format-14 download");
    decodeCommand->add_flag("--json", decode.json, "Print one JSON object");
    decodeCommand->add_flag("--samples", decode.samples, "Also print every measured transient");

    ExportOptions exportOptions;
    CLI::App* exportCommand =
        app.add_subcommand("export", "Write the text export as the export dialog would");
    // The footer states which columns are written when none of the column flags is given.
    exportCommand->footer(
        "Without --source-data, --computed-values or --description: the Source Data columns, "
        "as a fresh installation ticks them. Oldest records without --ft or --qy: both.");
    exportCommand->add_option("FILE", exportOptions.file, "Data file")->required();
    exportCommand->add_option("-o", exportOptions.output, "Export file to write")->required();
    exportCommand->add_flag("--source-data", exportOptions.sourceData, "Source Data columns");
    exportCommand->add_flag("--computed-values", exportOptions.computedValues,
                            "Computed Values columns");
    exportCommand->add_flag("--description", exportOptions.description, "Description column");
    exportCommand->add_flag("--gps", exportOptions.gps, "GPS column");
    exportCommand
        ->add_option("--selected", exportOptions.selected,
                     "Selected Only: the value in grid column N (1 is the first value)")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    exportCommand->add_flag("--ft", exportOptions.ft, "Oldest records: the Ft lines");
    exportCommand->add_flag("--qy", exportOptions.qy, "Oldest records: the QY lines");

    ConvertOptions convert;
    CLI::App* convertCommand = app.add_subcommand(
        "convert", "Open a data file as the program does (older versions converted) and save it");
    convertCommand->add_option("FILE", convert.file, "Data file")->required();
    convertCommand->add_option("-o", convert.output, "Data file to write")->required();

    ImageOptions image;
    CLI::App* imageCommand =
        app.add_subcommand("image", "Save the record a download of a memory image would give");
    imageCommand->add_option("IMAGE", image.image, "Raw memory image")->required();
    imageCommand->add_option("-o", image.output, "Data file to write")->required();
    // capture_default_str shows the struct's initial format in the help text.
    imageCommand->add_option("--format", image.format, "The instrument's image format")
        ->check(CLI::Range(verdimet::kOldestImageFormat, verdimet::kNewestImageFormat))
        ->capture_default_str();

    AttachGpsOptions attach;
    CLI::App* attachCommand =
        app.add_subcommand("attach-gps", "Give the values the positions of a GPS logger file");
    attachCommand->add_option("FILE", attach.file, "Data file")->required();
    attachCommand->add_option("GPSLOG", attach.gpsLog, "GPS file: GPX, NMEA or a GPS logger's")
        ->required();
    attachCommand->add_option("-o", attach.output, "Data file to write")->required();
    // The option is kept so that its count after parsing tells whether --offset was given.
    CLI::Option* offsetOption =
        attachCommand
            ->add_option("--offset", attach.offset,
                         "Seconds added to the instrument's times (its clock was that slow)")
            ->check(CLI::Range(-1e9, 1e9));
    // Kept for its count after parsing, as with --offset.
    CLI::Option* gapOption =
        attachCommand
            ->add_option("--gap", attach.gap,
                         "Longest time in seconds between two points a value is placed between")
            ->check(CLI::Range(0.0, 1e9))
            ->capture_default_str();

    TableOptions table;
    CLI::App* tableCommand = app.add_subcommand(
        "table",
        "Write every value with its readings and results as a table: CSV (UTF-8), an Excel "
        "workbook, or points for maps (GeoJSON, KML)");
    tableCommand->add_option("FILE", table.file, "Data file (or memory image)")->required();
    tableCommand->add_flag("--image", table.image,
                           "FILE is a raw memory image, taken as a format-14 download");
    tableCommand->add_option("-o", table.output, "File to write: one row (or point) per value")
        ->required();
    tableCommand
        ->add_option("--format", table.format,
                     "csv, xlsx, geojson or kml (default: by the extension of the -o file, "
                     "else csv)")
        ->check(CLI::IsMember({"csv", "xlsx", "geojson", "kml"}));
    // expected(0, 1) lets --transients appear without a file; its count tells whether it was given
    // at all.
    CLI::Option* transientsOption =
        tableCommand
            ->add_option("--transients", table.transients,
                         "CSV file to write the transients to: value, time in us, signal; "
                         "for xlsx, without a file: the workbook's sheet Transients")
            ->expected(0, 1);

    // stats and curves take the same input and groups.
    auto addExperimentInput = [](CLI::App* command, ExperimentOptions& input) {
        // stats and curves each get their own ExperimentOptions, bound by this lambda in the same
        // way.
        command->add_option("FILE", input.files, "Data files (or memory images)")->required();
        command->add_flag("--image", input.image,
                          "The files are raw memory images, taken as format-14 downloads");
        command
            ->add_option("--group-by", input.groupBy,
                         "Where groups come from: group (as given), description (the text "
                         "before the first blank, _ - , ; : / | #), regex:RE (its one capture "
                         "in the description), sheet:FILE (a CSV sample sheet)")
            ->required()
            ->check([](const std::string& value) { return verdimet::checkGroupBy(value); });
        command->add_option("--control", input.control, "The control group");
        command->add_option("--protocol", input.protocols,
                            "Only measurements of these protocols (comma-separated)");
        command
            ->add_option("--tolerance", input.tolerance,
                         "A sample sheet joined by time: the farthest a row may be, in seconds")
            ->check(CLI::Range(0.0, 1e9))
            ->capture_default_str();
    };
    StatsOptions stats;
    CLI::App* statsCommand = app.add_subcommand(
        "stats", "Per group and parameter: summary, Welch's t against the control, ANOVA");
    addExperimentInput(statsCommand, stats.input);
    statsCommand->add_option("--params", stats.params,
                             "Parameters, comma-separated (default: every one with a value)");
    statsCommand->add_flag("--json", stats.json, "Print one JSON object instead of CSV");
    CurvesOptions curves;
    CLI::App* curvesCommand = app.add_subcommand(
        "curves", "Write normalised transients, group means with SD and difference curves (CSV)");
    addExperimentInput(curvesCommand, curves.input);
    curvesCommand
        ->add_option("--norm", curves.norm,
                     "raw, ffm (F/Fm), v (V), wok (W_OK: the L-band), woj (W_OJ: the K-band)")
        ->required()
        ->check(CLI::IsMember({"raw", "ffm", "v", "wok", "woj"}));
    // Both --norm and -o are required.
    curvesCommand->add_option("-o", curves.output, "CSV file to write, in long form")->required();

    // ports takes no options.
    CLI::App* portsCommand =
        app.add_subcommand("ports", "List the serial ports in the order a search tries them");
    // identify and erase take only the port tried first.
    InstrumentOptions identify;
    CLI::App* identifyCommand = app.add_subcommand(
        "identify", "Find the instrument and print its port, identity, version and memory");
    identifyCommand->add_option("--port", identify.port, "Port tried first");
    DownloadOptions download;
    CLI::App* downloadCommand = app.add_subcommand(
        "download", "Download the instrument's memory and save it as a data file");
    downloadCommand->add_option("--port", download.port, "Port tried first");
    downloadCommand->add_option("-o", download.output, "Data file to write")->required();
    downloadCommand->add_flag("--erase", download.erase,
                              "Erase the instrument's memory once the file is saved");
    downloadCommand->add_flag(
        "--new-only", download.newOnly,
        "Save only the measurements made since an earlier download (from the download archive)");
    downloadCommand->add_option("--logbook", download.logbook,
                                "Logbook the measurements are added to (default: "
                                "$XDG_DATA_HOME/verdimet/logbook.sqlite)");
    downloadCommand->add_flag("--no-logbook", download.noLogbook,
                              "Do not add the measurements to the logbook");
    InstrumentOptions erase;
    CLI::App* eraseCommand = app.add_subcommand("erase", "Erase the instrument's memory");
    eraseCommand->add_option("--port", erase.port, "Port tried first");
    FirmwareOptions firmware;
    CLI::App* firmwareCommand =
        app.add_subcommand("firmware", "Write a firmware file into the instrument");
    firmwareCommand->add_option("FILE", firmware.file, "Firmware file (VM??????.bxn)")->required();
    firmwareCommand->add_option("--port", firmware.port, "Port tried first");
    firmwareCommand->add_flag("--discard-data", firmware.discardData,
                              "Program even though the memory holds measurements");

    OnlineOptions online;
    CLI::App* onlineCommand = app.add_subcommand(
        "online", "Drive the instrument on line: its controls, clock and protocols");
    onlineCommand->add_option("--port", online.port, "Port tried first");
    onlineCommand->require_subcommand(1);
    // As in logbook, an action's callback records the chosen action.
    onlineCommand->fallthrough();  // --port also after the action
    using Action = OnlineOptions::Action;
    auto onlineAction = [&](const char* name, const char* description, Action action) {
        CLI::App* sub = onlineCommand->add_subcommand(name, description);
        sub->callback([&online, action] { online.action = action; });
        return sub;
    };
    // controls and protocols both bind --json to the same online.json.
    onlineAction("controls", "List the instrument's controls and their settings", Action::controls)
        ->add_flag("--json", online.json, "Print one JSON object");
    onlineAction("protocols", "List the instrument's measuring protocols", Action::protocols)
        ->add_flag("--json", online.json, "Print one JSON object");
    CLI::App* setAction = onlineAction(
        "set", "Set a control: a switch or choice to the number of a label, a value to a number",
        Action::set);
    setAction->add_option("CODE", online.code, "The control's code as controls prints it")
        ->required();
    setAction->add_option("VALUE", online.value, "The new setting")->required();
    // TIME is optional; its initial value is shown as the default in the help text.
    onlineAction("clock", "Set the instrument's clock", Action::clock)
        ->add_option("TIME", online.time, "now (the computer's time) or yymmddhhnnss")
        ->capture_default_str();
    onlineAction("start", "Start a measuring protocol", Action::start)
        ->add_option("ID", online.protocol, "The protocol's id or name as protocols prints it")
        ->required();

    LogbookOptions logbook;
    // addLogbookCommand registers options into logbook by reference, so it must live until
    // runLogbook.
    CLI::App* logbookCommand = addLogbookCommand(app, logbook);

    try {
        // parse raises a CLI::ParseError for bad input and also for --help.
        app.parse(argc, argv);
        // The table format is settled after parsing because it may come from the name of the -o
        // file.
        if (*tableCommand) {
            const auto format = table.format.empty() ? verdimet::tableFormatForPath(table.output)
                                                     : *verdimet::tableFormatNamed(table.format);
            // The resolved name is written back, so runTable sees a name even when --format was
            // not given.
            table.format = verdimet::tableFormatName(format);
            // --transients given without a file asks for the workbook's sheet instead.
            table.transientsSheet = transientsOption->count() > 0 && table.transients.empty();
            // This error takes the same path as a parse error and exits with status 2.
            if (table.transientsSheet && format != verdimet::TTableFormat::xlsx)
                throw CLI::ValidationError(
                    "--transients", "needs a file to write the transients to, except for xlsx");
        }
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the error and returns its status; 0, as after --help, stays
        // 0 and any other becomes 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    // Exactly one command was required, so exactly one of these assignments runs.
    std::function<int()> command;
    if (*decodeCommand) command = [&] { return runDecode(decode); };
    if (*exportCommand) command = [&] { return runExport(exportOptions); };
    if (*convertCommand) command = [&] { return runConvert(convert); };
    if (*imageCommand) command = [&] { return runImage(image); };
    if (*attachCommand) {
        // The logger is interpolated when --offset or --gap is named, even at its default value.
        attach.interpolateLogger = offsetOption->count() > 0 || gapOption->count() > 0;
        command = [&] { return runAttachGps(attach); };
    }
    if (*tableCommand) command = [&] { return runTable(table); };
    if (*statsCommand) command = [&] { return runStats(stats); };
    if (*curvesCommand) command = [&] { return runCurves(curves); };
    if (*portsCommand) command = [&] { return runPorts(); };
    if (*identifyCommand) command = [&] { return runIdentify(identify); };
    if (*downloadCommand) command = [&] { return runDownload(download); };
    if (*eraseCommand) command = [&] { return runErase(erase); };
    if (*firmwareCommand) command = [&] { return runFirmware(firmware); };
    if (*onlineCommand) command = [&] { return runOnline(online); };
    if (*logbookCommand) command = [&] { return runLogbook(logbook); };
    // checkOutputWritten runs inside the function handed to runCommand, right after the command
    // returns, so a failed write raises within the same run as the command's own errors.
    return verdimet::runCommand({"verdimet-cli", logFile, configDir, nullptr}, [&] {
        const int status = command();
        checkOutputWritten();
        return status;
    });
}
