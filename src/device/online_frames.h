// The frames of on-line control, without a port: the instrument's list of adjustable controls
// (the reply to "DI") and of measuring protocols (the reply to "GP"), parsed as their bytes
// arrive, and the commands that set a control ("DS"), the clock ("DSTM") or start a protocol
// ("RP").
//
//     TControlListParser parser;
//     while (!parser.finished() && (n = receiveSome(buffer)) > 0)
//         parser.feed(buffer, n);        // takes bytes up to the list's end, no further
//     for (const TControlItem& item : parser.items()) ...
//
// Texts are kept as the instrument sends them (Windows Latin-1 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "data/timestamp.h"

namespace verdimet {

// A control code: two bytes the instrument names a control by, sent back unchanged in "DS".
using TControlCode = std::string;

// An on/off control. Its alternatives are offered as 0 then 1; state is the one selected.
struct SSwitch {
    int state = 0;
    TControlCode code;
    std::string caption;
    std::string label1;  // alternative 1
    std::string label0;  // alternative 0
    bool operator==(const SSwitch&) const = default;
};

// A number the user sets between minimum and maximum (16 bits, unsigned).
struct SValue {
    int value = 0;
    TControlCode code;
    std::string caption;
    std::string unit;  // may be empty
    int minimum = 0;
    int maximum = 0;
    bool operator==(const SValue&) const = default;
};

// The instrument's clock as it reads it; year counts from 2000.
struct SClock {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const SClock&) const = default;
};

// One of a list of labels; selected counts from 0.
struct SChoice {
    int selected = 0;
    TControlCode code;
    std::string caption;
    std::vector<std::string> labels;
    bool operator==(const SChoice&) const = default;
};

// A measuring protocol the instrument can start; id is never 0.
struct SProtocol {
    uint8_t id = 0;
    std::string name;
    bool operator==(const SProtocol&) const = default;
};

using TControlItem = std::variant<SSwitch, SValue, SClock, SChoice>;

// What the lists may hold. An instrument lists a few dozen controls and protocols with short
// captions; bytes beyond these bounds are not from one.
inline constexpr size_t kMaxListBytes = 64 * 1024;
inline constexpr size_t kMaxListItems = 256;
// Longer texts keep their first characters; the rest is read and dropped.
inline constexpr size_t kMaxItemText = 255;

// How a list reading ended.
enum class TListEnd {
    complete,  // its terminating byte came
    stopped,   // the instrument stopped sending in the middle (or never began)
    tooLong,   // it passed kMaxListBytes or kMaxListItems
    noPort,    // the port is not open
};

// A line for the log and for the user: what happened to the list (e.g. "it stopped after 3
// items"). Empty for a complete list.
std::string listEndText(TListEnd end, size_t items);

// Parses a list item by item as its bytes arrive. The items read so far stay available
// whatever happens next; an item cut off in the middle is not among them.
class TListParser {
  public:
    virtual ~TListParser() = default;

    // Takes bytes up to the end of the list and returns how many it took: fewer than count
    // once the list has ended or passed its bounds.
    size_t feed(const uint8_t* bytes, size_t count);
    // The terminator came, or a bound was passed (then overflowed()).
    bool finished() const { return finished_; }
    bool overflowed() const { return overflowed_; }
    // Items skipped (a type the program does not know, a value whose minimum lies above its
    // maximum), and texts cut at kMaxItemText.
    int skippedItems() const { return skipped_; }
    int cutTexts() const { return cutTexts_; }

  protected:
    enum class TField { byte, word, code, text };

    // A list byte outside any item: starts an item (true, having named its fields with
    // expect) or ends the list (false).
    virtual bool startItem(uint8_t first) = 0;
    // A field of the current item has come (in numbers_ or texts_); it may expect more.
    virtual void fieldDone() {}
    // Every field of the current item has come.
    virtual void endItem() = 0;
    virtual size_t itemCount() const = 0;

    // Fields that follow, in order, after those already expected for the current item.
    void expect(std::initializer_list<TField> fields);
    void expect(TField field, size_t count);
    void skipItem() { ++skipped_; }

    // The fields received for the current item: numbers (bytes and words) and texts (codes
    // and texts), each in order of arrival.
    std::vector<int> numbers_;
    std::vector<std::string> texts_;

  private:
    void take(uint8_t byte);
    void completeField();

    std::vector<TField> fields_;  // of the current item
    size_t next_ = 0;             // the field being received
    bool inItem_ = false;
    std::string field_;  // its bytes so far
    bool fieldCut_ = false;
    size_t taken_ = 0;
    bool finished_ = false;
    bool overflowed_ = false;
    int skipped_ = 0;
    int cutTexts_ = 0;
};

// The reply to "DI": items each made of a type byte, an ignored byte and the type's fields;
// a type byte of 0 ends it.
class TControlListParser : public TListParser {
  public:
    const std::vector<TControlItem>& items() const { return items_; }
    std::vector<TControlItem> takeItems() { return std::move(items_); }

  private:
    bool startItem(uint8_t type) override;
    void fieldDone() override;
    void endItem() override;
    size_t itemCount() const override { return items_.size(); }

    int type_ = 0;
    std::vector<TControlItem> items_;
};

// The reply to "GP": entries each made of an id byte and a name; an id of 0 ends it.
class TProtocolListParser : public TListParser {
  public:
    const std::vector<SProtocol>& items() const { return items_; }
    std::vector<SProtocol> takeItems() { return std::move(items_); }

  private:
    bool startItem(uint8_t id) override;
    void endItem() override;
    size_t itemCount() const override { return items_.size(); }

    uint8_t id_ = 0;
    std::vector<SProtocol> items_;
};

// Whether a clock item holds a date and time that can be shown: a real calendar date in 2000 to
// 2099 and a time of day. Otherwise the computer's clock is shown in its place.
bool clockItemValid(const SClock& clock);
// Its date and time with the full year.
TTimeFields clockItemTime(const SClock& clock);

// The requests, each with its zero byte: "DI" and "GP".
std::string controlsRequestFrame();
std::string protocolsRequestFrame();
// "DS", the code, the value in decimal digits, a zero byte. A switch or choice sends its
// selected index this way: one digit up to 9, more for a choice of more than ten labels.
// Raises when the code is not two bytes or the value is negative.
std::string setControlFrame(const TControlCode& code, int value);
// "DSTM", yymmddhhnnss, a zero byte (17 bytes). Raises when the fields are no date and time
// in 2000 to 2099.
std::string clockFrame(const TTimeFields& time);
// "RP", the protocol's id byte, a zero byte (4 bytes).
std::string startProtocolFrame(uint8_t id);

// A frame as a log line shows it: printable bytes as they are, others as \xNN.
std::string frameText(const std::string& frame);

}  // namespace verdimet
