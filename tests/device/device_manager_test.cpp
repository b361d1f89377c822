// The device manager: its states, and the download and firmware sequences against the
// simulated instrument, with the test's thread playing the UI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "device/device_manager.h"
#include "device/instrument_fixture.h"
#include "device/verdimet.h"

using namespace verdimet;
using namespace testing_support;

namespace {

class DeviceManagerTest : public InstrumentTest {
  protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        device = std::make_unique<TDevice>(settings, dir.file("downloads"));
        device->serial().timing() = instrumentTiming();
        device->channel().setPortLister([] { return std::vector<std::string>{}; });
        device->onStateChange = [this](int32_t state) { states.push_back(state); };
    }
    void TearDown() override {
        device.reset();
        InstrumentTest::TearDown();
    }

    // Starts a simulator and lets the device manager find it.
    void find(const std::vector<std::string>& options) {
        startSim(options);
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", sim->port());
        device->restartSearch();
        ASSERT_TRUE(pumpUntil([this] { return !device->searchRunning(); }));
        ASSERT_EQ(device->instrumentName(), "Verdimet-10452");
        states.clear();
    }
    // Whether the poll runs: it reports the instrument's normal answer as Ready again.
    bool pollRuns() {
        const size_t before = states.size();
        return pumpUntil([&] { return states.size() > before; }, 5000) && states.back() == asReady;
    }
    // The images in the download archive.
    std::vector<Bytes> archived() {
        std::vector<Bytes> images;
        std::error_code none;
        for (const auto& entry :
             std::filesystem::directory_iterator(device->archive().folder(), none))
            images.push_back(readBytes(entry.path().string()));
        return images;
    }
    int sentCount(const std::string& command) {
        const auto sent = commandsOn(device->serial());
        return int(std::count(sent.begin(), sent.end(), command));
    }

    TGeneralSettings settings;
    std::unique_ptr<TDevice> device;
    std::vector<int32_t> states;
    std::mutex progressMutex;  // progress comes from the worker
};

}  // namespace

TEST_F(DeviceManagerTest, StartsReadyWithoutAnInstrumentAndLeavesThePortAlone) {
    EXPECT_EQ(device->getState(), asReady);
    EXPECT_EQ(device->instrumentName(), "");
    EXPECT_EQ(device->instrumentVersion(), "");
    EXPECT_FALSE(device->isBootMode());
    EXPECT_EQ(device->onlineWindowKind(), TOnlineWindowKind::none);
    EXPECT_FALSE(device->instrument()->supports(cfFirmware));
    EXPECT_FALSE(device->serial().isOpen());
    EXPECT_EQ(device->channel().state(), 0);  // no search, no poll
    EXPECT_TRUE(states.empty());
}

TEST_F(DeviceManagerTest, ChannelEventsBecomeApplicationStates) {
    struct Case {
        int32_t event;
        bool instrumentBusy;
        int32_t state;  // -1: no change, no notification
    };
    for (const Case& c : {Case{dsConnected, false, asReady}, Case{dsDisconnected, false, asReady},
                          Case{dsIdle, false, asReady}, Case{dsSearching, false, asSearching},
                          Case{dsBusy, true, asBusy}, Case{dsBusy, false, -1}}) {
        SCOPED_TRACE(c.event);
        device->setState(asDownloading);
        states.clear();
        device->instrument()->setBusy(c.instrumentBusy);
        device->channel().onState(c.event);
        EXPECT_EQ(device->getState(), c.state < 0 ? asDownloading : c.state);
        EXPECT_EQ(states, c.state < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.state});
    }
}

TEST_F(DeviceManagerTest, RestartSearchFindsTheInstrumentAndForgetDropsIt) {
    startSim({"--generate", "3"});
    ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", sim->port());
    device->restartSearch();
    // Searching at once, without a notification; the search's attempts notify.
    EXPECT_EQ(device->getState(), asSearching);
    EXPECT_TRUE(states.empty());
    ASSERT_TRUE(pumpUntil([this] { return !device->searchRunning(); }));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), asSearching);
    EXPECT_EQ(states.back(), asReady);
    EXPECT_EQ(device->instrumentName(), "Verdimet-10452");
    EXPECT_EQ(device->instrumentVersion(), "1.4.1.4");
    EXPECT_EQ(device->portName(), sim->port());
    ASSERT_TRUE(device->instrument()->is<TVerdimet>());
    EXPECT_GT(device->instrument()->memoryUsed(), 0);
    EXPECT_TRUE(device->instrument()->supports(cfDownload));
    EXPECT_EQ(device->onlineWindowKind(), TOnlineWindowKind::controlWindow);
    EXPECT_TRUE(pollRuns());

    // A reference handed out keeps its instrument whatever the channel does meanwhile.
    const ko::TRef<TVmDevice> held = device->instrument();
    device->forgetInstrument();
    EXPECT_EQ(device->getState(), asReady);
    EXPECT_EQ(device->instrumentName(), "");
    EXPECT_FALSE(device->instrument()->supports(cfDownload));
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(held->ident(), "Verdimet-10452");
}

