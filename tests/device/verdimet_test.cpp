// The instrument's operations against the simulated instrument on a real pseudo-terminal:
// capabilities, memory queries, the download with its faults, erase and the N-table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "data/records.h"
#include "device/instrument_fixture.h"
#include "device/verdimet.h"

using namespace verdimet;
using namespace testing_support;

namespace {

using Commands = std::vector<std::string>;

class VerdimetTest : public InstrumentTest {
  protected:
    // A memory image of pseudo-random bytes written for the simulator; its content does not
    // matter to the transport.
    Bytes rawImage(int size) {
        Bytes image(size_t(size), 0);
        uint32_t x = 12345;
        for (auto& b : image)
            b = uint8_t((x = x * 1103515245 + 12345) >> 16);
        writeFile(dir.file("image.bin"), std::string(image.begin(), image.end()));
        return image;
    }
    // A realistic image from the simulator's generator.
    Bytes generatedImage(int measurements) {
        const std::string path = dir.file("image.bin");
        EXPECT_TRUE(SimProcess::runToEnd(
            {"--generate", std::to_string(measurements), "--seed", "7", "--write-image", path}));
        return readBytes(path);
    }
    std::unique_ptr<TVerdimet> make(const std::string& version = "1.4.1.4",
                                    const std::string& ident = "Verdimet-10452") {
        return std::make_unique<TVerdimet>(&port, ident, version);
    }
};

}  // namespace

TEST(VersionText, GivesFirmwareLevelAndImageFormat) {
    struct Case {
        const char* version;
        int level, format;
    };
    for (const Case& c : {Case{"1.4.1.4", 14, 14}, Case{"1.3.1.5", 13, 15}, Case{"1.1", 11, 0},
                          Case{"", 0, 0}, Case{"x.2.1.a", 2, 10}, Case{"2.0.1.2", 20, 12},
                          Case{"481181100.999999999.1.4", INT32_MAX, 14}}) {
        EXPECT_EQ(firmwareLevel(c.version), c.level) << c.version;
        EXPECT_EQ(imageFormat(c.version), c.format) << c.version;
    }
}

TEST_F(VerdimetTest, CapabilitiesFollowBootModeMemoryAndFirmwareLevel) {
    struct Case {
        const char* ident;
        const char* version;
        bool download, online, table;
        TOnlineWindowKind window;
    };
    connect({"--generate", "3"});
    for (const Case& c : {
             Case{"Verdimet-10452", "1.4.1.4", true, true, false, TOnlineWindowKind::controlWindow},
             Case{"Verdimet-10452", "1.3.1.5", true, true, true, TOnlineWindowKind::controlWindow},
             Case{"Verdimet-10452", "1.2.1.2", true, true, false, TOnlineWindowKind::controlWindow},
             Case{"Verdimet-10452", "1.1.1.1", true, true, false, TOnlineWindowKind::ojipDialog},
             Case{"Verdimet-10452", "1.0.1.0", true, false, false, TOnlineWindowKind::none},
             // The boot loader can only be programmed.
             Case{"Verdimet-Boot", "1.3.1.3", false, false, false,
                  TOnlineWindowKind::controlWindow},
         }) {
        SCOPED_TRACE(std::string(c.ident) + " " + c.version);
        auto device = make(c.version, c.ident);
        EXPECT_EQ(device->supports(cfDownload), c.download);
        EXPECT_EQ(device->supports(cfErase), c.download);
        EXPECT_TRUE(device->supports(cfFirmware));
        EXPECT_EQ(device->supports(cfOnline), c.online);
        EXPECT_EQ(device->supports(cfTable), c.table);
        EXPECT_EQ(device->onlineWindowKind(), c.window);
        // The N-table is asked for exactly when the instrument keeps one.
        const Commands sent = commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "CT"), c.table ? 1 : 0);
    }

    // The generic object of an unknown instrument can do nothing at all.
    TVmDevice generic(&port, "");
    for (int capability : {cfDownload, cfFirmware, cfErase, cfOnline, cfTable})
        EXPECT_FALSE(generic.supports(capability));
    EXPECT_EQ(generic.download(nullptr).failure, TFailure::noInstrument);
    EXPECT_EQ(generic.eraseMemory().failure, TFailure::noInstrument);
    EXPECT_EQ(generic.checkDownload().failure, TFailure::noInstrument);
    EXPECT_TRUE(commands().empty());
}

