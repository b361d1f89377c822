/*
 * Turns each value of a document into one TMeasurement of a set. A document with a record walk has
 * every walked value added through addValue; otherwise its legacy items are numbered from 1.
 * addValue fills the common fields, then adds either a protocol measurement's visible results,
 * transient and rise levels, or another value's table-export figures. Names and descriptions are
 * converted from Windows Latin-1 to UTF-8 on the way.
 */
#include "analysis/document_measurements.h"

#include <cmath>

#include "data/calendar.h"
#include "exchange/value_table.h"
#include "foundation/base.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

using ko::windowsLatin1ToUtf8;

void addValue(TMeasurementSet& set, const TRecordWalk& walk, const TAnyValue& value,
              const std::string& source) {
    TMeasurement& m = set.add();
    m.source = source;
    m.index = value.index;
    // A time of 0 means unstamped: seconds and time then keep their defaults.
    if (value.time != 0) {
        m.seconds = stampSeconds(value.time);
        m.time = isoTimeText(value.time);
    }
    // Named from the dynamic type through typeid, so a derived value class is reported under its
    // own name.
    m.kind = ko::className(typeid(value));
    m.description = windowsLatin1ToUtf8(value.description);
    if (const auto position = valuePosition(walk, value))
        m.latitudeLongitude = std::make_pair(position->latitude, position->longitude);
    if (const auto* measured = dynamic_cast<const TMeasureValue*>(&value)) {
        m.protocol = windowsLatin1ToUtf8(measured->protocol.displayName());
        for (const TMeasureValue::TNumInfo& result : measured->results)
            if (result.visible) set.setValue(m, windowsLatin1ToUtf8(result.name), result.value);
        m.timeUs.assign(measured->times.begin(), measured->times.end());
        m.signal.assign(measured->samples.begin(), measured->samples.end());
        m.levels = riseLevels(*measured);
        // Returning here keeps protocol measurements out of the figure path below.
        return;
    }
    const std::string title = windowsLatin1ToUtf8(walk.columnText(value).id);
    // A word (a BWI risk, a plant's name) has no number; a figure that could not be computed
    // is NaN and counts as missing like an absent one.
    for (const TValueFigure& figure : valueFigures(value, title))
        if (!std::isnan(figure.number)) set.setValue(m, figure.column(), figure.number);
}

}  // namespace

// Every result is offered to takeRiseLevel, visible or not, and the level is picked by the
// result's name.
TRiseLevels riseLevels(const TMeasureValue& value) {
    TRiseLevels levels;
    for (const TMeasureValue::TNumInfo& result : value.results)
        takeRiseLevel(levels, result.name, result.value);
    return levels;
}

void addWalkMeasurements(TMeasurementSet& set, const TRecordWalk& walk, const std::string& source) {
    for (const auto& value : walk.values())
        addValue(set, walk, *value, source);
}

void addDocumentMeasurements(TMeasurementSet& set, const TDocument& document,
                             const std::string& source) {
    if (document.walk) {
        addWalkMeasurements(set, *document.walk, source);
        return;
    }
    for (size_t i = 0; i < document.legacyItems.size(); ++i) {
        const TLegacyItem& item = document.legacyItems[i];
        TMeasurement& m = set.add();
        m.source = source;
        m.index = int(i) + 1;
        m.kind = "TLegacyItem";
        // An ft item's number goes under Ft, and every other kind's under QY.
        set.setValue(m, item.kind == TLegacyItem::ft ? "Ft" : "QY", item.number());
    }
}

}  // namespace verdimet
