// The lists of controls and protocols parsed from bytes, and the frames of on-line control,
// without a port.
#include <gtest/gtest.h>

#include <string>

#include "device/online_frames.h"
#include "support/test_support.h"

using namespace verdimet;
using testing_support::errorText;

namespace {

// Builds a control or protocol list as the instrument sends it.
class ListBytes {
  public:
    // Each builder call appends to one byte string and returns the builder, so a whole list reads
    // as one chain of calls in the order the instrument sends it.
    ListBytes& byte(int b) {
        bytes_ += char(b);
        return *this;
    }
    // A word goes high byte first, so 258 becomes the bytes 1 and 2; the test of unsigned
    // big-endian words depends on this order.
    ListBytes& word(int w) { return byte(w >> 8).byte(w & 0xFF); }
    // A text ends in one zero byte, the terminator the parser looks for.
    ListBytes& text(const std::string& t) {
        bytes_ += t;
        return byte(0);
    }
    // Raw bytes get no terminator; control codes go in this way, exactly as given.
    ListBytes& raw(const std::string& r) {
        bytes_ += r;
        return *this;
    }
    // A switch is type 1, a fixed second byte, its state, the two-byte code, then caption, the
    // label for 1 and the label for 0, in that order.
    ListBytes& switchItem(int state, const std::string& code, const std::string& caption,
                          const std::string& label1, const std::string& label0) {
        return byte(1).byte(0x55).byte(state).raw(code).text(caption).text(label1).text(label0);
    }
    // A value is type 2, a zero byte, the current value as a word, the code, caption and unit,
    // then the minimum and the maximum as words.
    ListBytes& valueItem(int value, const std::string& code, const std::string& caption,
                         const std::string& unit, int minimum, int maximum) {
        return byte(2).byte(0).word(value).raw(code).text(caption).text(unit).word(minimum).word(
            maximum);
    }
    // The clock has no code and no texts: type 3, a zero byte, a word of all ones, then year
    // within the century, month, day, hour, minute and second, one byte each.
    ListBytes& clockItem(int y, int mo, int d, int h, int mi, int s) {
        return byte(3).byte(0).word(0xFFFF).byte(y).byte(mo).byte(d).byte(h).byte(mi).byte(s);
    }
    // A choice puts its selected index before its code and caption, then one count byte and that
    // many labels, so the count can be at most 255.
    ListBytes& choiceItem(int selected, const std::string& code, const std::string& caption,
                          const std::vector<std::string>& labels) {
        byte(4).byte(0).byte(selected).raw(code).text(caption).byte(int(labels.size()));
        for (const auto& label : labels)
            text(label);
        return *this;
    }
    // A protocol entry is its id byte and its name; end() writes the zero byte that closes either
    // kind of list.
    ListBytes& protocol(int id, const std::string& name) { return byte(id).text(name); }
    ListBytes& end() { return byte(0); }

    const std::string& str() const { return bytes_; }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes_.data()); }
    size_t size() const { return bytes_.size(); }

  private:
    std::string bytes_;
};

// Two switches, a value, the clock and a choice, in that order.
ListBytes exampleControls() {
    ListBytes list;
    list.switchItem(1, "SN", "Sound", "On", "Off")
        .switchItem(0, "BL", "Backlight", "On", "Off")
        .valueItem(40, "AL", "Actinic light", "%", 0, 100)
        .clockItem(24, 5, 17, 9, 30, 5)
        .choiceItem(1, "MM", "Memory full", {"Stop", "Overwrite", "Ask"})
        .end();
    return list;
}

// The items as one text each, so that whole lists compare in one expectation.
std::string describe(const TControlItem& item) {
    // label0 is printed before label1, so a switch built with (On, Off) reads [Off|On]; each
    // choice label gets its own bar after it, which leaves the trailing |] seen in kExampleItems.
    struct {
        std::string operator()(const SSwitch& s) {
            return "switch " + s.code + " " + s.caption + " " + std::to_string(s.state) + " [" +
                   s.label0 + "|" + s.label1 + "]";
        }
        std::string operator()(const SValue& v) {
            return "value " + v.code + " " + v.caption + " " + std::to_string(v.value) + " " +
                   std::to_string(v.minimum) + ".." + std::to_string(v.maximum) + " " + v.unit;
        }
        std::string operator()(const SClock& c) {
            return "clock " + std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                   std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                   std::to_string(c.minute) + ":" + std::to_string(c.second);
        }
        std::string operator()(const SChoice& c) {
            std::string text =
                "choice " + c.code + " " + c.caption + " " + std::to_string(c.selected) + " [";
            for (const auto& label : c.labels)
                text += label + "|";
            return text + "]";
        }
    } visitor;
    return std::visit(visitor, item);
}

std::vector<std::string> describe(const std::vector<TControlItem>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(describe(item));
    return texts;
}

