// What the tests of the instrument commands share: verdimet-cli run against a simulated
// instrument on a pseudo-terminal that writes down every command it takes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "sim/sim_process.h"

namespace testing_support {

class InstrumentCliTest : public ::testing::Test {
  protected:
    // A simulator serving a generated image of a few measurements (kept in image.bin), with a
    // transcript of the commands it takes.
    void startSim(std::vector<std::string> options, int measurements = 4) {
        sim.reset();
        if (measurements >= 0) {
            ASSERT_TRUE(SimProcess::runToEnd({"--generate", std::to_string(measurements), "--seed",
                                              "3", "--write-image", dir.file("image.bin")}));
            options.insert(options.end(), {"--image", dir.file("image.bin")});
        }
        options.insert(options.end(), {"--transcript", dir.file("transcript.txt")});
        sim = std::make_unique<SimProcess>(options);
    }
    Bytes image() const { return readBytes(dir.file("image.bin")); }
    CliRun cli(const std::string& command, std::vector<std::string> args = {}) {
        args.insert(args.begin(), {command, "--port", sim->port()});
        return runCli(args);
    }
    // The "memory used" line of identify.
    std::string memoryUsed() {
        const CliRun run = cli("identify");
        const size_t at = run.out.find("memory used: ");
        return at == std::string::npos ? "<none>"
                                       : run.out.substr(at + 13, run.out.find('\n', at) - at - 13);
    }
    bool sent(const std::string& command) const {
        return readFile(dir.file("transcript.txt")).find(command + "\n") != std::string::npos;
    }

    TempDir dir;
    std::unique_ptr<SimProcess> sim;
};

}  // namespace testing_support
