/*
 * Builds the benchmarks' shared fixtures lazily through function-local statics. The memory image
 * is read or generated on the first call. The scratch folder is made on first use and removed when
 * statics are destroyed at exit. The formula library and a file log both live in that folder, so
 * calling either creates it.
 */
#include "bench_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "data/formula_list.h"
#include "data/records.h"
#include "foundation/factory.h"
#include "foundation/log.h"
#include "sim/image_generator.h"
#include "sim/protocol_library.h"

namespace verdimet::bench {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSeed = 1;

std::vector<uint8_t> readImageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the benchmark image " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Grows the measurement count until the generated image reaches the wanted size.
std::vector<uint8_t> generateBenchImage() {
    sim::TProtocolLibrary library;
    library.load(std::string(VERDIMET_SOURCE_DIR) + "/protocols");
    // Each try regenerates from seed 1, so a given count always gives the same image. The count
    // grows by an eighth per try: 10000, 11250, 12656 and so on, until the image is at least
    // kImageBytes.
    int count = 10000;
    for (;;) {
        std::vector<uint8_t> image = sim::generateImage(library.protocols(), count, kSeed);
        if (image.size() >= kImageBytes) return image;
        count += count / 8;
    }
}

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array, not a
        // literal pointer.
        char pattern[] = "/tmp/verdimet-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
        for (const char* sub : {"config", "protocols"})
            fs::copy(fs::path(VERDIMET_SOURCE_DIR) / sub, path / sub, fs::copy_options::recursive);
    }
    ~ScratchFolder() {
        // The log may be writing logfile.log inside this folder, so it is detached before the
        // folder is deleted, as openLog does before reopening.
        ko::logDetach();
        // Removal errors are swallowed so the destructor never throws during exit.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

const std::vector<uint8_t>& benchImage() {
    static const std::vector<uint8_t> image = [] {
        const char* file = std::getenv("VERDIMET_BENCH_IMAGE");
        // An empty variable counts as unset and falls back to generating.
        return file && *file ? readImageFile(file) : generateBenchImage();
    }();
    return image;
}

const std::string& scratchFolder() {
    static const ScratchFolder folder;
    // The path string is cached in its own static so the returned reference stays valid for the
    // whole process.
    static const std::string path = folder.path.string();
    return path;
}

std::unique_ptr<TFormulaList> loadFormulaLibrary() {
    auto library = std::make_unique<TFormulaList>();
    library->load(catalogueFile(scratchFolder()));
    return library;
}

void registerClasses() {
    // The lambda runs once per process, so repeated calls from several benchmarks register the
    // classes only once.
    static const bool registered = [] {
        ko::initFactory();
        registerRecordClasses();
        return true;
    }();
    (void)registered;
}

void openLog(TLogTarget target) {
    ko::logDetach();
    if (target == TLogTarget::file)
        ko::logOpen((scratchFolder() + "/logfile.log").c_str());
    else if (target == TLogTarget::devNull)
        ko::logOpen("/dev/null");
}

}  // namespace verdimet::bench