TEST_F(VerdimetTest, AsksForMemorySizeAndUseAtOnceWithFallbacksWhenSilent) {
    const Bytes image = generatedImage(4);
    connect({"--image", dir.file("image.bin")});
    auto device = make();
    EXPECT_EQ(device->memorySize(), 512 * 1024);
    EXPECT_EQ(device->memoryUsed(), int(image.size()));
    EXPECT_EQ(commands(), (Commands{"MS", "ML"}));
    EXPECT_NE(log().find("memSize:524288\nTSerial.ulock\n"), std::string::npos);

    // The boot loader answers neither: the size counts 1024 bytes, the use 0.
    port.close();
    connect({"--boot"});
    auto boot = make("1.4.1.4", "Verdimet-Boot");
    EXPECT_EQ(boot->memorySize(), 1024);
    EXPECT_EQ(boot->memoryUsed(), 0);
    EXPECT_NE(log().find("memLast:0\n"), std::string::npos);
}

TEST_F(VerdimetTest, DownloadReadsTheMemoryInBlocksAndReportsProgress) {
    const Bytes image = rawImage(600);
    connect({"--image", dir.file("image.bin")});
    auto device = make();
    commands();
    std::vector<int> progress;
    ko::TRef<TVmData> record =
        device->download([&](int percent) { progress.push_back(percent); }).record;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->className(), "TVerdimetRecord14");
    EXPECT_EQ(record->bytes(), image);
    EXPECT_TRUE(record->modified());
    EXPECT_EQ(progress, (std::vector<int>{42, 85, 100}));
    // The use is asked again first; every block is acknowledged.
    EXPECT_EQ(commands(), (Commands{"ML", "MR0:256", "OK", "MR256:512", "OK", "MR512:600", "OK"}));
    const std::string text = log();
    EXPECT_EQ(occurrences(text, "Read byte["), 600);
    EXPECT_EQ(occurrences(text, "suma is ok\n"), 3);
    EXPECT_NE(text.find("MR256:512\nReadBlock[0] size:256\nRead byte[0] = "), std::string::npos);
    EXPECT_TRUE(portUnlocked());
}

TEST_F(VerdimetTest, TheImageFormatChoosesTheRecordClass) {
    struct Case {
        const char* version;
        const char* record;  // "" for none, and then why
        const char* why = "";
    };
    const Bytes image = generatedImage(3);
    connect({"--image", dir.file("image.bin")});
    for (const Case& c :
         {Case{"1.4.1.0", "TVerdimetRecord10a"}, Case{"1.4.1.1", "TVerdimetRecord11"},
          Case{"1.3.1.2", "TVerdimetRecord12"}, Case{"1.4.1.3", "TVerdimetRecord13"},
          Case{"1.4.1.4", "TVerdimetRecord14"},
          Case{"1.3.1.5", "", "format 15 (version 1.3.1.5); this program reads 10 to 14"},
          Case{"1.4.0.9", "", "format 9 (version 1.4.0.9); this program reads 10 to 14"}}) {
        SCOPED_TRACE(c.version);
        auto device = make(c.version);
        commands();
        const TDownloadResult result = device->download(nullptr);
        const ko::TRef<TVmData> record = result.record;
        EXPECT_EQ(record ? record->className() : "", c.record);
        EXPECT_EQ(device->checkDownload().detail, c.why);
        if (!record) {
            EXPECT_EQ(result.failure, TFailure::unknownImageFormat);
            EXPECT_EQ(result.detail, c.why);
            EXPECT_TRUE(commands().empty());  // not a byte was asked for
            continue;
        }
        EXPECT_EQ(record->bytes(), image);
        // Format 12 keeps a copy of the N-table read when the instrument connected.
        if (auto* withTable = dynamic_cast<TVerdimetRecord12*>(record.get())) {
            const bool copied = std::string(c.version) == "1.3.1.2";
            EXPECT_EQ(withTable->nTable.entries().size(), copied ? 3u : 0u);
        }
    }
}

TEST_F(VerdimetTest, FaultyBlocksAreAcknowledgedAndAskedForAgain) {
    struct Case {
        const char* fault;
        int badBlock;     // index of the first block that fails
        const char* why;  // its line in the log
    };
    for (const Case& c : {Case{"checksum:2", 1, "error in suma\n"},
                          Case{"stall:3", 2,
                               "Timeout in read block\nError in read: required:256 "
                               "!= received:128\n"},
                          Case{"short:1", 0, "error in suma\n"}}) {
        SCOPED_TRACE(c.fault);
        const Bytes image = generatedImage(8);
        connect({"--image", dir.file("image.bin"), "--fault", c.fault});
        auto device = make();
        commands();
        ko::TRef<TVmData> record = device->download(nullptr).record;
        ASSERT_TRUE(record);
        EXPECT_EQ(record->bytes(), image);

        Commands sent = commands();
        ASSERT_GT(sent.size(), 1u);
        sent.erase(sent.begin());  // the use asked again
        const int blocks = int((image.size() + 255) / 256);
        ASSERT_GT(blocks, c.badBlock + 1);
        // Each attempt is one command and its "OK"; the failed block's command comes twice.
        const std::string again =
            "MR" + std::to_string(c.badBlock * 256) + ":" + std::to_string((c.badBlock + 1) * 256);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "OK"), int(sent.size()) / 2);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), again), 2);
        ASSERT_GE(sent.size(), size_t(2 * c.badBlock + 4));
        EXPECT_EQ(sent[size_t(2 * c.badBlock)], again);
        EXPECT_EQ(sent[size_t(2 * c.badBlock + 1)], "OK");
        EXPECT_EQ(sent[size_t(2 * c.badBlock + 2)], again);
        EXPECT_NE(log().find(c.why), std::string::npos);
        port.close();
    }
}