// The online window pauses the poll while it reads its lists; a Download started meanwhile
// pauses it too. The window's lists coming in the middle of the download must not start the
// poll under it: it runs again only when both are done.
TEST_F(DeviceManagerTest, APollPausedByTwoOwnersRunsOnlyWhenBothAreDone) {
    ASSERT_TRUE(SimProcess::runToEnd(
        {"--generate", "12", "--seed", "5", "--write-image", dir.file("image.bin")}));
    find({"--image", dir.file("image.bin"), "--baud", "19200", "--pace"});
    TDevice::TPollPause online = device->pausePolling();
    EXPECT_FALSE(device->channel().polling());
    std::atomic<int> lastPercent{-1};
    std::optional<TDownloadRun> run;
    ASSERT_TRUE(device->startDownload([&](int p) { lastPercent = p; }, [](TVmData&) {},
                                      [&](const TDownloadRun& done) { run = done; }));
    ASSERT_TRUE(pumpUntil([&] { return lastPercent > 0; }, 60000));
    EXPECT_EQ(device->channel().pauses(), 2);
    online.release();  // the lists have come
    EXPECT_FALSE(device->channel().polling());
    ASSERT_TRUE(pumpUntil([&] { return run.has_value(); }, 60000));
    EXPECT_TRUE(run->download.ok()) << run->download.text();
    // Not one identity request between the memory's blocks.
    const auto sent = commandsOn(device->serial());
    const auto first = std::find(sent.begin(), sent.end(), "MR0:256");
    ASSERT_NE(first, sent.end());
    const auto lastAck = std::find(sent.rbegin(), sent.rend(), "OK").base();
    EXPECT_EQ(std::count(first, lastAck, "WH"), 0);
    EXPECT_EQ(device->channel().pauses(), 0);
    EXPECT_TRUE(pollRuns());
    // Starting a poll that runs changes nothing.
    device->channel().startPolling();
    EXPECT_TRUE(device->channel().polling());
    EXPECT_TRUE(pollRuns());
}

