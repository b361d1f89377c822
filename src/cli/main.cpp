// verdimet-cli: headless use of the Verdimet core.
#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>

#include "cli/commands.h"
#include "foundation/factory.h"
#include "foundation/log.h"

int main(int argc, char** argv) {
    CLI::App app{"Verdimet command line: decode, export and convert instrument data"};
    app.require_subcommand(1);
    std::string logFile = "logfile.log";
    std::string configDir;
    app.add_option("--log", logFile, "Diagnostic log file")->capture_default_str();
    app.add_option("--config", configDir, "Folder holding config/ and protocols/");

    verdimet::cli::DecodeOptions decode;
    CLI::App* decodeCommand = app.add_subcommand("decode", "Print every value of a data file");
    decodeCommand->add_option("FILE", decode.file, "Data file (or memory image)")->required();
    decodeCommand->add_flag("--image", decode.image, "FILE is a raw memory image");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    std::setlocale(LC_NUMERIC, "C");  // numbers always use the full stop
    ko::logOpen(logFile.c_str());
    ko::initFactory();
    int status = 1;
    try {
        if (*decodeCommand) status = verdimet::cli::runDecode(decode);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "verdimet-cli: %s\n", e.what());
        status = 1;
    }
    ko::doneFactory();
    ko::logClose();
    return status;
}
