// The simulated instrument's answers, driven byte by byte without a line.
#include <gtest/gtest.h>

#include <numeric>

#include "device/online_frames.h"
#include "foundation/text.h"
#include "sim/instrument.h"
#include "sim/protocol_library.h"
#include "support/test_support.h"

using namespace verdimet;
using sim::TBytes;
using sim::TInstrument;

namespace {

// Copies every byte, embedded NULs included, which is why expected replies below are built with
// explicit lengths.
std::string textOf(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

sim::TInstrumentConfig smallInstrument() {
    sim::TInstrumentConfig config;
    // std::iota on uint8_t wraps around: the 600 bytes run 1 to 255, then 0, 1, and so on, so
    // memory[256] is 1.
    config.memory.resize(600);
    std::iota(config.memory.begin(), config.memory.end(), uint8_t(1));
    sim::TProtocolLibrary library;
    library.load(std::string(VERDIMET_SOURCE_DIR) + "/protocols");
    config.protocols = library.protocols();
    return config;
}

// What the instrument sends for the bytes, fed in one piece or byte by byte.
TBytes talk(TInstrument& instrument, const std::string& command, bool byteByByte = false,
            int64_t nowMs = 0) {
    TBytes reply;
    // The reply buffer is appended to by every receive call, so feeding the command byte by byte
    // still yields one combined reply.
    if (!byteByByte) {
        instrument.receive(reinterpret_cast<const uint8_t*>(command.data()), command.size(), nowMs,
                           reply);
    } else {
        for (char c : command)
            instrument.receive(reinterpret_cast<const uint8_t*>(&c), 1, nowMs, reply);
    }
    return reply;
}

uint8_t byteSum(const TBytes& bytes) {
    // Adds the bytes as int and keeps the low 8 bits, which is the sum modulo 256.
    return uint8_t(std::accumulate(bytes.begin(), bytes.end(), 0));
}

TBytes pagePacket(int number, uint8_t fill) {
    // A 258-byte packet: the page number, 256 fill bytes, and a final byte chosen so that all 258
    // bytes sum to zero.
    TBytes packet(258, fill);
    packet[0] = uint8_t(number);
    // The last byte is zeroed first so the fill value is not counted in the sum. For page 0 filled
    // with 0xA5 the sum is already 0, so the check byte is 0; for page 1 filled with 0x5A the sum
    // is 1, so the check byte is 0xFF.
    packet[257] = 0;
    packet[257] = uint8_t(-byteSum(packet));
    return packet;
}

}  // namespace

TEST(SimInstrument, TextRepliesWhetherCommandsComeWholeOrByteByByte) {
    struct Case {
        std::string command, reply;
    };
    // Text replies end in a NUL byte, which is counted in the lengths; "OK" gets no reply at all.
    const Case cases[] = {
        {"WH", std::string("Verdimet-10452", 15)},
        {"VE", std::string("1.4.1.4", 8)},
        {"MS", std::string("524288", 7)},
        {"ML", std::string("600", 4)},
        {"xWH", std::string("Verdimet-10452", 15)},  // noise before a command is skipped
        {"OK", ""},
    };
    for (bool byteByByte : {false, true})
        for (const auto& c : cases) {
            // A fresh instrument is built for each case, so no state from one command carries over
            // to the next.
            TInstrument instrument(smallInstrument());
            EXPECT_EQ(textOf(talk(instrument, c.command, byteByByte)), c.reply)
                << c.command << " byte by byte: " << byteByByte;
        }
}

TEST(SimInstrument, IdentityTokensForBusyAndBootLoader) {
    auto config = smallInstrument();
    config.busy = true;
    TInstrument busy(config);
    // c_str() cuts the reply at its NUL, so the tokens are compared without the terminator.
    const std::string busyReply = textOf(talk(busy, "WH")).c_str();
    EXPECT_TRUE(ko::hasToken(busyReply, "Busy", "- "));
    EXPECT_EQ(ko::getToken(busyReply, 1, "-"), "Verdimet");

    config.busy = false;
    config.bootLoader = true;
    TInstrument boot(config);
    const std::string bootReply = textOf(talk(boot, "WH")).c_str();
    EXPECT_EQ(ko::getToken(bootReply, 2, "- "), "Boot");
    // The boot loader does not serve the memory.
    EXPECT_TRUE(talk(boot, std::string("MR0:16", 7)).empty());
    EXPECT_TRUE(talk(boot, "ML").empty());
}

TEST(SimInstrument, MemoryBlocksCarryTheirCheckSumAndFaultsSpoilChosenBlocks) {
    TInstrument instrument(smallInstrument());
    // The range 256 to 512 yields 256 data bytes plus one byte that makes the whole block sum to
    // zero.
    const TBytes block = talk(instrument, std::string("MR256:512\0", 10));
    ASSERT_EQ(block.size(), 257u);
    EXPECT_EQ(block[0], instrument.memory()[256]);
    EXPECT_EQ(byteSum(block), 0);
    talk(instrument, "OK");
    EXPECT_EQ(instrument.acknowledgedBlocks(), 1);
    // Past the memory in use the flash reads erased; past the memory size nothing comes.
    EXPECT_EQ(talk(instrument, std::string("MR599:601\0", 10))[1], 0xFF);
    // The first read ends past the memory size of 524288 that "MS" reports, and the second starts
    // after its end; neither gets a reply.
    EXPECT_TRUE(talk(instrument, std::string("MR0:600000\0", 11)).empty());
    EXPECT_TRUE(talk(instrument, std::string("MR9:3\0", 6)).empty());

    struct Case {
        std::string fault;
        size_t size;  // of the third block of 100 bytes
        bool sumOk;
    };
    // Each fault spoils only the third block read. "checksum" keeps the full size but breaks the
    // sum, "short" drops a byte while the sum still checks, and "stall" stops halfway.
    for (const Case& c :
         {Case{"checksum:3", 101, false}, Case{"short:3", 100, true}, Case{"stall:3", 50, false}}) {
        auto config = smallInstrument();
        ASSERT_TRUE(config.faults.add(c.fault));
        TInstrument faulty(config);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(byteSum(talk(faulty, std::string("MR0:100\0", 8))), 0) << c.fault;
        const TBytes third = talk(faulty, std::string("MR0:100\0", 8));
        EXPECT_EQ(third.size(), c.size) << c.fault;
        EXPECT_EQ(byteSum(third) == 0, c.sumOk) << c.fault;
    }
}

TEST(SimInstrument, EraseNTableAndTheListsOfControlsAndProtocols) {
    TInstrument instrument(smallInstrument());
    const std::string table = textOf(talk(instrument, "CT"));
    // The table starts with byte 1, then the NUL-terminated "Wheat", and ends with a NUL.
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table.substr(1, 6), std::string("Wheat", 6));
    EXPECT_EQ(table.back(), 0);

