// A measurement made by running a measuring protocol: its raw data entries, the transient they
// decode into, and the parameters its formula sets compute from it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/anyvalue.h"
#include "data/protocol.h"

namespace ko {
class TXmlNode;
}

namespace verdimet {

class TFormulaCache;

// The name of a result. The formula documents name the same results for every measurement of a
// protocol, so each name is kept once for the process (names come only from the configuration,
// so there are few) and a result holds a pointer to it.
class TResultName {
  public:
    TResultName();
    TResultName(const std::string& text);  // NOLINT: a name is made from its text anywhere
    TResultName(const char* text) : TResultName(std::string(text)) {}

    const std::string& str() const { return *text_; }
    operator const std::string&() const { return *text_; }  // NOLINT: used as its text
    const char* c_str() const { return text_->c_str(); }

    friend bool operator==(const TResultName& a, const TResultName& b) {
        return a.text_ == b.text_;
    }
    friend bool operator==(const TResultName& a, const std::string& b) { return *a.text_ == b; }
    friend bool operator==(const TResultName& a, const char* b) { return *a.text_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const TResultName& name) {
        return out << *name.text_;
    }

  private:
    const std::string* text_;
};

class TMeasureValue : public TAnyValue {
  public:
    struct TMData {
        int id;  // the data entry's tag: 8, 13, 130, 132, 139 or 140
        std::vector<uint8_t> bytes;
        int length() const { return int(bytes.size()); }
    };

    // A result: a record of thousands of measurements holds some 200,000, so it is kept small
    // (its name is shared, the formula's text is the compiled formula's).
    struct TNumInfo {
        TResultName name;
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
    // Drops the blocks (the chain's too) once they are decoded: the record holds their bytes.
    void releaseBlocks();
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
    // The results scrolled up by resultScroll pixels (a drag over the grid) are left out.
    void paint(TCanvas& canvas, const ko::TRect& cell, int resultScroll = 0) override;

    std::vector<TMData> blocks;
    std::vector<TNumInfo> results;
    std::unique_ptr<TMeasureValue> previous;
    TProtocol protocol;
    std::vector<int32_t> times;
    std::vector<int32_t> samples;
    void* page = nullptr;       // the record view's page showing the graph
    TSeries* series = nullptr;  // the curve drawn for this value

  private:
    void reserveSamples();
};

}  // namespace verdimet
