// Downloading the instrument's memory over a line that carries no more than a real one: the
// simulated instrument paced at 19200 baud, 8N1, and the log writing a line for every byte as
// the program does. The line sets the bound: of every 257 bytes it carries, 256 are data (the
// 257th is a block's check sum), and each byte takes 10 bit times. "line_rate_fraction" is the
// image bytes per second reached as a fraction of that bound; the program should not be what
// holds the download back.
#include <benchmark/benchmark.h>

#include <chrono>

#include "../tests/sim/sim_process.h"
#include "bench_fixture.h"
#include "data/vmdata.h"
#include "device/serial.h"
#include "device/verdimet.h"
#include "foundation/synchronize.h"

namespace verdimet::bench {
namespace {

constexpr int kBaud = 19200;
// About 22 KB of memory: twelve seconds on the line.
constexpr const char* kMeasurements = "60";

void BM_DownloadAtLineRate(benchmark::State& state) {
    const std::string image = scratchFolder() + "/download-image.bin";
    if (!testing_support::SimProcess::runToEnd(
            {"--generate", kMeasurements, "--seed", "1", "--write-image", image})) {
        state.SkipWithError("the simulator could not write its image");
        return;
    }
    testing_support::SimProcess sim({"--image", image, "--baud", std::to_string(kBaud), "--pace"});
    openLog(TLogTarget::file);
    ko::initSynchronize();  // this thread plays the UI thread, as in the program
    {
        TSerial port;
        if (!port.open(sim.port(), kMode19200)) {
            state.SkipWithError("cannot open the simulator's port");
        } else {
            TVerdimet device(&port, "Verdimet-1", "1.4.1.4");
            double seconds = 0;
            int64_t bytes = 0;
            for (auto _ : state) {
                const auto start = std::chrono::steady_clock::now();
                const TDownloadResult result = device.download(nullptr);
                const ko::TRef<TVmData>& record = result.record;
                seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (!record) {
                    state.SkipWithError(("the download failed: " + result.text()).c_str());
                    break;
                }
                bytes += record->length();
            }
            const double bound = kBaud / 10.0 * 256.0 / 257.0;
            state.SetBytesProcessed(bytes);
            state.counters["image_bytes"] = double(device.memoryUsed());
            state.counters["line_rate_fraction"] = seconds > 0 ? bytes / seconds / bound : 0;
        }
    }
    ko::doneSynchronize();
    openLog(TLogTarget::none);
}
BENCHMARK(BM_DownloadAtLineRate)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace verdimet::bench
