// Attaching a GPS logger file of 1 MiB (65,535 fixes a second apart): reading it and merging its
// fixes into a record's empty log, with the log in a file as the program has it. A logger that
// writes its newest fix first is read as fast as one that writes in time order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench_fixture.h"
#include "data/calendar.h"
#include "data/gpsdata.h"
#include "foundation/mstream.h"

namespace verdimet::bench {
namespace {

constexpr int kRecordSize = 16;
constexpr int kFixes = (1 << 20) / kRecordSize - 1;  // after the 16-byte identification

// A variant-B time word (UTC): year - 2000, month, day, hour, minute, second.
uint32_t timeWord(const TTimeFields& t) {
    return uint32_t(t.year - 2000) << 26 | uint32_t(t.month) << 22 | uint32_t(t.day) << 17 |
           uint32_t(t.hour) << 12 | uint32_t(t.minute) << 6 | uint32_t(t.second);
}

std::vector<uint8_t> loggerFile(bool newestFirst) {
    std::vector<uint8_t> file(kRecordSize, 0);
    const char id[] = "EverMoreV1.01";
    std::copy(id, id + sizeof id - 1, file.begin());
    const int64_t start = daysFromCivil(2011, 1, 9) * 86400 + 5 * 3600;
    for (int i = 0; i < kFixes; ++i) {
        const int64_t seconds = start + (newestFirst ? kFixes - 1 - i : i);
        const uint32_t word = timeWord(fieldsFromSeconds(seconds));
        const uint8_t record[kRecordSize] = {uint8_t(word),
                                             uint8_t(word >> 8),
                                             uint8_t(word >> 16),
                                             uint8_t(word >> 24),
                                             15,
                                             uint8_t(30 + i % 20),
                                             uint8_t(i % 100),
                                             uint8_t(i % 97),  // longitude
                                             48,
                                             uint8_t(12 + i % 30),
                                             uint8_t(i % 89),
                                             uint8_t(i % 83),  // latitude
                                             0,
                                             0,
                                             0,
                                             0};
        file.insert(file.end(), record, record + kRecordSize);
    }
    return file;
}

void BM_AttachGpsFile(benchmark::State& state, bool newestFirst) {
    const std::vector<uint8_t> file = loggerFile(newestFirst);
    size_t fixes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        openLog(TLogTarget::file);
        ko::TMStream stream;
        stream.write(file.data(), int(file.size()));
        stream.seek(0, ko::TStream::fromStart);
        state.ResumeTiming();
        TGPSData read, record;
        if (!read.readLogFile(stream, 0)) state.SkipWithError("the logger file was refused");
        record.merge(read);
        fixes = record.fixes().size();
    }
    openLog(TLogTarget::none);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["fixes"] = double(fixes);
}
BENCHMARK_CAPTURE(BM_AttachGpsFile, in_time_order, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AttachGpsFile, newest_first, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