TEST_F(DeviceManagerTest, DownloadSequenceErasesOnlyWhatWasTakenAndAlwaysEndsReadyAndPolling) {
    enum Keep { takes, fails, measuresMeanwhile };
    struct Case {
        const char* what;
        bool memoryErase;
        const char* fault;  // "" for none
        Keep keep;
        TFailure failure;
        bool erased;
        TFailure eraseFailure = TFailure::none;
    };
    for (const Case& c : {
             Case{"kept, no erase wanted", false, "", takes, TFailure::none, false},
             Case{"kept and erased", true, "", takes, TFailure::none, true},
             Case{"not kept: nothing erased", true, "", fails, TFailure::notKept, false},
             Case{"nothing downloaded: nothing erased", true, "checksum:1", takes,
                  TFailure::blockFailed, false},
             // The user measures while the document is being made: that is not erased unread.
             Case{"measured before the erase: nothing erased", true, "", measuresMeanwhile,
                  TFailure::none, false, TFailure::memoryChanged},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = {"--generate", "3"};
        if (*c.fault) options.insert(options.end(), {"--fault", c.fault});
        find(options);
        settings.memoryErase = c.memoryErase;
        const int used = device->instrument()->memoryUsed();

        std::vector<int> progress;
        std::vector<int32_t> statesDuring;
        int kept = 0;
        const size_t archivedBefore = archived().size();
        std::optional<TDownloadRun> run;
        // The desktop program's way: on the device manager's worker, this thread serving its
        // loop; keep is where the document is made, on this thread.
        ASSERT_TRUE(device->startDownload(
            [&](int p) {
                std::lock_guard<std::mutex> guard(progressMutex);
                progress.push_back(p);
                statesDuring.push_back(device->getState());
            },
            [&](TVmData& record) {
                EXPECT_TRUE(ko::isUiThread());
                EXPECT_EQ(record.length(), used);
                // The image is in the archive before anything else happens to it.
                const auto images = archived();
                EXPECT_EQ(images.size(), archivedBefore + 1);
                EXPECT_NE(std::find(images.begin(), images.end(), record.bytes()), images.end());
                ++kept;
                if (c.keep == fails) ko::raiseError("cannot save");
                if (c.keep == measuresMeanwhile) {
                    EXPECT_EQ(sim->command("grow 1").rfind("memory: ", 0), 0u);
                }
            },
            [&](const TDownloadRun& done) {
                EXPECT_TRUE(ko::isUiThread());
                run = done;
            }));
        EXPECT_TRUE(device->operationRunning());
        ASSERT_TRUE(pumpUntil([&] { return run.has_value(); }));
        EXPECT_FALSE(device->operationRunning());
        EXPECT_EQ(kept, c.failure == TFailure::blockFailed ? 0 : 1);
        EXPECT_EQ(run->download.failure, c.failure);
        EXPECT_EQ(bool(run->download.record), c.failure != TFailure::blockFailed);
        if (c.keep == fails) {
            EXPECT_EQ(run->download.text(),
                      "the downloaded measurements could not be taken: cannot save");
        }
        EXPECT_EQ(run->archived.empty(), c.failure == TFailure::blockFailed);
        EXPECT_EQ(run->eraseTried, c.erased || c.eraseFailure != TFailure::none);
        EXPECT_EQ(run->erase.failure, c.eraseFailure);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), 0);
        EXPECT_EQ(statesDuring.back(), asDownloading);
        EXPECT_EQ(device->getState(), asReady);
        EXPECT_EQ(states.back(), asReady);
        EXPECT_EQ(sentCount("ME"), c.erased ? 1 : 0);
        if (c.keep == measuresMeanwhile) {
            EXPECT_GT(device->instrument()->memoryUsed(), used);
        } else {
            EXPECT_EQ(device->instrument()->memoryUsed(), c.erased ? 0 : used);
        }
        EXPECT_TRUE(pollRuns());
    }
}

// A download that breaks off keeps what came: its bytes in the archive under a name that says
// they are partial, and the measurements that came whole as a record to offer. Nothing is
// erased.
TEST_F(DeviceManagerTest, ABrokenDownloadKeepsWhatCame) {
    for (const bool instrumentGone : {false, true}) {
        SCOPED_TRACE(instrumentGone ? "the instrument went away" : "cancelled");
        // At 9600 baud the memory takes seconds: it is cut short long before its end.
        ASSERT_TRUE(SimProcess::runToEnd(
            {"--generate", "30", "--seed", "5", "--write-image", dir.file("image.bin")}));
        find({"--image", dir.file("image.bin"), "--baud", "9600", "--pace"});
        settings.memoryErase = true;
        std::atomic<int> lastPercent{-1};
        std::optional<TDownloadRun> run;
        ASSERT_TRUE(device->startDownload([&](int p) { lastPercent = p; }, [](TVmData&) {},
                                          [&](const TDownloadRun& done) { run = done; }));
        ASSERT_TRUE(pumpUntil([&] { return lastPercent >= 30; }, 60000));
        if (instrumentGone)
            sim.reset();
        else
            device->cancel();
        ASSERT_TRUE(pumpUntil([&] { return run.has_value(); }, 60000));

        EXPECT_EQ(run->download.failure, instrumentGone ? TFailure::portLost : TFailure::cancelled);
        EXPECT_FALSE(run->download.record);
        EXPECT_FALSE(run->eraseTried);
        const TDownloadRun::TPartial& part = run->partial;
        EXPECT_GT(part.bytesRead, 0u);
        EXPECT_LT(part.bytesRead, part.bytesExpected);
        EXPECT_EQ(part.bytesRead % 256, 0u);
        ASSERT_TRUE(isPartialImage(run->archived)) << run->archived;
        const Bytes read = readBytes(run->archived);
        ASSERT_EQ(read.size(), part.bytesRead);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), readBytes(dir.file("image.bin")).begin()));
        ASSERT_TRUE(part.record);
        EXPECT_EQ(part.record->className(), "TVerdimetRecord14");
        EXPECT_EQ(
            part.record->bytes(),
            Bytes(read.begin(), read.begin() + std::ptrdiff_t(wholeMeasurementsLength(read))));
        EXPECT_GT(part.measurements, 0);
        EXPECT_EQ(part.measurements, countMeasurements(*part.record));
        // The archived part is no earlier download: a later one takes everything as new.
        EXPECT_FALSE(device->archive().longestPrefix(readBytes(dir.file("image.bin"))));
        EXPECT_EQ(device->getState(), asReady);
        if (!instrumentGone) {
            EXPECT_EQ(sentCount("ME"), 0);
            EXPECT_TRUE(pollRuns());
        }
    }
}

