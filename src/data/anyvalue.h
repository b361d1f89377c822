// The root of every measured value shown in a record view's columns.
#pragma once

#include <cstdint>
#include <string>

#include "data/canvas.h"
#include "data/timestamp.h"
#include "foundation/stream.h"

namespace verdimet {

// Which columns an export row holds.
enum WriteFlags : uint8_t {
    wfSelectedOnly = 1,
    wfSourceData = 2,
    wfComputedValues = 4,
    wfGps = 8,
    wfDescription = 16,
};

// The difference of two readings in the instrument's 32-bit arithmetic: the readings of the wide
// entries span the whole range, and a difference beyond it wraps around.
inline int32_t readingDifference(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}

// Where a value's entries lie in its record's image: a single reading's one entry, or a protocol
// measurement's protocol and data entries (its whole chain), which follow each other.
struct TImageSpan {
    int offset = 0;
    int length = 0;
};

class TAnyValue {
  public:
    explicit TAnyValue(TPackedTime time) : time(time) {}
    virtual ~TAnyValue() = default;
    TAnyValue(const TAnyValue&) = delete;
    TAnyValue& operator=(const TAnyValue&) = delete;

    // Draws the value into a grid cell; a measurement's results scrolled up by resultScroll
    // pixels (the grid's drag) are left out.
    virtual void paint(TCanvas& canvas, const ko::TRect& cell, int /*resultScroll*/ = 0) {
        paintCell(canvas, cell, cellContent());
    }
    // The root writes the time text and a tab, then with wfGps the GPS text and a tab; the kinds
    // that export rows add their columns.
    virtual void writeRow(ko::TStream& stream, uint8_t flags);
    virtual std::string title() const = 0;
    // What the value's grid cell shows.
    virtual TCellContent cellContent() const = 0;

    // The GPS text of an export: line feeds become blanks, "NA" when there is no position.
    std::string gpsText() const;

    TPackedTime time;
    int index = 0;
    std::string gps;
    std::string description;
    TImageSpan span;  // set by the record walk
};

}  // namespace verdimet
