// What the benchmarks share: the memory image they work on, a scratch folder with a copy of the
// shipped configuration, and the log switched as the program has it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace verdimet {
class TFormulaList;
}

namespace verdimet::bench {

// Memory image the benchmarks read: the file named by VERDIMET_BENCH_IMAGE (as written by
// `verdimet-sim --generate N --seed S --write-image FILE`), or else an image made by the same
// generator in this process from the shipped protocols, at least kImageBytes long.
const std::vector<uint8_t>& benchImage();
inline constexpr size_t kImageBytes = 4 * 1024 * 1024;

// A scratch folder for this run, removed at exit, holding a copy of config/ and protocols/:
// a protocol the library does not know leaves its program there, not in the source tree.
const std::string& scratchFolder();

// A formula library loaded from the scratch copy; it is the process's library while it lives.
std::unique_ptr<TFormulaList> loadFormulaLibrary();

// Registers the stored record classes with the class factory once.
void registerClasses();

// Reopens the log: into "logfile.log" in the scratch folder as the program does at start-up,
// or into /dev/null, or closes it (nothing is written).
enum class TLogTarget { file, devNull, none };
void openLog(TLogTarget target);

}  // namespace verdimet::bench