    const std::string protocols = textOf(talk(instrument, std::string("GP", 3)));
    EXPECT_EQ(protocols.substr(0, 5), std::string("\x01LC1", 5));
    EXPECT_NE(protocols.find("OJIP-B"), std::string::npos);

    // A value control set with "DS" is listed with its new value; out of range is clamped.
    auto valueOf = [&](const std::string& code) {
        const std::string list = textOf(talk(instrument, std::string("DI", 3)));
        const size_t at = list.find(code);
        return (uint8_t(list[at - 2]) << 8) | uint8_t(list[at - 1]);
    };
    EXPECT_EQ(valueOf("AL"), 40);
    talk(instrument, std::string("DSAL75", 7));
    EXPECT_EQ(valueOf("AL"), 75);
    talk(instrument, std::string("DSAL900", 8));
    // 900 is above the allowed range and is stored as 100.
    EXPECT_EQ(valueOf("AL"), 100);
    talk(instrument, std::string("DSTM991231235959", 17));
    // Setting the clock is recorded as an offset, which here must exceed a year in seconds.
    EXPECT_GT(instrument.clockOffset(), 365ll * 86400);

    // After "ME" erases the memory, "ML" reports 0 bytes in use.
    EXPECT_EQ(textOf(talk(instrument, "ME")), "OK");
    EXPECT_EQ(textOf(talk(instrument, "ML")), std::string("0", 2));
}

TEST(SimInstrument, ListFaultsBreakOffAfterTheNthItemAndTheTranscriptShowsEachFrame) {
    struct Case {
        const char* fault;
        size_t controls, protocols;  // items that come; 0: the whole list
    };
    // "di:N" and "gp:N" cut off the control list or the protocol list after N items; a cut list
    // leaves its parser unfinished.
    for (const Case& c :
         {Case{"", 0, 0}, Case{"di:1", 1, 0}, Case{"di:8", 8, 0}, Case{"gp:3", 0, 3}}) {
        SCOPED_TRACE(c.fault);
        auto config = smallInstrument();
        if (*c.fault) {
            ASSERT_TRUE(config.faults.add(c.fault));
        }
        std::vector<std::string> transcript;
        config.onCommand = [&](const std::string& command) { transcript.push_back(command); };
        TInstrument instrument(config);

        const TBytes controls = talk(instrument, std::string("DI", 3));
        TControlListParser controlParser;
        controlParser.feed(controls.data(), controls.size());
        EXPECT_EQ(controlParser.finished(), c.controls == 0);
        // The full control list has 8 items.
        EXPECT_EQ(controlParser.items().size(), c.controls ? c.controls : 8u);
        const TBytes protocols = talk(instrument, std::string("GP", 3));
        TProtocolListParser protocolParser;
        protocolParser.feed(protocols.data(), protocols.size());
        EXPECT_EQ(protocolParser.finished(), c.protocols == 0);
        EXPECT_EQ(protocolParser.items().size(),
                  c.protocols ? c.protocols : config.protocols.size());

        // Three NUL-separated commands sent in one piece; the transcript records each one, with
        // byte 0x01 written as the text \x01.
        talk(instrument, std::string("DSLS11\0RP\x01\0DSTM240517093005\0", 28));
        EXPECT_EQ(transcript,
                  (std::vector<std::string>{"DI", "GP", "DSLS11", "RP\\x01", "DSTM240517093005"}));
    }
}