TEST_F(DeviceManagerTest, TheUiThreadServesItsLoopWhileADownloadStallsUntilItIsCancelled) {
    find({"--generate", "20", "--fault", "stall:2"});
    // The stalled block would wait for its bytes for an hour: only the cancel ends it.
    device->serial().timing().blockStallTests = 360000;
    settings.memoryErase = true;
    std::atomic<int> lastPercent{-1};
    std::optional<TDownloadRun> run;
    ASSERT_TRUE(device->startDownload([&](int p) { lastPercent = p; }, [](TVmData&) {},
                                      [&](const TDownloadRun& done) { run = done; }));
    // A second command waits for the first to end.
    EXPECT_FALSE(device->startErase([](const TResult&) {}));
    ASSERT_TRUE(pumpUntil([&] { return lastPercent > 0; }));  // the first block came

    // Requests of other threads keep running on this thread, one by one, while the worker
    // waits for the stalled block's bytes.
    int served = 0;
    std::thread asking([&] {
        for (int i = 0; i < 20; ++i)
            ko::synchronize(
                nullptr, [&](ko::TBase*) { ++served; }, true);
    });
    EXPECT_TRUE(pumpUntil([&] { return served == 20; }));
    asking.join();
    EXPECT_FALSE(run.has_value());
    EXPECT_EQ(device->getState(), asDownloading);

    device->cancel();
    ASSERT_TRUE(pumpUntil([&] { return run.has_value(); }));
    EXPECT_EQ(run->download.failure, TFailure::cancelled);
    EXPECT_FALSE(run->download.record);
    EXPECT_FALSE(run->eraseTried);
    EXPECT_EQ(sentCount("ME"), 0);
    EXPECT_EQ(device->getState(), asReady);
    EXPECT_TRUE(pollRuns());
}

// A program that ends with a download stalled: the download is cancelled and waited for, and
// its done never reaches the window that is going away.
TEST_F(DeviceManagerTest, FinishingAnOperationCancelsItAndSilencesItsDone) {
    find({"--generate", "20", "--fault", "stall:2"});
    device->serial().timing().blockStallTests = 360000;
    settings.memoryErase = true;
    std::atomic<int> lastPercent{-1};
    bool doneCalled = false;
    ASSERT_TRUE(device->startDownload([&](int p) { lastPercent = p; }, [](TVmData&) {},
                                      [&](const TDownloadRun&) { doneCalled = true; }));
    ASSERT_TRUE(pumpUntil([&] { return lastPercent > 0; }));
    device->finishOperation();
    EXPECT_FALSE(device->operationRunning());
    EXPECT_FALSE(pumpUntil([&] { return doneCalled; }, 200));
    EXPECT_EQ(sentCount("ME"), 0);
    // The device manager takes the next command.
    std::optional<TResult> erased;
    ASSERT_TRUE(device->startErase([&](const TResult& done) { erased = done; }));
    ASSERT_TRUE(pumpUntil([&] { return erased.has_value(); }));
}

// Whatever a command raises, its done runs and the device manager takes the next command: the
// window waits for that done before it may close.
TEST_F(DeviceManagerTest, ACommandThatRaisesAnythingStillEnds) {
    struct Case {
        const char* what;
        bool inProgress;  // raised by the progress callback on the worker, else by keep
        TFailure failure;
        const char* text;
    };
    for (const Case& c : {Case{"progress raises", true, TFailure::unexpected,
                               "the operation failed: an error of unknown kind"},
                          Case{"keep raises", false, TFailure::notKept,
                               "the downloaded measurements could not be taken: an error of "
                               "unknown kind"}}) {
        SCOPED_TRACE(c.what);
        find({"--generate", "3"});
        settings.memoryErase = true;
        std::optional<TDownloadRun> run;
        ASSERT_TRUE(device->startDownload(
            [&](int p) {
                if (c.inProgress && p > 0) throw 42;
            },
            [&](TVmData&) {
                if (!c.inProgress) throw 42;
            },
            [&](const TDownloadRun& done) { run = done; }));
        ASSERT_TRUE(pumpUntil([&] { return run.has_value(); }));
        EXPECT_FALSE(device->operationRunning());
        EXPECT_EQ(run->download.failure, c.failure);
        EXPECT_EQ(run->download.text(), c.text);
        EXPECT_EQ(device->getState(), asReady);
        EXPECT_EQ(sentCount("ME"), 0);
        EXPECT_TRUE(pollRuns());
    }
}