TEST_F(VerdimetTest, TenFailedAttemptsEndTheDownloadAndTheInstrumentStaysUsable) {
    const Bytes image = generatedImage(3);
    connect({"--image", dir.file("image.bin"), "--fault", "checksum:1"});
    auto device = make();
    commands();
    std::vector<int> progress;
    const TDownloadResult result =
        device->download([&](int percent) { progress.push_back(percent); });
    EXPECT_FALSE(result.record);
    EXPECT_EQ(result.failure, TFailure::blockFailed);
    EXPECT_EQ(result.text(),
              "a memory block could not be read: bytes 0 to 256, asked for 10 times");
    EXPECT_TRUE(progress.empty());
    Commands sent = commands();
    const Commands tenTries = [] {
        Commands c{"ML"};
        for (int i = 0; i < 10; ++i)
            c.insert(c.end(), {"MR0:256", "OK"});
        return c;
    }();
    EXPECT_EQ(sent, tenTries);
    EXPECT_NE(log().find("error in download\n"), std::string::npos);
    EXPECT_TRUE(portUnlocked());

    // Nothing was lost: the memory is still there, and the instrument still answers.
    EXPECT_EQ(device->queryMemoryUsed(), int(image.size()));
    EXPECT_TRUE(device->eraseMemory().ok());
    EXPECT_EQ(device->memoryUsed(), 0);
    EXPECT_EQ(device->queryMemoryUsed(), 0);
}

TEST_F(VerdimetTest, ADownloadCutShortSaysWhyAndTheInstrumentKeepsItsMemory) {
    struct Case {
        const char* what;
        TFailure failure;
    };
    for (const Case& c : {Case{"cancelled", TFailure::cancelled},
                          Case{"the instrument went away", TFailure::portLost}}) {
        SCOPED_TRACE(c.what);
        // At 9600 baud the image takes a minute: it is cut short long before its end.
        const Bytes image = rawImage(64 * 1024);
        connect({"--image", dir.file("image.bin"), "--baud", "9600", "--pace"});
        auto device = make();
        std::atomic<int> blocks{0};
        TDownloadResult result;
        std::thread downloading([&] { result = device->download([&](int) { ++blocks; }); });
        EXPECT_TRUE(pumpUntil([&] { return blocks > 0; }));
        if (c.failure == TFailure::cancelled)
            device->cancel();
        else
            sim.reset();
        downloading.join();
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_FALSE(result.record);
        EXPECT_LT(blocks, 256);
        // What came before the break is handed over, in whole blocks.
        EXPECT_EQ(result.expectedBytes, int(image.size()));
        EXPECT_EQ(result.partialImage.size(), size_t(blocks) * kBlockSize);
        EXPECT_TRUE(
            std::equal(result.partialImage.begin(), result.partialImage.end(), image.begin()));
        EXPECT_TRUE(portUnlocked());
        if (c.failure == TFailure::cancelled) {
            // The rest of the block in flight was taken: the next reply is the instrument's.
            EXPECT_EQ(device->queryMemoryUsed(), int(image.size()));
        } else {
            EXPECT_EQ(
                result.text().rfind(
                    "the serial port stopped working; check the cable: " + port.path() + ": ", 0),
                0u)
                << result.text();
        }
        port.close();
    }
}

TEST_F(VerdimetTest, AnEmptyMemoryIsNotAskedFor) {
    connect({"--generate", "0"});
    auto device = make();
    commands();
    EXPECT_EQ(device->checkDownload().failure, TFailure::memoryEmpty);
    EXPECT_EQ(device->download(nullptr).text(),
              "the instrument's memory is empty: nothing to download");
    EXPECT_TRUE(commands().empty());
}

