// What the instrument tests share: a simulated instrument that writes down every command it
// takes, the port opened on it with short waits, and the commands read back in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/link_fixture.h"
#include "device/serial.h"

namespace testing_support {

// The link's waits made short; a stalled block or a silent status costs a fraction of a second.
inline verdimet::TLinkTiming instrumentTiming() {
    verdimet::TLinkTiming t = fastTiming();
    t.statusTests = 20;
    t.blockStallTests = 20;
    t.reopenPauseMs = 100;
    t.reopenTries = 20;
    return t;
}

class InstrumentTest : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        port.timing() = instrumentTiming();
    }
    void TearDown() override {
        port.close();
        sim.reset();
        LinkTest::TearDown();
    }

    // Starts a simulator with the options (and a transcript of what it takes).
    void startSim(std::vector<std::string> options) {
        options.insert(options.end(), {"--transcript", dir.file("transcript.txt")});
        sim.reset();
        sim = std::make_unique<SimProcess>(options);
        seen_ = 0;
    }
    // startSim, then opens the port on it.
    void connect(const std::vector<std::string>& options) {
        startSim(options);
        ASSERT_TRUE(port.open(sim->port(), verdimet::kMode9600));
    }

    // The commands the instrument took since the last call. A "WH" sent behind them (and left
    // out) makes sure it has taken everything sent before.
    std::vector<std::string> commands() { return commandsOn(port); }
    std::vector<std::string> commandsOn(verdimet::TSerial& line) {
        {
            verdimet::TPortLock lock(line);
            if (line.write("WH", 2) == 2) verdimet::readText(line, ko::kNoHandle);
        }
        std::vector<std::string> lines;
        std::string all = readFile(dir.file("transcript.txt"));
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(all.substr(at, end - at));
        const bool synced = !lines.empty() && lines.back() == "WH";
        if (synced) lines.pop_back();
        std::vector<std::string> fresh(lines.begin() + std::min(seen_, lines.size()), lines.end());
        seen_ = lines.size() + (synced ? 1 : 0);
        return fresh;
    }

    // Whether every lock of the port in the log was given back.
    bool portUnlocked() const {
        const std::string text = log();
        return occurrences(text, "TSerial.lock\n") == occurrences(text, "TSerial.ulock\n");
    }

    verdimet::TSerial port;
    std::unique_ptr<SimProcess> sim;

  private:
    size_t seen_ = 0;
};

}  // namespace testing_support
