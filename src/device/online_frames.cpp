/*
 * Reads the instrument's on-line lists byte by byte and builds the frames the on-line windows
 * send. TListParser caps the bytes and items of a list. For each item it walks a list of expected
 * fields, which subclasses fill in startItem and extend in fieldDone. Finished byte and word
 * fields go to numbers_, code and text fields go to texts_, and endItem turns them into an item. A
 * zero byte where an item would start ends the list. The frame builders raise on bad input before
 * building anything.
 */
#include "device/online_frames.h"

#include <cstdio>

#include "data/calendar.h"
#include "foundation/log.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

// Item types of the control list.
enum : uint8_t { kSwitch = 1, kValue = 2, kClock = 3, kChoice = 4 };

}  // namespace

std::string listEndText(TListEnd end, size_t items) {
    switch (end) {
        case TListEnd::complete:
            return "";
        case TListEnd::stopped:
            // A list that stops with no items means the instrument never answered at all.
            return items == 0
                       ? "the instrument did not answer"
                       : ko::formatText("the instrument stopped sending after %zu items", items);
        case TListEnd::tooLong:
            return ko::formatText(
                "the list is longer than an instrument sends (%zu bytes or %zu items); only the "
                "first %zu items are kept",
                kMaxListBytes, kMaxListItems, items);
        case TListEnd::noPort:
            return "the port is not open";
    }
    return "";
}

size_t TListParser::feed(const uint8_t* bytes, size_t count) {
    size_t used = 0;
    while (used < count && !finished_) {
        // The cap is tested before a byte is taken, so exactly kMaxListBytes bytes are parsed and
        // the next byte marks the overflow. The returned count shows the caller where parsing
        // stopped.
        if (taken_ == kMaxListBytes) {
            overflowed_ = finished_ = true;
            break;
        }
        ++taken_;
        take(bytes[used++]);
    }
    return used;
}

void TListParser::take(uint8_t byte) {
    if (!inItem_) {
        // A zero byte still ends the list normally even when the item cap is reached. Only a
        // nonzero start byte beyond the cap counts as overflow.
        if (byte != 0 && itemCount() >= kMaxListItems) {
            overflowed_ = finished_ = true;
            return;
        }
        fields_.clear();
        next_ = 0;
        numbers_.clear();
        texts_.clear();
        // startItem returning false (the zero end marker) finishes the list. That byte is taken
        // but starts no item.
        if (!startItem(byte)) {
            finished_ = true;
            return;
        }
        inItem_ = true;
    } else {
        switch (fields_[next_]) {
            case TField::byte:
                field_ += char(byte);
                break;
            case TField::word:
            case TField::code:
                field_ += char(byte);
                // A word or code field needs two bytes. After the first byte it waits in field_
                // until the second arrives.
                if (field_.size() < 2) return;
                break;
            case TField::text:
                // A text field ends at its zero byte. Bytes beyond kMaxItemText are dropped and
                // the field is marked cut, and each cut field adds one to cutTexts_.
                if (byte != 0) {
                    if (field_.size() < kMaxItemText)
                        field_ += char(byte);
                    else
                        fieldCut_ = true;
                    return;
                }
                break;
        }
        completeField();
    }
    // This is also reached right after the start byte, so an item whose startItem expects no
    // fields ends with that byte.
    if (next_ == fields_.size()) {  // every field has come (or the item has none)
        inItem_ = false;
        endItem();
    }
}

void TListParser::completeField() {
    const auto* b = reinterpret_cast<const uint8_t*>(field_.data());
    switch (fields_[next_]) {
        case TField::byte:
            numbers_.push_back(b[0]);
            break;
        case TField::word:
            // For example, the bytes 0x01 0x2C give 300.
            numbers_.push_back(b[0] << 8 | b[1]);  // big-endian
            break;
        case TField::code:
        case TField::text:
            texts_.push_back(field_);
            break;
    }
    if (fieldCut_) ++cutTexts_;
    field_.clear();
    fieldCut_ = false;
    ++next_;
    // fieldDone runs after next_ has advanced and the value is stored, so fields it appends are in
    // place before take tests for the item's end.
    fieldDone();
}

void TListParser::expect(std::initializer_list<TField> fields) {
    fields_.insert(fields_.end(), fields);
}

void TListParser::expect(TField field, size_t count) {
    fields_.insert(fields_.end(), count, field);
}

