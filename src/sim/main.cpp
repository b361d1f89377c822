// verdimet-sim: a simulated Verdimet on a pseudo-terminal, for trying the program and for
// testing it without an instrument.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "sim/instrument.h"
#include "sim/protocol_library.h"
#include "sim/pty_line.h"

namespace {

// The instrument's memory is a few megabytes at most; larger files are not images of it.
constexpr long long kMaxImage = 16 * 1024 * 1024;
constexpr int kMaxGenerate = 100000;

// Reads the whole file into memory. The size comes from seeking to the end; tellg gives -1 on
// failure, and the size < 0 test catches that. It is checked against kMaxImage before anything is
// allocated. Each failure throws std::runtime_error, which main's outer catch prints, exiting with
// 1.
verdimet::sim::TBytes readImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the image " + path);
    in.seekg(0, std::ios::end);
    const long long size = in.tellg();
    if (size < 0 || size > kMaxImage)
        throw std::runtime_error(path + " is larger than the instrument's memory can be");
    in.seekg(0);
    verdimet::sim::TBytes bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (!in) throw std::runtime_error("cannot read the image " + path);
    return bytes;
}

}  // namespace

// Options are parsed first, then the protocols are loaded and the memory image is built, generated
// or read from a file. The program then either writes the image and exits, or serves it on a
// pseudo-terminal until stopped. Exit codes: 0 on success or --help, 2 for bad options, 1 for any
// failure after parsing.
int main(int argc, char** argv) {
    CLI::App app{"Verdimet simulator: a simulated instrument on a pseudo-terminal"};
    std::string imageFile, writeImage, configDir, firmwareOut, link, transcriptFile;
    int generate = 30;
    uint64_t seed = 1;
    std::vector<std::string> faults;
    verdimet::sim::TInstrumentConfig config;
    verdimet::sim::TLineOptions line;

    auto* image = app.add_option("--image", imageFile, "Raw memory image to serve");
    // excludes(image) rejects --generate together with --image. Without either option, 30
    // measurements are generated.
    app.add_option("--generate", generate, "Generate N measurements")
        ->check(CLI::Range(0, kMaxGenerate))
        ->excludes(image)
        ->capture_default_str();
    app.add_option("--seed", seed, "Seed of the generated measurements")->capture_default_str();
    app.add_option("--write-image", writeImage, "Write the memory image to FILE and exit");
    app.add_option("--config", configDir, "Folder holding protocols/ (the protocol programs)");
    app.add_option("--ident", config.ident, "Identity reply")->capture_default_str();
    app.add_option("--version", config.version, "Version reply")->capture_default_str();
    // Only the listed rates pass. TPtyLine compares this value with the rate the host set and
    // ignores bytes sent at any other rate.
    app.add_option("--baud", line.baud, "The instrument's line rate (answers only at it)")
        ->check(CLI::IsMember({1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}));
    app.add_flag("--pace", line.pace, "Send no faster than the line rate, 8N1");
    app.add_flag("--boot", config.bootLoader, "Start in the boot loader");
    app.add_flag("--busy", config.busy, "Report busy");
    app.add_option("--fault", faults,
                   "checksum:N, stall:N, short:N, ew:N, mute:N (pages from the Nth on are not "
                   "answered), table:N (the N-table breaks off after its Nth text), di:N and gp:N "
                   "(the lists of controls and protocols break off after their Nth item) or "
                   "silent (may be repeated)");
    app.add_option("--firmware-out", config.firmwareOut, "Where programmed pages are written");
    app.add_option("--link", line.link, "Path of the port link (default: a new temporary one)");
    app.add_option("--transcript", transcriptFile,
                   "Write every command received to FILE, one a line");
    try {
        app.parse(argc, argv);
        // Faults are checked after parsing and reported as a CLI::ValidationError, so an unknown
        // fault takes the same exit path as a malformed option.
        for (const auto& fault : faults)
            if (!config.faults.add(fault))
                throw CLI::ValidationError("--fault", "unknown fault " + fault);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the message and returns 0 for --help, so any other parse error is mapped
        // to 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    try {
        verdimet::sim::TProtocolLibrary library;
        // findConfigFolder raises unless the folder's protocols/ holds a .pbin file.
        library.load(verdimet::sim::findConfigFolder(configDir) + "/protocols");
        config.protocols = library.protocols();
        // The one seed drives both the generated image and the measurements of protocols the host
        // starts on the line.
        config.seed = seed;
        config.memory = imageFile.empty()
                            ? verdimet::sim::generateImage(config.protocols, generate, seed)
                            : readImage(imageFile);
        if (!writeImage.empty()) {
            std::ofstream out(writeImage, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(config.memory.data()),
                      std::streamsize(config.memory.size()));
            // A file that failed to open leaves the stream failed, so this single check covers
            // both opening and writing.
            if (!out.flush()) throw std::runtime_error("cannot write " + writeImage);
            return 0;
        }
        // The stream is declared outside the if and before the instrument. The onCommand lambda
        // holds it by reference, so it must outlive the instrument and the serve loop.
        std::ofstream transcript;
        if (!transcriptFile.empty()) {
            transcript.open(transcriptFile, std::ios::trunc);
            if (!transcript) throw std::runtime_error("cannot write " + transcriptFile);
            config.onCommand = [&transcript](const std::string& command) {
                // std::endl flushes each line, so the transcript is current while the simulator is
                // still running.
                transcript << command << std::endl;
            };
        }
        verdimet::sim::TInstrument instrument(std::move(config));
        // "grow N" on standard input: N more measurements, answered with the memory in use.
        line.onInputLine = [&instrument](const std::string& command) {
            int count = 0;
            char end = 0;
            // The trailing %c makes sscanf return 2 when anything follows the number. "grow 5" is
            // accepted; "grow 5x" or "grow 5 " is rejected. The count must lie between 1 and
            // kMaxGenerate.
            if (std::sscanf(command.c_str(), "grow %d%c", &count, &end) == 1 && count > 0 &&
                count <= kMaxGenerate) {
                std::printf("memory: %zu bytes\n", instrument.grow(count));
            } else {
                std::printf("unknown command: %s\n", command.c_str());
            }
            std::fflush(stdout);
        };
        // port keeps a reference to instrument, which is declared first and so outlives it.
        verdimet::sim::TPtyLine port(instrument, line);
        // open returns the link path the host must open, printed before serving starts.
        std::printf("port: %s\n", port.open().c_str());
        std::fflush(stdout);
        // Descriptor 0 is standard input. It carries "grow" lines, and its end of file stops
        // serve.
        port.serve(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "verdimet-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
