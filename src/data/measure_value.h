// A measurement made by running a measuring protocol: its raw data entries, the transient they
// decode into, and the parameters its formula sets compute from it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/anyvalue.h"
#include "data/protocol.h"

namespace ko {
class TXmlNode;
}

namespace verdimet {

class TFormulaCache;

class TMeasureValue : public TAnyValue {
  public:
    struct TMData {
        int id;  // the data entry's tag: 8, 13, 130, 132, 139 or 140
        std::vector<uint8_t> bytes;
        int length() const { return int(bytes.size()); }
    };

    struct TNumInfo {
        std::string name;
        std::string term;  // the whole formula text: variable, equals sign, expression
        double value = 0;
        bool visible = true;
        bool exported = false;
        int accuracy = 3;
        // The value as the grid prints it: `accuracy` digits after the point.
        std::string text() const;
    };

    // Formula documents, one per value of a chain: this value's first, then its previous'.
    using TFormulaQueue = std::deque<const ko::TXmlNode*>;

    // A transient can hold at most this many samples; more is a corrupt image.
    static constexpr size_t kMaxSamples = 1 << 20;

    TMeasureValue(TPackedTime time, const TProtocol& protocol);
    // The next protocol of a chain: takes the time stamp and ownership of the value before it.
    TMeasureValue(const TProtocol& protocol, std::unique_ptr<TMeasureValue> previous);

    void addBlock(int id, const uint8_t* bytes, int length);
    // Decodes the blocks into times and samples by walking the protocol (previous first).
    // With inverted, every series sample v becomes 4095 - v.
    void parseData(bool inverted);
    // As above with the "Inverted" option in force.
    void parseData();
    // Computes the results with the formula documents of the queue (previous first, and its
    // exported results become variables of this one's formulas), each document compiled for
    // this call alone.
    void compute(TFormulaQueue& queue);
    // The same with the documents compiled in the cache, once for all the values using it.
    void compute(TFormulaQueue& queue, TFormulaCache& cache);
    // Adds the transient to a chart series; appends the time unit ("[ms]" or "[s]") to unit.
    void fillSeries(TSeries& series, TColor color, std::string& unit) const;

    std::string title() const override { return protocol.displayName(); }
    TCellContent cellContent() const override;
    void paint(TCanvas& canvas, const ko::TRect& cell) override;

    // Pixels by which every measurement cell's results are scrolled up (set by dragging).
    static int parameterScroll;

    std::vector<TMData> blocks;
    std::vector<TNumInfo> results;
    std::unique_ptr<TMeasureValue> previous;
    TProtocol protocol;
    std::vector<int32_t> times;
    std::vector<int32_t> samples;
    void* page = nullptr;       // the record view's page showing the graph
    TSeries* series = nullptr;  // the curve drawn for this value
};

}  // namespace verdimet
