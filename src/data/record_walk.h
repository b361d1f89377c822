// Turning a record's memory image into the measured values a record view shows: the parser's
// handlers, the protocol measurement still collecting data, formulas, GPS positions and the
// plan of the graph pages. The view owns one walk and draws what it decides; the command line
// uses it without a view.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/compiled_formulas.h"
#include "data/general_settings.h"
#include "data/measure_value.h"
#include "data/records.h"

namespace verdimet {

// A graph page of the view: one chart that one or more measured transients share.
struct TGraphPage {
    std::string caption;  // "Graph:" followed by the time text of the value that opened it
    int seriesCount = 0;
};

// Where and how one measured value's transient is drawn.
struct TGraphPlan {
    int page = 0;              // index into the walk's graph pages
    bool newPage = false;      // this value opens the page
    int series = 0;            // the page's series count before this series
    TColor color = 0;          // palette entry `series` mod 21
    bool logarithmic = false;  // a logarithmic time axis: the title names an OJIP protocol
    std::string legend;        // graphLegend of the value
};

// A graph legend entry of a measured value: its time, its protocol and, when it has one, the
// description ("14.05.2024 08:30:12 OJIP - pea, shade"), so curves of one leaf read apart.
std::string graphLegend(const TMeasureValue& value, const std::string& description);
inline std::string graphLegend(const TMeasureValue& value) {
    return graphLegend(value, value.description);
}

// The colour of the n-th series put on a chart; the palette repeats after 21 colours.
TColor seriesColor(int n);

// What a value's column shows in its Index, Time, GPS and ID lines.
struct TColumnText {
    std::string index, time, gps, id;
};

// A value left out of the list because its data or formulas failed.
struct TDroppedValue {
    TPackedTime time = 0;
    std::string title;
    std::string error;
};

// The formula documents of a measured value and the values before it in its chain, appended to
// the queue in chain order.
using TFormulaLookup = std::function<void(TMeasureValue&, TMeasureValue::TFormulaQueue&)>;

class TRecordWalk {
  public:
    // Shown when a record merged into an open one cannot be walked.
    static constexpr const char* kDataWrongMessage = "Data from device is wrong";

    enum class TAddResult {
        declined,  // not a memory-image record: nothing changed
        taken,
        takenWithError  // appended, but walking it failed; the values before the fault stay
    };

    // The walk holds a reference to the record. It takes "GPS Visible" from the settings now;
    // "Single" graph and "Inverted" are read whenever they are needed.
    explicit TRecordWalk(TVerdimetRecord10a* record,
                         const TGeneralSettings& settings = settingsInForce());
    ~TRecordWalk();
    TRecordWalk(const TRecordWalk&) = delete;
    TRecordWalk& operator=(const TRecordWalk&) = delete;

    // Walks the whole record once, as the view does when it is built. Errors of the parser and
    // of unexpected entries end the walk and propagate; an undecodable image (TImageError)
    // goes to onUndecodable first.
    void walkRecord();
    // Appends another record and walks only what it brought; its values follow the existing
    // ones. A failed walk is logged and reported as takenWithError.
    TAddResult addData(ko::TBase* other);
    // Merges the fixes into the record's GPS log and gives every value its position again.
    // False when the record keeps no GPS log.
    bool attachGps(const TGPSData& log);
    // Replaces the record's GPS log and gives every value its position again. False when the
    // record keeps no GPS log.
    bool replaceGps(const TGPSData& log);

    // The position text for a time: the fix within a minute, or "".
    std::string gpsTextFor(TPackedTime time) const;
    TColumnText columnText(const TAnyValue& value) const;
    // Stores an edited description in the value of the grid column and in the record; false,
    // with nothing changed, when the record has no description at that position.
    bool setDescription(int column, const std::string& text);

    const std::vector<std::unique_ptr<TAnyValue>>& values() const { return values_; }
    // The value of grid column k (value k - 1), or null for the title column and beyond.
    TAnyValue* valueAt(int column) const;
    const std::vector<TGraphPage>& graphPages() const { return pages_; }
    const std::vector<TDroppedValue>& droppedValues() const { return dropped_; }
    TVerdimetRecord10a& record() const { return *record_; }
    bool gpsVisible() const { return gpsVisible_; }

    // Hooks for the view. onWalkStart and onWalkEnd bracket every walk, also a merge whose walk
    // failed (the grid widens once and takes its final size after); onValueAdded follows a
    // value into the list; onGraph draws a measured value's transient as planned, and a failure
    // there drops the value.
    std::function<void()> onWalkStart;
    std::function<void(TAnyValue&)> onValueAdded;
    std::function<void(TMeasureValue&, const TGraphPlan&)> onGraph;
    std::function<void()> onWalkEnd;
    // Receives an image (the record, or a record merged by addData) that cannot be decoded,
    // before the walk's error goes on, so that its bytes can be kept. An error it raises takes
    // the place of the walk's.
    std::function<void(TVmData& image)> onUndecodable;
    // Where formula documents come from: the process-wide formula library unless replaced.
    TFormulaLookup formulas;

  private:
    // Walks an image whose bytes lie at `base` in the record's image.
    void walk(TVmData& image, int base);
    // The handler of an entry that is one value: the measurement before it is complete, and a
    // TValue of the current time and the entry's fields follows it into the list.
    template <class TValue>
    auto valueMaker() {
        return [this](auto... fields) {
            flush();
            addEntryValue(std::make_unique<TValue>(currentTime_, fields...));
        };
    }
    void flush();
    // Adds a value made of the entry being parsed, which is its span.
    void addEntryValue(std::unique_ptr<TAnyValue> value);
    void add(std::unique_ptr<TAnyValue> value);
    // The entry being parsed, in the record's image.
    TImageSpan entrySpan() const;
    // Decodes the transient, computes the results and plans the graph; raises on any failure.
    void completeMeasurement(TMeasureValue& value);
    TGraphPlan planGraph(const TMeasureValue& value);
    void placeValues();

    void handleProtocol(const TProtocol* protocol);
    void handleData(uint8_t tag, const uint8_t* bytes, int length);
    void handleFloat(uint8_t tag, float value);
    void handleALAI(uint8_t tag, int value);

    ko::TRef<TVerdimetRecord10a> record_;
    const TGeneralSettings& settings_;
    const bool gpsVisible_;
    std::vector<std::unique_ptr<TAnyValue>> values_;
    std::unique_ptr<TMeasureValue> pending_;
    TPackedTime currentTime_ = 0;
    const TVmDataEvent* parsing_ = nullptr;  // the running walk's sink (its entry), during a walk
    int imageBase_ = 0;                      // where the image walked lies in the record's image
    std::vector<TGraphPage> pages_;
    int currentPage_ = -1;
    std::vector<TDroppedValue> dropped_;
    TFormulaCache compiled_;  // the formula documents, compiled once for all the values
};

// The value's title, as its column names it: for a nitrogen reading whose calibration the
// record lacks, the fault.
std::string columnTitle(const TAnyValue& value);

// The formula documents the process-wide formula library holds for a value's chain.
void libraryFormulas(TMeasureValue& value, TMeasureValue::TFormulaQueue& queue);

}  // namespace verdimet
