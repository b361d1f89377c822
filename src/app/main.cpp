// verdimet: the desktop program.
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/report_run.h"

namespace {

// Paths and option values go to the report and program code in the local 8-bit encoding.
std::string localText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// A report is written without a window: with no platform named, the offscreen one is taken, so
// that it needs no display.
void noDisplayForReports(int argc, char** argv) {
    // Runs before the application object exists, because Qt picks the platform plugin while it is
    // constructed. Both "--report SOURCE" and "--report=SOURCE" count, and a QT_QPA_PLATFORM that
    // is already set is left as it is.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--report") == 0 || std::strncmp(argv[i], "--report=", 9) == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
}

}  // namespace

int main(int argc, char** argv) {
    noDisplayForReports(argc, argv);
    VerdimetApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("The Verdimet desktop companion");
    options.addHelpOption();
    const QCommandLineOption demo(
        "demo",
        "Start a simulated instrument (verdimet-sim) and connect to it, to try the "
        "program without an instrument.");
    options.addOption(demo);
    const QCommandLineOption log("log",
                                 "Write the diagnostic log to FILE instead of logfile.log in "
                                 "$XDG_STATE_HOME/verdimet (~/.local/state/verdimet).",
                                 "FILE");
    options.addOption(log);
    const QCommandLineOption report(
        "report",
        "Write the PDF report of SOURCE (a data file or memory image; repeat for more) to the "
        "file of -o, without a window, and end.",
        "SOURCE");
    // The report's options are added together below; process then handles --help and unknown
    // options on its own.
    const QCommandLineOption output("o", "The PDF file --report writes.", "FILE");
    const QCommandLineOption groupBy(
        "group-by",
        "How --report groups the measurements: group, description (the default), regex:RE or "
        "sheet:FILE, as verdimet-cli stats.",
        "RULE", "description");
    const QCommandLineOption control("control", "The control group of --report.", "NAME");
    const QCommandLineOption params("params", "The parameters --report shows (comma-separated).",
                                    "LIST");
    const QCommandLineOption protocol(
        "protocol", "Only measurements of these protocols in --report (comma-separated).", "LIST");
    const QCommandLineOption image("image", "The --report sources are raw memory images.");
    const QCommandLineOption norm(
        "norm", "How --report normalises the transients: raw, ffm, v (the default), wok, woj.", "N",
        "v");
    options.addOptions({report, output, groupBy, control, params, protocol, image, norm});
    options.process(application);

    // With --report the program writes the report and returns its exit code; no main window or
    // event loop is started.
    if (options.isSet(report)) {
        // Without -o there is nowhere to write: exit code 1, before any source is read.
        if (!options.isSet(output)) {
            std::fprintf(stderr, "verdimet: --report needs the PDF to write: -o FILE\n");
            return 1;
        }
        ReportCommand command;
        // Each --report names one source, kept in the order given on the command line.
        for (const QString& source : options.values(report))
            command.input.files.push_back(localText(source));
        // group-by and norm have defaults, so these values are never empty when the options are
        // absent.
        command.input.groupBy = localText(options.value(groupBy));
        command.input.control = localText(options.value(control));
        command.input.protocols = localText(options.value(protocol));
        command.input.image = options.isSet(image);
        command.output = localText(options.value(output));
        command.params = localText(options.value(params));
        command.norm = localText(options.value(norm));
        command.logFile = localText(options.value(log));
        return runReport(command);
    }
    // Otherwise the windowed program: Program gets --demo and the log path, which is empty when
    // --log is absent.
    Program program(options.isSet(demo), localText(options.value(log)));
    program.mainWindow().show();
    return application.exec();
}
