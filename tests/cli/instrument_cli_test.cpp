// verdimet-cli's instrument commands end to end: the built program against the simulated
// instrument on a pseudo-terminal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "cli/instrument_cli_fixture.h"
#include "data/records.h"
#include "foundation/fstream.h"
#include "sim/sim_process.h"

using testing_support::Bytes;
using testing_support::CliRun;
using testing_support::InstrumentCliTest;
using testing_support::kCliLog;
using testing_support::readBytes;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::SimProcess;
using testing_support::TempDir;
using testing_support::writeFile;

namespace verdimet {
namespace {

// Reads a data file as the record class it names.
std::unique_ptr<TVerdimetRecord14> readRecord14(const std::string& path) {
    // The file opens with the class name of the record it holds. Only a "TVerdimetRecord14" is
    // loaded; any other name gives null, so a download saved in another version fails the test's
    // ASSERT_TRUE instead of being read with the wrong layout.
    ko::TFStream in(path, "r");
    if (in.readString() != "TVerdimetRecord14") return nullptr;
    auto record = std::make_unique<TVerdimetRecord14>();
    record->load(in);
    return record;
}

}  // namespace

// The first simulator serves the default four generated measurements. "memory used" must then
// equal the size of image.bin, and "memory size" is the normal instrument's 524288 bytes.
TEST_F(InstrumentCliTest, IdentifyPrintsWhatTheInstrumentSaysOfItself) {
    startSim({});
    CliRun run = cli("identify");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "port: " + sim->port() +
                           "\nidentity: Verdimet-10452\nversion: 1.4.1.4\nmode: normal\n"
                           "memory used: " +
                           std::to_string(image().size()) + " bytes\nmemory size: 524288 bytes\n");
    // Standard error carries the search progress, which names the port tried and the 9600 baud
    // used.
    EXPECT_NE(run.err.find("searching on " + sim->port() + " at 9600 baud\n"), std::string::npos);

    // With -1 measurements no image is generated and no --image option is passed. The boot-loader
    // simulator then reports 0 bytes used of its 1024.
    startSim({"--boot"}, -1);
    run = cli("identify");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("identity: Verdimet-Boot\n"), std::string::npos);
    EXPECT_NE(run.out.find("mode: boot loader\nmemory used: 0 bytes\nmemory size: 1024 bytes\n"),
              std::string::npos);

    // The port list starts with the port a search tries first.
    run = runCli({"ports"});
    EXPECT_EQ(run.status, 0);
    // Only the first line of the list is checked, since the rest depends on the host's devices.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "/dev/ttyUSB0");
}

