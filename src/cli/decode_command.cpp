#include <cstdio>

#include "cli/commands.h"
#include "data/vmdata.h"
#include "foundation/base.h"
#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/storable.h"

namespace verdimet::cli {

namespace {

// Prints one line per entry of the image, in image order.
void printEntries(TVmData& image) {
    int index = 0;
    std::string time = "-";
    auto line = [&](const std::string& what) {
        std::printf("%5d  %-22s %s\n", ++index, time.c_str(), what.c_str());
    };
    TVmDataEvent sink;
    sink.onTime = [&](const TPackedTime* t) { time = timeText(*t); };
    sink.onFo = [&](int a, int b) { line(ko::formatText("Fo      %d %d", a, b)); };
    sink.onFt = [&](int a, int b) { line(ko::formatText("Ft      %d %d", a, b)); };
    sink.onQY = [&](int a, int b, int c, int d) {
        line(ko::formatText("QY      %d %d %d %d", a, b, c, d));
    };
    sink.onProtocol = [&](const TProtocol* p) {
        line(ko::formatText("protocol %s (%d program bytes)", p->displayName().c_str(),
                            p->length()));
    };
    sink.onData = [&](uint8_t tag, const uint8_t*, int n) {
        line(ko::formatText("data    tag %d, %d bytes", tag, n));
    };
    sink.onPRI = [&](int a, int b) { line(ko::formatText("PRI     %d %d", a, b)); };
    sink.onNDVI = [&](int a, int b) { line(ko::formatText("NDVI    %d %d", a, b)); };
    sink.onMURPI = [&](int a, int b, int c, int d) {
        line(ko::formatText("MURPI   %d %d %d %d", a, b, c, d));
    };
    sink.onOD = [&](uint8_t tag, int a, int b, int c) {
        line(ko::formatText("OD%d    %d %d %d", tag, a, b, c));
    };
    sink.onN = [&](uint8_t kind, float v) { line(ko::formatText("N       kind %d %g", kind, v)); };
    sink.onFloat = [&](uint8_t tag, float v) { line(ko::formatText("float%d %g", tag, v)); };
    sink.onPAR = [&](int v) { line(ko::formatText("PAR     %d", v)); };
    sink.onALAI = [&](uint8_t tag, int v) { line(ko::formatText("ALAI%d  %d", tag, v)); };
    sink.onBWI = [&](uint8_t code, int a, int b, int c) {
        line(ko::formatText("BWI     code %d: %d %d %d", code, a, b, c));
    };
    image.parse(sink);
}

}  // namespace

int runDecode(const DecodeOptions& options) {
    ko::TFStream in(options.file, "r");
    if (options.image) {
        std::vector<uint8_t> bytes(size_t(in.size()));
        in.read(bytes.data(), int(bytes.size()));
        TVmData image(std::move(bytes));
        printEntries(image);
        return 0;
    }
    auto object = ko::TRef<ko::TBase>::adopt(ko::loadObject(in));
    printEntries(*object->as<TVmData>());
    return 0;
}

}  // namespace verdimet::cli
