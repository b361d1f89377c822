// verdimet: the desktop program.
#include <QCommandLineParser>

#include "app/application.h"
#include "app/main_window.h"
#include "app/program.h"

int main(int argc, char** argv) {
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
    options.process(application);
    Program program(options.isSet(demo), options.value(log).toLocal8Bit().toStdString());
    program.mainWindow().show();
    return application.exec();
}