TEST_F(InstrumentCliTest, DownloadSavesTheCurrentRecordVersionAndErasesOnlyWhenAsked) {
    // Image format 12 with firmware 1.3: the record keeps the instrument's N-table and is saved
    // converted to the current version.
    startSim({"--version", "1.3.1.2"});
    // This first download has no --erase, so the instrument must keep everything for the later
    // checks.
    CliRun run = cli("download", {"-o", "out.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The bar ends at the whole memory, with nothing left to wait for.
    const std::string size = std::to_string(image().size());
    // The last progress line must report 100% with equal byte counts and "0 s left". For a
    // 3000-byte image that is "100%, 3000 of 3000 bytes, 0 s left".
    EXPECT_NE(run.err.find("100%, " + size + " of " + size + " bytes, 0 s left\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("saved " + std::to_string(image().size()) + " bytes (4 measurements)"),
              std::string::npos);
    // The record is read back as version 14 although the instrument runs firmware 1.3. Its bytes
    // must equal the served image unchanged, with one description per measurement (four).
    auto record = readRecord14("out.dat");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytes(), image());
    EXPECT_EQ(record->descriptionCount(), 4);
    // The three entries are the N-table the simulated 1.3 instrument supplied; the conversion
    // keeps them.
    EXPECT_EQ(record->nTable.entries().size(), 3u);
    // The transcript records every command. No "ME" line and an unchanged "memory used" both show
    // that nothing was erased.
    EXPECT_FALSE(sent("ME"));
    EXPECT_EQ(memoryUsed(), std::to_string(image().size()) + " bytes");

    run = cli("download", {"-o", "erased.dat", "--erase"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("The instrument's memory was erased.\n"), std::string::npos);
    // The file written with --erase is byte-for-byte the one written without it: erasing changes
    // nothing in what is saved.
    EXPECT_EQ(readFile("erased.dat"), readFile("out.dat"));
    EXPECT_EQ(memoryUsed(), "0 bytes");

    // Nothing left to download: no file.
    run = cli("download", {"-o", "empty.dat"});
    EXPECT_EQ(run.status, 1);
    // Only the last "verdimet-cli: " line is compared, because progress lines may come before it.
    // An empty memory is a failure (status 1), and no output file is created.
    EXPECT_EQ(run.err.substr(run.err.rfind("verdimet-cli: ")),
              "verdimet-cli: download -> the instrument's memory is empty: nothing to download\n");
    EXPECT_FALSE(std::filesystem::exists("empty.dat"));
}

// The files of the download archive.
std::vector<std::string> archived(const TempDir& dir) {
    std::vector<std::string> files;
    // The error_code overload means a missing archive folder yields an empty list instead of
    // throwing, so a test can assert a count of zero or one.
    std::error_code none;
    for (const auto& entry :
         std::filesystem::directory_iterator(dir.file("xdg-data/verdimet/downloads"), none))
        files.push_back(entry.path().string());
    // Archive names are sorted so that the order of the returned paths does not depend on the
    // directory iterator.
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(InstrumentCliTest, EveryImageIsArchivedAndNewOnlyTakesWhatWasMeasuredSince) {
    startSim({});
    CliRun run = cli("download", {"-o", "first.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(archived(dir).size(), 1u);
    const std::string first = archived(dir)[0];
    // The archive holds the raw image exactly as the instrument served it.
    EXPECT_EQ(readBytes(first), image());
    EXPECT_NE(run.out.find("the image as read is kept in " + first + "\n"), std::string::npos)
        << run.out;

    // Three more measurements in the field, then only they are taken.
    const std::string grown = sim->command("grow 3");
    ASSERT_EQ(grown.rfind("memory: ", 0), 0u) << grown;
    run = cli("download", {"-o", "new.dat", "--new-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files = archived(dir);
    ASSERT_EQ(files.size(), 2u);
    // The earlier archive entry is dropped from the list, leaving only the image this download
    // kept.
    files.erase(std::find(files.begin(), files.end(), first));
    const Bytes whole = readBytes(files[0]);
    // The new archive holds the whole memory, not just the new part. The first image must be a
    // proper prefix of it.
    ASSERT_GT(whole.size(), image().size());
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + Bytes::difference_type(image().size())),
              image());
    // The earlier download is named by file name only, not by its full path.
    EXPECT_NE(run.out.find("4 measurements were downloaded before (" +
                           std::filesystem::path(first).filename().string() +
                           "); only the new ones are taken.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(3 measurements) to new.dat"), std::string::npos) << run.out;
    auto record = readRecord14("new.dat");
    ASSERT_TRUE(record);
    // new.dat holds only the bytes after the first image, and three descriptions for the three
    // grown measurements.
    EXPECT_EQ(record->bytes(),
              Bytes(whole.begin() + Bytes::difference_type(image().size()), whole.end()));
    EXPECT_EQ(record->descriptionCount(), 3);

    // Nothing new: nothing saved, and the instrument still holds everything.
    run = cli("download", {"-o", "none.dat", "--new-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The total of 7 is the first download's 4 plus the 3 grown. With nothing new, the command
    // still succeeds (status 0) but writes no file.
    EXPECT_NE(run.out.find("Nothing new: all 7 measurements were downloaded before"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists("none.dat"));

    // Erased and measured anew: no earlier image is its start, nothing is dropped.
    ASSERT_EQ(cli("erase").status, 0);
    // After the erase, two fresh measurements are added. No archived image is a prefix of this
    // memory, so --new-only takes both.
    ASSERT_EQ(sim->command("grow 2").rfind("memory: ", 0), 0u);
    run = cli("download", {"-o", "refilled.dat", "--new-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("No earlier download is the start of this one"), std::string::npos);
    EXPECT_NE(run.out.find("(2 measurements) to refilled.dat"), std::string::npos) << run.out;
    EXPECT_EQ(archived(dir).size(), 4u);
}

// What a download keeps goes into the default logbook, each measurement once, from the archived
// image and under the instrument's identity; --no-logbook and --logbook say otherwise.
TEST_F(InstrumentCliTest, DownloadsGoIntoTheLogbook) {
    startSim({});
    CliRun run = cli("download", {"-o", "first.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The default logbook lives in the same data folder as the download archive.
    const std::string book = dir.file("xdg-data/verdimet/logbook.sqlite");
    const size_t line = run.out.find("logbook: ");
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string added = run.out.substr(line, run.out.find('\n', line) - line);
    // On the first download nothing can be in the logbook yet, so the "already there" count is 0.
    EXPECT_EQ(added.substr(added.find(", ")), ", 0 already there (" + book + ")");

    const CliRun listed = runCli({"logbook", "list", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto rows = nlohmann::json::parse(listed.out);
    ASSERT_FALSE(rows.empty());
    // The number of new measurements reported must equal the number of rows the logbook lists.
    EXPECT_EQ(added, "logbook: " + std::to_string(rows.size()) +
                         " new measurements, 0 already there (" + book + ")");
    const std::string identity = cli("identify").out;
    // Each row is stored under the identity the instrument reports in identify.
    EXPECT_NE(identity.find("identity: " + rows[0]["instrument"].get<std::string>() + "\n"),
              std::string::npos);

    run = cli("download", {"-o", "again.dat"});
    // Downloading the same memory again adds nothing: every row is counted as already there, so
    // each measurement is stored once.
    EXPECT_NE(run.out.find("logbook: 0 new measurements, " + std::to_string(rows.size()) +
                           " already there"),
              std::string::npos)
        << run.out;
    run = cli("download", {"-o", "none.dat", "--no-logbook"});
    EXPECT_EQ(run.out.find("logbook:"), std::string::npos) << run.out;
    // An explicit --logbook path is a new file, so again nothing is already there.
    run = cli("download", {"-o", "other.dat", "--logbook", "other.sqlite"});
    EXPECT_NE(run.out.find("new measurements, 0 already there (other.sqlite)"), std::string::npos)
        << run.out;
}

TEST_F(InstrumentCliTest, WithoutTheArchiveNothingIsErased) {
    startSim({});
    // XDG_DATA_HOME is pointed at a regular file, so the archive folder cannot be created beneath
    // it.
    writeFile("blocker", "a file where the archive's folder would be");
    const CliRun run =
        runCli({"download", "--port", sim->port(), "-o", "out.dat", "--erase"},
               testing_support::kCliStdout, {"XDG_DATA_HOME=" + dir.file("blocker")});
    EXPECT_EQ(run.status, 1);
    // The erase asked for is withheld: the command fails, in one line that says why.
    EXPECT_NE(run.err.find("verdimet-cli: The downloaded memory could not be kept in the download "
                           "archive: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(". The instrument's memory was not erased, as the download is in no "
                           "archive; use verdimet-cli erase once the measurements are safe.\n"),
              std::string::npos)
        << run.err;
    // The output file is still written, even though the archive failed and the erase was withheld.
    EXPECT_EQ(readRecord14("out.dat")->bytes(), image());  // saved all the same
    EXPECT_FALSE(sent("ME"));
}

TEST_F(InstrumentCliTest, NothingIsErasedThatWasNotSaved) {
    struct Case {
        const char* what;
        const char* fault;
        const char* output;
        const char* message;
    };
    // The two cases fail at different stages: the first at writing the output file into a missing
    // folder, the second at reading the memory under a checksum fault.
    for (const Case& c :
         {Case{"the file cannot be written", "", "missing/out.dat",
               "cannot save 'missing/out.dat'"},
          Case{"the memory cannot be read", "checksum:1", "out.dat", "could not be read"}}) {
        SCOPED_TRACE(c.what);
        // An empty fault string adds no --fault option, so the simulator starts without faults.
        startSim(*c.fault ? std::vector<std::string>{"--fault", c.fault}
                          : std::vector<std::string>{});
        const CliRun run = cli("download", {"-o", c.output, "--erase"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(c.output));
        EXPECT_FALSE(sent("ME"));
        // In both cases the instrument still holds its whole image.
        EXPECT_EQ(memoryUsed(), std::to_string(image().size()) + " bytes");
    }
}

// The instrument measures while a download runs: "--erase" withholds the erase, says why and
// fails; the file holds what was downloaded, the instrument everything.
TEST_F(InstrumentCliTest, AMeasurementTakenDuringTheDownloadIsNotErased) {
    // Twelve measurements at 9600 baud with --pace keep the download running while the test adds a
    // measurement.
    startSim({"--baud", "9600", "--pace"}, 12);
    CliRun run;
    const std::vector<std::string> args = {"download", "--port",  sim->port(),
                                           "-o",       "out.dat", "--erase"};
    std::thread downloading([&] { run = runCli(args); });
    // This waits at most 3000 × 10 ms, 30 s, for the first memory read, "MR0:256", to appear in
    // the transcript. The measurement is then added in the middle of the download.
    for (int i = 0; i < 3000 && !sent("MR0:256"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string grown = sim->command("grow 1");
    downloading.join();
    // The byte count in the message is read from the reply: it starts at index 8, just after
    // "memory: ", and runs up to the next space.
    ASSERT_EQ(grown.rfind("memory: ", 0), 0u) << grown;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("verdimet-cli: The measurements were downloaded, but the "
                           "instrument's memory changed since the download began, so it was not "
                           "erased (it holds " +
                           grown.substr(8, grown.find(' ', 8) - 8) + " bytes now, " +
                           std::to_string(image().size()) +
                           " were downloaded); download again "
                           "to take the new measurements.\n"),
              std::string::npos)
        << run.err;
    // The file holds the memory as it was when the download began, without the added measurement.
    EXPECT_EQ(readRecord14("out.dat")->bytes(), image());
    EXPECT_FALSE(sent("ME"));
}

// The instrument goes away in the middle of a download: what came whole is saved, the bytes
// read are kept in the archive under a name that says they are partial, and the command fails
// saying so.
TEST_F(InstrumentCliTest, ADownloadThatBreaksOffSavesWhatCameWhole) {
    startSim({"--baud", "9600", "--pace"}, 30);
    const Bytes whole = image();
    CliRun run;
    const std::vector<std::string> args = {"download", "--port",  sim->port(),
                                           "-o",       "out.dat", "--erase"};
    std::thread downloading([&] { run = runCli(args); });  // sim goes away meanwhile
    // This is the read command at a 256-byte boundary near half the image. For a 3000-byte image,
    // 3000/256 = 11, 11/2 = 5, and 5*256 = 1280, giving "MR1280:".
    const std::string halfWay = "MR" + std::to_string(whole.size() / 256 / 2 * 256) + ":";
    // The wait is bounded at 6000 × 10 ms, 60 s, so a stalled download cannot hang the test.
    for (int i = 0;
         i < 6000 && readFile(dir.file("transcript.txt")).find(halfWay) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sim.reset();  // switched off half-way
    downloading.join();
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> files = archived(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("_partial.img"), std::string::npos);
    const Bytes read = readBytes(files[0]);
    ASSERT_GT(read.size(), 0u);
    ASSERT_LT(read.size(), whole.size());
    // The partial archive is non-empty, shorter than the image and a prefix of it.
    EXPECT_TRUE(std::equal(read.begin(), read.end(), whole.begin()));
    auto saved = readRecord14("out.dat");
    ASSERT_TRUE(saved);
    // Only whole measurements are saved: the bytes read are cut to the length
    // wholeMeasurementsLength gives for them.
    EXPECT_EQ(
        saved->bytes(),
        Bytes(read.begin(), read.begin() + Bytes::difference_type(wholeMeasurementsLength(read))));
    EXPECT_NE(run.out.find("(" + std::to_string(saved->descriptionCount()) +
                           " measurements that came whole) to out.dat\n"),
              std::string::npos)
        << run.out;
    const std::string partial = "The download broke off after " + std::to_string(read.size()) +
                                " of " + std::to_string(whole.size()) +
                                " bytes; nothing was erased. The bytes read are kept in " +
                                files[0] + ".\n";
    EXPECT_NE(run.err.find("verdimet-cli: Download failed: the serial port stopped working"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(partial), std::string::npos) << run.err;
}

TEST_F(InstrumentCliTest, EraseEmptiesTheMemory) {
    startSim({});
    CliRun run = cli("erase");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "The instrument's memory was erased (" + std::to_string(image().size()) +
                           " bytes).\n");
    EXPECT_EQ(memoryUsed(), "0 bytes");
    // Unlike a download, erasing an empty memory is not a failure: the status stays 0 and the
    // command only says there was nothing to erase.
    run = cli("erase");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "the instrument's memory is empty: nothing to erase\n");
}

TEST_F(InstrumentCliTest, FirmwareIsWrittenOnlyWhenNoMeasurementWouldBeLost) {
    startSim({"--firmware-out", dir.file("programmed.bin")});
    // This is a 3000-byte file of varying bytes, so the comparison below would catch a shifted or
    // truncated write.
    std::string firmware(3000, '\0');
    for (size_t i = 0; i < firmware.size(); ++i)
        firmware[i] = char(i * 7 + 1);
    writeFile("VM000104.bxn", firmware);

    CliRun run = cli("firmware", {"VM000104.bxn"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("add --discard-data"), std::string::npos) << run.err;
    // The refusal comes before any "RB" command reaches the instrument, because its memory still
    // holds measurements.
    EXPECT_FALSE(sent("RB"));

    run = cli("firmware", {"VM000104.bxn", "--discard-data"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Programming completed successfully.\nidentity: Verdimet-10452\nversion: 1.4.1.4\n");
    // Only the first 3000 bytes of what the simulator programmed are compared with the file.
    EXPECT_EQ(readFile("programmed.bin").substr(0, firmware.size()), firmware);

    // A file that is no image is refused before the instrument is touched.
    writeFile("empty.bxn", "");
    run = cli("firmware", {"empty.bxn"});
    EXPECT_EQ(run.status, 1);
    // The empty file is rejected before any port is opened.
    EXPECT_NE(run.err.find("'empty.bxn' is no firmware image"), std::string::npos) << run.err;
}

TEST_F(InstrumentCliTest, AFailedUpdateSaysSo) {
    startSim({"--boot", "--fault", "ew:1"}, -1);
    writeFile("VM000104.bxn", std::string(600, 'x'));
    const CliRun run = cli("firmware", {"VM000104.bxn"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("verdimet-cli: Programming failed."), std::string::npos) << run.err;
    // Standard error gives the short line, while the CLI log keeps the detail of the failed
    // upload.
    EXPECT_NE(readFile(kCliLog).find("Error in upload firmware\n"), std::string::npos);
}

}  // namespace verdimet
