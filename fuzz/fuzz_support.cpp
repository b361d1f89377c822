/*
 * Shared set-up and checks for the fuzz targets. initProcess and loadFormulaLibrary do their work
 * once per process through function-local statics, and walkAndShow loads the library itself before
 * walking. loadFormulaLibrary copies the source tree's config and protocols folders into a fresh
 * temporary folder, whose path is kept in scratchFolder so the exit handler can delete it.
 */
#include "fuzz_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "data/formula_list.h"
#include "data/record_walk.h"
#include "data/records.h"
#include "exchange/export_file.h"
#include "exchange/gps_track.h"
#include "foundation/factory.h"
#include "foundation/log.h"

namespace verdimet::fuzz {

namespace fs = std::filesystem;

namespace {

// A function-local static, so removeScratchFolder, registered with atexit, sees the path assigned
// later; it stays empty until loadFormulaLibrary runs.
fs::path& scratchFolder() {
    static fs::path folder;
    return folder;
}

void removeScratchFolder() {
    std::error_code ignored;
    if (!scratchFolder().empty()) fs::remove_all(scratchFolder(), ignored);
}

uint8_t* copyOf(const uint8_t* data, size_t size) {
    // An empty input still gets one byte, so a null result from malloc only ever means a failed
    // allocation.
    auto* copy = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (!copy) throw std::bad_alloc();
    if (size > 0) std::memcpy(copy, data, size);
    return copy;
}

}  // namespace

void checkTrack(const TTrack& track) {
    auto onGlobe = [](const TGeoPoint& p) {
        return p.latitude >= -90 && p.latitude <= 90 && p.longitude >= -180 && p.longitude <= 180;
    };
    const auto& points = track.points;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(points[i].time) || !onGlobe(points[i].position)) std::abort();
        // The comparison is strict: two neighbouring points with equal times abort as well as
        // points out of order.
        if (i > 0 && !(points[i - 1].time < points[i].time)) std::abort();
    }
    for (size_t i = 1; i < points.size(); ++i) {
        // A point one third of the way between neighbours; times 10 and 40 give 10 + 30 / 3 = 20.
        const double between = points[i - 1].time + (points[i].time - points[i - 1].time) / 3;
        const TTrackPosition at = positionAt(points, between, 1e12);
        if (at.status != TTrackPosition::placed || !onGlobe(at.position)) std::abort();
    }
}

void initProcess() {
    static const bool done = [] {
        ko::logDetach();
        ko::initFactory();
        registerRecordClasses();
        return true;
    }();
    (void)done;
}

void loadFormulaLibrary() {
    static const std::unique_ptr<TFormulaList> library = [] {
        char pattern[] = "/tmp/verdimet-fuzz-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created
        // folder's path.
        if (!mkdtemp(pattern)) std::abort();
        scratchFolder() = pattern;
        std::atexit(removeScratchFolder);
        for (const char* sub : {"config", "protocols"})
            fs::copy(fs::path(VERDIMET_SOURCE_DIR) / sub, scratchFolder() / sub,
                     fs::copy_options::recursive);
        auto list = std::make_unique<TFormulaList>();
        list->load(catalogueFile(scratchFolder().string()));
        return list;
    }();
}

void walkAndShow(TVerdimetRecord10a& record) {
    loadFormulaLibrary();
    TRecordWalk walk(&record);
    try {
        walk.walkRecord();
    } catch (const ko::Exception&) {
        // An invalid image ends the walk with an error; the values before it stay.
    }
    for (const auto& value : walk.values()) {
        try {
            walk.columnText(*value);
            value->cellContent();
        } catch (const ko::Exception&) {
            // A nitrogen reading without its calibration names the fault instead.
        }
    }
    // The export is written to a stream that is dropped at return, so only the writing itself is
    // exercised.
    ko::TMStream exported;
    writeExport(exported, "document", walk.values(),
                wfSourceData | wfComputedValues | wfGps | wfDescription);
}

TInputStream::TInputStream(const uint8_t* data, size_t size)
    : ko::TMStream(copyOf(data, size), int(size), ownsBuffer) {}

}  // namespace verdimet::fuzz
