// A large logbook for the benchmarks, made directly in SQL: years of field seasons of several
// instruments, the readings of every kind, one measurement in twenty a protocol measurement with
// its results and transient, descriptions, groups and a few flags.
#pragma once

#include <cstdint>
#include <string>

#include "logbook/logbook_filter.h"

namespace verdimet::bench {

// The logbook at path with `measurements` rows: made when it is not there or holds another
// number (a file of an earlier run is used again).
void generateLogbook(const std::string& path, int64_t measurements);

// The filter the benchmarks list and count: a summer's OJIP measurements of leaf 3 of any plot.
inline constexpr const char* kBenchFrom = "2023-06-01";
inline constexpr const char* kBenchTo = "2023-08-31";
inline constexpr const char* kBenchProtocol = "OJIP";
inline constexpr const char* kBenchText = "leaf 3";

// The million measurements the benchmarks filter, generated at their first use; kept between runs
// where VERDIMET_BENCH_LOGBOOK names, in the scratch folder without it.
inline constexpr int64_t kLargeLogbook = 1000000;
const std::string& largeLogbook();
// What they filter by: a summer's OJIP measurements of leaf 3 of any plot.
TLogbookFilter benchFilter();

}  // namespace verdimet::bench