bool TControlListParser::startItem(uint8_t type) {
    if (type == 0) return false;
    type_ = type;
    using F = TField;
    // The byte after the type is read and dropped for every type. For an unknown type it is the
    // only field read before endItem skips the item.
    expect({F::byte});  // read and ignored
    switch (type) {
        case kSwitch:
            expect({F::byte, F::code, F::text, F::text, F::text});
            break;
        case kValue:
            expect({F::word, F::code, F::text, F::text, F::word, F::word});
            break;
        case kClock:
            expect({F::word, F::byte, F::byte, F::byte, F::byte, F::byte, F::byte});
            break;
        case kChoice:
            expect({F::byte, F::code, F::text, F::byte});  // the labels follow the count
            break;
        default:
            break;  // nothing more is read for a type the program does not know
    }
    return true;
}

void TControlListParser::fieldDone() {
    // The fifth field of a choice is its count of labels, which follow it.
    if (type_ == kChoice && numbers_.size() == 3 && texts_.size() == 2)
        expect(TField::text, size_t(numbers_[2]));
}

void TControlListParser::endItem() {
    // Each text field pushes only to texts_, so the number and text indices run apart. For
    // example, a value item gives n = {ignored, word, min, max} and t = {code, text, text}.
    const std::vector<int>& n = numbers_;  // n[0] is the ignored byte
    const std::vector<std::string>& t = texts_;
    switch (type_) {
        case kSwitch:
            items_.push_back(SSwitch{n[1], t[0], t[1], t[2], t[3]});
            break;
        case kValue:
            // A range that holds no number is no control: nothing could be offered or sent.
            if (n[2] > n[3])
                skipItem();
            else
                items_.push_back(SValue{n[1], t[0], t[1], t[2], n[2], n[3]});
            break;
        case kClock:  // n[1] is a word the instrument does not use
            items_.push_back(SClock{n[2], n[3], n[4], n[5], n[6], n[7]});
            break;
        case kChoice:
            items_.push_back(SChoice{n[1], t[0], t[1], {t.begin() + 2, t.end()}});
            break;
        default:
            skipItem();
            break;
    }
}

bool TProtocolListParser::startItem(uint8_t id) {
    if (id == 0) return false;
    id_ = id;
    expect({TField::text});
    return true;
}

void TProtocolListParser::endItem() {
    items_.push_back(SProtocol{id_, texts_[0]});
}

bool clockItemValid(const SClock& clock) {
    // The clock sends a two-digit year, 0 to 99, read as 2000 to 2099.
    return clock.year >= 0 && clock.year <= 99 && isValidDateTime(clockItemTime(clock));
}

TTimeFields clockItemTime(const SClock& clock) {
    return {2000 + clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second};
}

std::string controlsRequestFrame() {
    // The length 3 takes the literal's terminating zero into the frame: 'D', 'I', '\0'.
    return std::string("DI", 3);
}

std::string protocolsRequestFrame() {
    return std::string("GP", 3);
}

std::string setControlFrame(const TControlCode& code, int value) {
    if (code.size() != 2)
        ko::raiseError("setControlFrame -> a control code is two bytes, not %zu", code.size());
    if (value < 0)
        ko::raiseError("setControlFrame -> a control takes no negative value (%d)", value);
    // For example, value 57 gives "DS", the two code bytes, "57" and a closing zero byte.
    return "DS" + code + std::to_string(value) + '\0';
}

std::string clockFrame(const TTimeFields& time) {
    if (time.year < 2000 || time.year > 2099 || !isValidDateTime(time))
        ko::raiseError(
            "clockFrame -> %04d-%02d-%02d %02d:%02d:%02d is no date and time the instrument's "
            "clock can take (2000 to 2099)",
            time.year, time.month, time.day, time.hour, time.minute, time.second);
    // After the check, time.year - 2000 is 0 to 99, so every field prints as two digits.
    char digits[32];  // twelve digits for the checked fields
    std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d", time.year - 2000, time.month,
                  time.day, time.hour, time.minute, time.second);
    return std::string("DSTM") + digits + '\0';
}

std::string startProtocolFrame(uint8_t id) {
    // The id goes out as one raw byte, not as digits. For example, id 3 gives 'R', 'P', 0x03,
    // '\0'.
    return std::string("RP") + char(id) + '\0';
}

std::string frameText(const std::string& frame) {
    return ko::escapedText(frame);
}

}  // namespace verdimet
