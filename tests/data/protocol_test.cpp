/*
 * Covers the protocol program and its parser. next() walks the bytes one command at a time,
 * returns the command code, fills p1..p6 with that command's parameters, returns -1 at the end,
 * and throws on an unknown or truncated command. A parser made quiet stops at such a command and
 * writes nothing to the log. compare() counts two programs as the same despite different LED
 * values and trailing sampling bytes, and assign copies another protocol or throws for any other
 * type.
 */
#include "data/protocol.h"

#include <gtest/gtest.h>

#include "data/vmdata.h"
#include "foundation/log.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;

namespace verdimet {
namespace {

TProtocol program(const Bytes& bytes) {
    return TProtocol("P", bytes.data(), int(bytes.size()));
}

TEST(ProtocolParserTest, DecodesEveryCommandsParameters) {
    TProtocol p = program({3, 10, 4, 20,  5,  1,  2, 6, 9, 7,  8, 10, 1, 2, 3,
                           4, 12, 0, 100, 10, 13, 1, 2, 0, 10, 1, 0,  5, 6, 255});
    TProtocolParser parser(&p);
    EXPECT_EQ(parser.next(), 3);
    EXPECT_EQ(parser.p1, 10);
    EXPECT_EQ(parser.next(), 4);
    EXPECT_EQ(parser.p2, 20);
    EXPECT_EQ(parser.p1, 10);  // untouched fields keep their values
    EXPECT_EQ(parser.next(), 5);
    EXPECT_EQ(std::make_pair(parser.p1, parser.p2), std::make_pair(1, 2));
    EXPECT_EQ(parser.next(), 6);
    EXPECT_EQ(parser.next(), 9);
    EXPECT_EQ(std::make_pair(parser.p1, parser.p2), std::make_pair(7, 8));
    EXPECT_EQ(parser.next(), 10);
    EXPECT_EQ(std::vector<int>({parser.p1, parser.p2, parser.p3, parser.p4}),
              std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(parser.next(), 12);
    // The bytes 0, 100, 10 give 1000; the compare test shows that 0, 10, 100 gives the same delay.
    EXPECT_EQ(parser.p1, 1000);
    EXPECT_EQ(parser.next(), 13);
    EXPECT_EQ(std::vector<int>({parser.p1, parser.p2, parser.p3, parser.p4, parser.p5, parser.p6}),
              std::vector<int>({1, 2, 10, 256, 5, 6}));
    EXPECT_EQ(parser.next(), 255);
    EXPECT_EQ(parser.position(), p.length());  // the last command ends exactly at the length
    // Once the bytes are used up, next returns -1.
    EXPECT_EQ(parser.next(), -1);
}

TEST(ProtocolParserTest, EachCommandWritesItsLogLines) {
    testing_support::TempDir dir;
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    TProtocol p = program({3, 10, 4, 20,  19, 1,  2, 14, 17, 7,  8, 18, 1, 2, 3,
                           4, 12, 0, 100, 10, 16, 1, 2,  0,  10, 1, 0,  5, 6});
    TProtocolParser parser(&p);
    // Draining the parser logs each command with its offset, then its decoded line.
    while (parser.next() >= 0) {
    }
    ko::logDetach();
    const std::string log = testing_support::readFile("logfile.log");
    // An offset is where a command's code byte sits: 19 is at 4 because 3 and 4 each take one
    // parameter byte.
    const std::string expected =
        "cmd: 3 offs: 0\nACTION_SET_LED_A  10\n"
        "cmd: 4 offs: 2\nACTION_SET_LED_B  20\n"
        "cmd: 19 offs: 4\nACTION_SET_LED_AS  A: 1 B: 2\n"
        "cmd: 14 offs: 7\nSimple command -> no parameters\n"
        "cmd: 17 offs: 8\nACTION_FT_AS  A: 7 B: 8\n"
        "cmd: 18 offs: 11\nACTION_QY_AS\n"
        "cmd: 12 offs: 16\nACTION_DELAY\n"
        "cmd: 16 offs: 20\nACTION_DMA_MEASURE_AS\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

TEST(ProtocolParserTest, InvalidAndTruncatedCommands) {
    const std::pair<Bytes, const char*> cases[] = {
        {{11}, "TProtocolParser::next() -> unknown CMD 11"},
        {{6, 0}, "TProtocolParser::next() -> unknown CMD 0"},
        {{20}, "TProtocolParser::next() -> unknown CMD 20"},
        {{6, 12, 0, 100}, "TProtocolParser::next() -> truncated CMD 12 at offset 1"},
        {{13, 1, 2, 0, 10, 1, 0, 5}, "TProtocolParser::next() -> truncated CMD 13 at offset 0"},
    };
    testing_support::TempDir dir;
    for (const auto& [bytes, error] : cases) {
        TProtocol p = program(bytes);
        TProtocolParser parser(&p);
        EXPECT_EQ(errorText([&] {
                      while (parser.next() >= 0) {
                      }
                  }),
                  error);
        // A quiet parser ends there, and writes nothing to the log.
        ASSERT_TRUE(ko::logOpen("quiet.log"));
        // The log's size right after opening, so anything the quiet parser wrote would make it
        // grow.
        const size_t header = testing_support::readFile("quiet.log").size();
        TProtocolParser quiet(&p, true);
        int commands = 0;
        while (quiet.next() >= 0)
            ++commands;
        // A quiet parser still returns the commands before the bad one; only the cases that begin
        // with 6 have one.
        EXPECT_EQ(commands, bytes.size() > 1 && bytes[0] == 6 ? 1 : 0);
        EXPECT_EQ(testing_support::readFile("quiet.log").size(), header);
        ko::logDetach();
    }
}

TEST(ProtocolCompareTest, SameProtocolDespiteLedValuesAndTrailingSamplingBytes) {
    struct Case {
        Bytes a, b;
        bool same;
    };
    // Programs of different length never match; LED values, a series step's last two bytes and
    // command 10's parameters are ignored, while other parameters and the command codes count.
    const Case cases[] = {
        {{}, {}, true},
        {{3, 0x10, 12, 0, 100, 10}, {3, 0x20, 12, 0, 100, 10}, true},
        {{3, 0x10, 12, 0, 100, 10}, {3, 0x10, 12, 0, 100, 11}, false},
        {{12, 0, 100, 10}, {12, 0, 10, 100}, true},  // same delay, 1000 us either way
        {{13, 1, 2, 0, 10, 1, 0, 5, 6}, {13, 1, 2, 0, 10, 1, 0, 7, 8}, true},
        {{13, 1, 2, 0, 10, 1, 0, 5, 6}, {13, 1, 2, 0, 10, 1, 1, 5, 6}, false},
        {{13, 1, 2, 0, 10, 1, 0, 5, 6}, {16, 1, 2, 0, 10, 1, 0, 5, 6}, false},
        {{6}, {6, 7}, false},
        {{6, 7}, {6}, false},
        {{10, 1, 2, 3, 4}, {10, 9, 9, 9, 9}, true},
    };
    for (const auto& c : cases) {
        TProtocol a = program(c.a), b = program(c.b);
        EXPECT_EQ(compare(a, b), c.same)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
}

TEST(ProtocolTest, AssignCopiesAProtocolAndRejectsAnythingElse) {
    Bytes bytes{6, 7};
    // The name carries trailing zero bytes; displayName gives OJIP without them.
    TProtocol source(std::string("OJIP\0\0\0\0\0\0", 10), bytes.data(), 2);
    TProtocol target = program({8});
    target.assign(&source);
    EXPECT_EQ(target.name(), source.name());
    EXPECT_EQ(target.displayName(), "OJIP");
    EXPECT_EQ(Bytes(target.program(), target.program() + target.length()), bytes);

    TVmData image;
    EXPECT_EQ(errorText([&] { target.assign(&image); }),
              "TProtocol::assign -> expected TProtocol got TVmData");
    EXPECT_EQ(target.length(), 2);  // a failed assign leaves the protocol as it was
    // as<> throws when the object is not of the type asked for, naming its actual type.
    EXPECT_EQ(errorText([&] { static_cast<ko::TBase&>(source).as<TVmData>(); }),
              "TBase::as() -> TProtocol");
}

}  // namespace
}  // namespace verdimet