// The texts of exampleControls in builder order; the clock year stays the raw byte 24, as the
// parser keeps it.
const std::vector<std::string> kExampleItems = {
    "switch SN Sound 1 [Off|On]",
    "switch BL Backlight 0 [Off|On]",
    "value AL Actinic light 40 0..100 %",
    "clock 24-5-17 9:30:5",
    "choice MM Memory full 1 [Stop|Overwrite|Ask|]",
};

}  // namespace

TEST(ControlList, ItemsComeInOrderWhateverPiecesTheBytesArriveIn) {
    const ListBytes list = exampleControls();
    // The whole list, then single bytes, pairs and pieces of seven, so that items, words and texts
    // are cut at many different places; the last piece is whatever is left.
    for (size_t piece : {list.size(), size_t(1), size_t(2), size_t(7)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        TControlListParser parser;
        // Each feed must take every byte it is given, because the closing zero type byte comes
        // only in the last piece.
        for (size_t at = 0; at < list.size(); at += piece)
            EXPECT_EQ(parser.feed(list.data() + at, std::min(piece, list.size() - at)),
                      std::min(piece, list.size() - at));
        EXPECT_TRUE(parser.finished());
        EXPECT_FALSE(parser.overflowed());
        EXPECT_EQ(describe(parser.items()), kExampleItems);
    }
}

TEST(ControlList, ACutListKeepsEveryItemThatCameWholeAndNoPartOfTheNext) {
    const ListBytes list = exampleControls();
    // Where each item of the full list ends.
    std::vector<size_t> ends;
    {
        // Fed one byte at a time, the parser shows at which byte count each item appears; these
        // ends tell the cuts below which items are whole.
        TControlListParser parser;
        for (size_t at = 0; at < list.size(); ++at) {
            parser.feed(list.data() + at, 1);
            if (parser.items().size() > ends.size()) ends.push_back(at + 1);
        }
    }
    ASSERT_EQ(ends.size(), kExampleItems.size());
    // Every cut stops before the closing zero type byte, so no cut list may count as finished.
    for (size_t cut = 0; cut < list.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        TControlListParser parser;
        parser.feed(list.data(), cut);
        EXPECT_FALSE(parser.finished());
        // Items whose end lies at or before the cut are whole: with ends at 20 and 40, a cut at 30
        // keeps exactly one item and nothing of the second.
        const size_t whole =
            size_t(std::count_if(ends.begin(), ends.end(), [&](size_t end) { return end <= cut; }));
        EXPECT_EQ(describe(parser.items()),
                  std::vector<std::string>(kExampleItems.begin(), kExampleItems.begin() + whole));
    }
}

TEST(ControlList, EndsAtItsZeroTypeByteAndTakesNothingAfterIt) {
    ListBytes list = exampleControls();
    // The two bytes after the end must be left untaken, so feed reports all but those two.
    list.raw("WH");
    TControlListParser parser;
    EXPECT_EQ(parser.feed(list.data(), list.size()), list.size() - 2);
    EXPECT_TRUE(parser.finished());
    // Once finished, the parser takes nothing more, not even a single byte.
    EXPECT_EQ(parser.feed(list.data(), 1), 0u);
    EXPECT_EQ(parser.items().size(), kExampleItems.size());
}

// An unknown type is skipped after its ignored byte; a value whose minimum lies above its
// maximum has no setting a control could offer, and is skipped whole.
TEST(ControlList, AnUnknownTypeOrAValueWithoutARangeIsSkipped) {
    ListBytes list;
    // Type 9 with its ignored byte, the value whose minimum 100 lies above its maximum 0, and type
    // 200 with its byte make three skips; the switch and the value with range 7..7 stay, so a
    // range of one setting is kept.
    list.byte(9)
        .byte(1)
        .switchItem(0, "SN", "Sound", "On", "Off")
        .valueItem(50, "BR", "Brightness", "%", 100, 0)
        .valueItem(7, "ON", "Only one", "", 7, 7)
        .byte(200)
        .byte(2)
        .end();
    TControlListParser parser;
    parser.feed(list.data(), list.size());
    EXPECT_TRUE(parser.finished());
    ASSERT_EQ(parser.items().size(), 2u);
    EXPECT_EQ(describe(parser.items())[0], "switch SN Sound 0 [Off|On]");
    EXPECT_EQ(std::get<SValue>(parser.items()[1]).code, "ON");
    EXPECT_EQ(parser.skippedItems(), 3);
}

TEST(ControlList, CodesAndNumbersAreTakenAsBytesAndUnsignedBigEndianWords) {
    ListBytes list;
    // 65535 would turn negative if words were read as signed, and 258 and 65534 pin the byte
    // order; the code goes in raw and must come back byte for byte.
    list.valueItem(65535, std::string("\0\xB0", 2), "", "", 258, 65534)
        .choiceItem(11, "CH", "Many", std::vector<std::string>(12, "x"))
        .choiceItem(0, "NO", "None", {})
        .end();
    TControlListParser parser;
    parser.feed(list.data(), list.size());
    ASSERT_EQ(parser.items().size(), 3u);
    const SValue& value = std::get<SValue>(parser.items()[0]);
    EXPECT_EQ(value.code, std::string("\0\xB0", 2));
    EXPECT_EQ(value.value, 65535);
    EXPECT_EQ(value.minimum, 258);
    EXPECT_EQ(value.maximum, 65534);
    EXPECT_EQ(std::get<SChoice>(parser.items()[1]).labels.size(), 12u);
    EXPECT_EQ(std::get<SChoice>(parser.items()[1]).selected, 11);
    EXPECT_TRUE(std::get<SChoice>(parser.items()[2]).labels.empty());
}

TEST(ControlList, BoundsOnTextsItemsAndBytesKeepWhatCameBefore) {
    // A caption longer than any keeps its first characters; the list goes on after it.
    {
        ListBytes list;
        list.switchItem(0, "SN", std::string(1000, 'c'), "On", "Off")
            .switchItem(1, "BL", "Backlight", "On", "Off")
            .end();
        // The 1000-character caption comes back cut to kMaxItemText and counted in cutTexts, and
        // the next item is still read in full.
        TControlListParser parser;
        parser.feed(list.data(), list.size());
        EXPECT_TRUE(parser.finished());
        EXPECT_FALSE(parser.overflowed());
        ASSERT_EQ(parser.items().size(), 2u);
        EXPECT_EQ(std::get<SSwitch>(parser.items()[0]).caption, std::string(kMaxItemText, 'c'));
        EXPECT_EQ(std::get<SSwitch>(parser.items()[1]).caption, "Backlight");
        EXPECT_EQ(parser.cutTexts(), 1);
    }
    // More items than an instrument has: the first ones are kept, the rest is not taken.
    {
        ListBytes list;
        // One item more than kMaxListItems: the parser stops at the bound and reports the
        // overflow, so it uses fewer bytes than the list holds.
        for (size_t i = 0; i <= kMaxListItems; ++i)
            list.switchItem(0, "SN", "S", "1", "0");
        TControlListParser parser;
        const size_t used = parser.feed(list.data(), list.size());
        EXPECT_TRUE(parser.overflowed());
        EXPECT_EQ(parser.items().size(), kMaxListItems);
        EXPECT_LT(used, list.size());
    }
    // An endless item (labels of the longest kind, without end) stops at the byte bound.
    {
        ListBytes list;
        // 255 labels of 300 characters with no closing byte run past kMaxListBytes before the
        // choice is whole, so feed takes exactly that many bytes and keeps no item.
        list.choiceItem(0, "CH", "Endless", std::vector<std::string>(255, std::string(300, 'x')));
        TControlListParser parser;
        EXPECT_EQ(parser.feed(list.data(), list.size()), kMaxListBytes);
        EXPECT_TRUE(parser.overflowed());
        EXPECT_TRUE(parser.items().empty());
    }
}

TEST(ProtocolList, EntriesUntilAZeroIdAndWhatCameBeforeACut) {
    ListBytes list;
    // An id of 255 with an empty name is still an entry; only the zero id from end() stops the
    // list, so feed uses every byte.
    list.protocol(1, "LC1").protocol(5, "OJIP").protocol(255, "").end();
    TProtocolListParser parser;
    EXPECT_EQ(parser.feed(list.data(), list.size()), list.size());
    EXPECT_TRUE(parser.finished());
    ASSERT_EQ(parser.items().size(), 3u);
    EXPECT_EQ(parser.items()[1].id, 5);
    EXPECT_EQ(parser.items()[1].name, "OJIP");
    EXPECT_EQ(parser.items()[2].id, 255);

    TProtocolListParser cut;
    cut.feed(list.data(), 8);  // "\x01LC1\0\x05OJ"
    EXPECT_FALSE(cut.finished());
    ASSERT_EQ(cut.items().size(), 1u);
    EXPECT_EQ(cut.items()[0].name, "LC1");
}

TEST(ClockItem, ShowsOnlyARealDateAndTimeIn2000To2099) {
    struct Case {
        SClock clock;
        bool valid;
    };
    // Year bytes count from 2000, so 0 and 99 are the edges and 100 is refused; 24 is a leap year,
    // so its February 29 passes and 23's does not.
    for (const Case& c : {
             Case{{24, 5, 17, 9, 30, 5}, true},
             Case{{0, 1, 1, 0, 0, 0}, true},
             Case{{99, 12, 31, 23, 59, 59}, true},
             Case{{24, 2, 29, 12, 0, 0}, true},
             Case{{100, 1, 1, 0, 0, 0}, false},
             Case{{24, 13, 1, 0, 0, 0}, false},
             Case{{24, 0, 1, 0, 0, 0}, false},
             Case{{24, 1, 0, 0, 0, 0}, false},
             Case{{24, 1, 32, 0, 0, 0}, false},
             // A day 31 in a 30-day month, or February 29 of a common year, is no date.
             Case{{24, 4, 31, 0, 0, 0}, false},
             Case{{23, 2, 29, 0, 0, 0}, false},
             Case{{24, 1, 1, 24, 0, 0}, false},
             Case{{24, 1, 1, 0, 60, 0}, false},
             Case{{24, 1, 1, 0, 0, 60}, false},
         }) {
        const SClock& k = c.clock;
        SCOPED_TRACE(std::to_string(k.year) + "-" + std::to_string(k.month) + "-" +
                     std::to_string(k.day) + " " + std::to_string(k.hour) + ":" +
                     std::to_string(k.minute) + ":" + std::to_string(k.second));
        EXPECT_EQ(clockItemValid(k), c.valid);
    }
    // clockItemTime adds the century, turning the year byte 24 into 2024; the seconds stay 5.
    const TTimeFields time = clockItemTime({24, 5, 17, 9, 30, 5});
    EXPECT_EQ(time.year, 2024);
    EXPECT_EQ(time.second, 5);
}

TEST(OnlineFrames, CommandsCarryTheirFieldsAndOneZeroByte) {
    struct Case {
        std::string frame;
        std::string expected;
    };
    // Every frame ends in one zero byte; a set-control frame is DS, the two code bytes and the
    // value in decimal without padding, so it grows with the digits. The clock frame is DSTM and
    // two digits each for year in century, month, day, hour, minute and second: 2024-5-7 9:03:00
    // gives 240507090300. A protocol start carries its id as one raw byte, so 1 and '0' give
    // different frames.
    for (const Case& c : {
             Case{controlsRequestFrame(), std::string("DI\0", 3)},
             Case{protocolsRequestFrame(), std::string("GP\0", 3)},
             // A switch or a choice of up to ten labels: one digit, six bytes.
             Case{setControlFrame("SN", 1), std::string("DSSN1\0", 6)},
             Case{setControlFrame("MM", 9), std::string("DSMM9\0", 6)},
             // Beyond ten labels the index takes as many digits as it has.
             Case{setControlFrame("MM", 11), std::string("DSMM11\0", 7)},
             Case{setControlFrame("AL", 65535), std::string("DSAL65535\0", 10)},
             Case{setControlFrame(std::string("\0\xB0", 2), 0), std::string("DS\0\xB0"
                                                                            "0\0",
                                                                            6)},
             Case{clockFrame({2024, 5, 7, 9, 3, 0}), std::string("DSTM240507090300\0", 17)},
             Case{clockFrame({2099, 12, 31, 23, 59, 59}), std::string("DSTM991231235959\0", 17)},
             Case{startProtocolFrame(1), std::string("RP\x01\0", 4)},
             Case{startProtocolFrame('0'), std::string("RP0\0", 4)},
         }) {
        // The expected bytes hold zeros and other unprintable bytes, so their frameText names each
        // case.
        SCOPED_TRACE(frameText(c.expected));
        EXPECT_EQ(c.frame, c.expected);
    }
}

// errorText returns the message of the thrown error; the refusals are a code that is not two
// bytes, a negative value, and a time outside 2000 to 2099, on no real calendar day, or at hour
// 24.
TEST(OnlineFrames, RefusesWhatNoFrameCanCarry) {
    EXPECT_EQ(errorText([] { setControlFrame("S", 1); }),
              "setControlFrame -> a control code is two bytes, not 1");
    EXPECT_EQ(errorText([] { setControlFrame("SN", -1); }),
              "setControlFrame -> a control takes no negative value (-1)");
    for (const TTimeFields& time :
         {TTimeFields{1999, 12, 31, 0, 0, 0}, TTimeFields{2100, 1, 1, 0, 0, 0},
          TTimeFields{2023, 2, 29, 0, 0, 0}, TTimeFields{2024, 1, 1, 24, 0, 0}})
        EXPECT_NE(errorText([&] { clockFrame(time); }).find("is no date and time the instrument"),
                  std::string::npos)
            << time.year << "-" << time.month << "-" << time.day << " " << time.hour;
}

// Unprintable bytes, and the backslash itself, become \xNN, so every backslash in a logged frame
// starts an escape.
TEST(OnlineFrames, LogTextShowsBytesThatAreNotPrintableAsEscapes) {
    EXPECT_EQ(frameText(std::string("RP\x01\0", 4)), "RP\\x01\\x00");
    EXPECT_EQ(frameText("DSTM24\\"), "DSTM24\\x5C");
}