TEST_F(VerdimetTest, EraseNeedsTheInstrumentsConfirmation) {
    connect({"--generate", "2"});
    auto device = make();
    commands();
    EXPECT_TRUE(device->eraseMemory().ok());
    EXPECT_EQ(commands(), (Commands{"ME"}));
    EXPECT_NE(log().find("memoryErase\nOK: OK\n"), std::string::npos);

    // The boot loader does not know "ME" and leaves it unanswered.
    port.close();
    connect({"--boot"});
    auto unanswered = make();
    EXPECT_EQ(unanswered->eraseMemory().text(),
              "the instrument did not confirm: erasing its memory (ME)");
    EXPECT_NE(log().find("Command ME failed\n"), std::string::npos);
    EXPECT_TRUE(portUnlocked());
}

// After a download the memory is erased only when the instrument, asked again under the same
// hold of the port, holds just what was downloaded and is not measuring.
TEST_F(VerdimetTest, TheEraseAfterADownloadAsksAgainFirst) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool measureMeanwhile;
        TFailure failure;
        const char* detail;
        Commands sent;
    };
    const Case cases[] = {
        {"unchanged", {}, false, TFailure::none, "", {"WH", "ML", "ME"}},
        {"measured since",
         {},
         true,
         TFailure::memoryChanged,
         "it holds %d bytes now, %d were "
         "downloaded",
         {"WH", "ML"}},
        {"measuring", {"--busy"}, false, TFailure::memoryChanged, "it is measuring", {"WH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = {"--generate", "2"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        connect(options);
        auto device = make();
        const int downloaded = device->memoryUsed();
        int grown = downloaded;
        if (c.measureMeanwhile) grown = std::stoi(sim->command("grow 1").substr(8));
        commands();
        const TResult result = device->eraseAfterDownload(downloaded);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.detail, ko::formatText(c.detail, grown, downloaded));
        EXPECT_EQ(commands(), c.sent);
        EXPECT_EQ(device->memoryUsed(), c.failure == TFailure::none ? 0 : grown);
        if (!result.ok()) {
            EXPECT_NE(log().find("memoryErase withheld: the instrument's memory changed since the "
                                 "download began, so it was not erased"),
                      std::string::npos);
        }
        EXPECT_TRUE(portUnlocked());
        port.close();
    }
}

// The poll's reread of the memory in use gives up at once when the poll is being stopped, and
// keeps the count it had: stopping the poll waits for no silent instrument.
TEST_F(VerdimetTest, ARefreshEndsAtTheStopAndKeepsTheCount) {
    connect({"--generate", "2"});
    auto device = make();
    const int used = device->memoryUsed();
    port.close();
    connect({"--fault", "silent"});
    setReplyTimeOut(60);
    port.timing().testMs = 100;  // a wait that the stop does not end takes a minute
    ko::TEvent stop;
    stop.set();
    const auto start = std::chrono::steady_clock::now();
    device->refresh(stop.handle());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(device->memoryUsed(), used);
    setReplyTimeOut(1);
    port.timing().testMs = instrumentTiming().testMs;
    device->refresh();  // not stopped: the silent instrument counts nothing, as always
    EXPECT_EQ(device->memoryUsed(), 0);
}

TEST_F(VerdimetTest, TheNTableIsTakenWholeOrNotAtAll) {
    connect({"--generate", "0"});
    auto device = make("1.3.1.3");
    const TNTable& table = device->nTable();
    ASSERT_EQ(table.entries().size(), 3u);
    const TNTable::DATA maize = table.get(2);
    EXPECT_EQ(maize.PlantName, "Maize");
    EXPECT_EQ(maize.PartName, "Leaf");
    EXPECT_EQ(maize.ResultName, "N [%]");
    EXPECT_EQ(maize.SourceName, "NDVI");
    EXPECT_EQ(maize.Version, "1.2");
    EXPECT_EQ(maize.DataType, 1);
    EXPECT_FLOAT_EQ(maize.Koef[0], 1.2f);
    EXPECT_FLOAT_EQ(maize.Koef[1], 5.1f);

    // A reply that breaks off after the third text of its first entry.
    port.close();
    connect({"--generate", "0", "--fault", "table:3"});
    auto cut = make("1.3.1.3");
    EXPECT_TRUE(cut->nTable().empty());
    EXPECT_NE(log().find("function readTable -> read SourceName failed\n"), std::string::npos);
    const TResult again = cut->readTable();
    EXPECT_EQ(again.failure, TFailure::tableIncomplete);
    EXPECT_EQ(again.detail, "function readTable -> read SourceName failed");
    EXPECT_TRUE(portUnlocked());
    EXPECT_EQ(cut->queryMemorySize(), 512 * 1024);  // the port is free and the instrument answers
}