// A program that ends while a download has just read the whole memory: the record goes into no
// window that is going away, and the memory is not erased.
TEST_F(DeviceManagerTest, AnEndingProgramNeitherKeepsNorErases) {
    find({"--generate", "3"});
    settings.memoryErase = true;
    std::atomic<bool> reachedEnd{false};
    bool kept = false;
    ASSERT_TRUE(device->startDownload(
        [&](int p) {
            if (p < 100) return;
            reachedEnd = true;
            // Holds the worker here until the program has begun to end (finishOperation asks
            // the instrument to stop).
            for (int i = 0; i < 1000 && !device->instrument()->cancelRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        [&](TVmData&) { kept = true; }, [](const TDownloadRun&) {}));
    ASSERT_TRUE(pumpUntil([&] { return reachedEnd.load(); }));
    device->finishOperation();
    EXPECT_FALSE(kept);
    EXPECT_EQ(sentCount("ME"), 0);
    EXPECT_EQ(archived().size(), 1u);  // what was read is kept all the same
}

TEST_F(DeviceManagerTest, EraseOnTheWorkerPausesThePollAroundIt) {
    find({"--generate", "3"});
    std::optional<TResult> result;
    ASSERT_TRUE(device->startErase([&](const TResult& done) {
        EXPECT_TRUE(ko::isUiThread());
        result = done;
    }));
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok()) << result->text();
    EXPECT_EQ(sentCount("ME"), 1);
    EXPECT_EQ(device->instrument()->memoryUsed(), 0);
    EXPECT_TRUE(pollRuns());

    // Without an instrument there is nothing to erase, and the result says so.
    device->forgetInstrument();
    result.reset();
    ASSERT_TRUE(device->startErase([&](const TResult& done) { result = done; }));
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->failure, TFailure::noInstrument);
}

TEST_F(DeviceManagerTest, AFoundInstrumentIsFirstAskedOnTheSearchThread) {
    std::vector<bool> onUiThread;
    device->channel().setDeviceFactory(
        [&](TSerial* port, const std::string& ident, const std::string& version) {
            onUiThread.push_back(ko::isUiThread());
            return new TVerdimet(port, ident, version);  // "MS", "ML" here
        });
    find({"--generate", "3"});
    EXPECT_EQ(onUiThread, std::vector<bool>{false});
    EXPECT_GT(device->instrument()->memoryUsed(), 0);
}

TEST_F(DeviceManagerTest, FirmwareUpdateForgetsTheInstrumentAndSearchesAgain) {
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile);
        find({"--generate", "0", "--firmware-out", dir.file("programmed.bin")});
        const std::string file = dir.file("VM000104.bxn");
        std::filesystem::remove(file);
        if (withFile) writeFile(file, std::string(700, '\x5A'));
        std::vector<int> progress;
        std::optional<TResult> result;
        ASSERT_TRUE(device->startFirmwareUpdate(
            [&](int p) {
                std::lock_guard<std::mutex> guard(progressMutex);
                progress.push_back(p);
            },
            file, [&](const TResult& done) { result = done; }));
        ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->ok(), withFile);
        if (!withFile) {
            EXPECT_EQ(result->failure, TFailure::badFirmwareFile);
        }
        const std::vector<int> expected =
            withFile ? std::vector<int>{36, 73, 100} : std::vector<int>{};
        EXPECT_EQ(progress, expected);
        // Programming, then Ready with the instrument forgotten, then a new search. (A poll
        // report that was on its way may come before.)
        const auto programming = std::find(states.begin(), states.end(), asProgramming);
        ASSERT_NE(programming, states.end());
        ASSERT_NE(programming + 1, states.end());
        EXPECT_EQ(programming[1], asReady);
        ASSERT_TRUE(pumpUntil([this] { return !device->searchRunning(); }));
        EXPECT_EQ(device->instrumentName(), "Verdimet-10452");
        EXPECT_FALSE(device->isBootMode());
        if (withFile) {
            EXPECT_EQ(readFile(dir.file("programmed.bin")).substr(0, 700),
                      std::string(700, '\x5A'));
        }
    }
}