TEST(SimInstrument, ProtocolStartedOnLineKeepsItBusyThenStoresAMeasurement) {
    TInstrument instrument(smallInstrument());
    // Starts protocol 5 at 1000 ms; at 1500 ms the run is still going, so WH reports Busy.
    talk(instrument, std::string("RP\x05", 4), false, 1000);  // OJIP, about 2 s
    EXPECT_TRUE(ko::hasToken(textOf(talk(instrument, "WH", false, 1500)).c_str(), "Busy", "- "));
    // Advancing to the next event ends the run, which stores a measurement past the first 600
    // bytes.
    instrument.tick(instrument.nextEventMs());
    EXPECT_EQ(textOf(talk(instrument, "WH")), std::string("Verdimet-10452", 15));
    EXPECT_GT(instrument.memory().size(), 600u);
}

TEST(SimInstrument, FirmwarePagesAreCheckedAndWrittenInTheBootLoader) {
    testing_support::TempDir dir;
    auto config = smallInstrument();
    config.firmwareOut = dir.file("firmware.bin");
    config.faults.add("ew:3");
    TInstrument instrument(config);
    auto page = [&](int number, uint8_t fill, bool spoil = false) {
        TBytes packet = pagePacket(number, fill);
        if (spoil) packet[10] ^= 1;
        return textOf(talk(instrument, "PW" + textOf(packet)));
    };
    // PE is refused outside the boot loader, and so is a page (the "ER" replies).
    EXPECT_EQ(textOf(talk(instrument, "PE")), "ER");  // not in the boot loader
    EXPECT_EQ(page(0, 7), "ER");

    talk(instrument, "RB");
    EXPECT_EQ(instrument.takeRestart(), TInstrument::Restart::bootLoader);
    EXPECT_EQ(textOf(talk(instrument, "PE")), "OK");
    EXPECT_EQ(page(0, 0xA5), "OK");
    EXPECT_EQ(page(1, 0x5A, true), "ER");  // a wrong sum
    // The injected write error answers EW, and sending the same page again succeeds.
    EXPECT_EQ(page(1, 0x5A), "EW");        // the injected write error
    EXPECT_EQ(page(1, 0x5A), "OK");
    // Page 7 right after page 1 is rejected and not written, which is why the file holds only
    // pages 0 and 1, i.e. 512 bytes.
    EXPECT_EQ(page(7, 0x11), "ER");  // out of order
    EXPECT_EQ(textOf(talk(instrument, "PC")), "OK");
    const auto written = testing_support::readBytes(config.firmwareOut);
    ASSERT_EQ(written.size(), 512u);
    EXPECT_EQ(written[0], 0xA5);
    // Byte 0 comes from page 0, and byte 511 is the last byte of page 1.
    EXPECT_EQ(written[511], 0x5A);

    talk(instrument, "RN");
    // takeRestart reports which kind of restart RB or RN asked for.
    EXPECT_EQ(instrument.takeRestart(), TInstrument::Restart::normal);
    EXPECT_FALSE(instrument.inBootLoader());
}

TEST(SimInstrument, SilentInstrumentNeverAnswers) {
    auto config = smallInstrument();
    // With "silent" set, the instrument answers no command at all.
    config.faults.add("silent");
    TInstrument instrument(config);
    for (const char* command : {"WH", "VE", "MS", "CT", "ME"})
        EXPECT_TRUE(talk(instrument, command).empty()) << command;
}

TEST(SimInstrument, FaultTexts) {
    sim::TFaults faults;
    // A fault text is a name with a count above zero, or the bare word "silent"; a missing count,
    // a zero, a count that is not a number, an unknown name or an empty text is rejected.
    for (const char* good : {"checksum:2", "stall:1", "short:4", "ew:9", "di:2", "gp:1", "silent"})
        EXPECT_TRUE(faults.add(good)) << good;
    for (const char* bad : {"checksum", "checksum:0", "stall:x", "loud:1", ""})
        EXPECT_FALSE(faults.add(bad)) << bad;
}
