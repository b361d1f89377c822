// Programming the instrument's firmware against the simulated instrument's boot loader.
#include <gtest/gtest.h>

#include <cstring>

#include "device/instrument_fixture.h"
#include "device/verdimet.h"

using namespace verdimet;
using namespace testing_support;

namespace {

using Commands = std::vector<std::string>;

// Fixture for the programming tests: it writes firmware files into the test folder and builds the
// command lists the boot loader should receive, to compare with what the port sent.
class FirmwareTest : public InstrumentTest {
  protected:
    // A firmware file of pseudo-random bytes.
    Bytes firmwareFile(int size) {
        Bytes image(size_t(size), 0);
        // A linear congruential sequence seeded with 777 fills the image, each byte taken from
        // bits 16 to 23 of the next state, so a given size always gives the same bytes.
        uint32_t x = 777;
        for (auto& b : image)
            b = uint8_t((x = x * 1103515245 + 12345) >> 16);
        // The file holds exactly the returned bytes; size 0 writes an empty file, which the "an
        // empty file" case relies on.
        writeFile(file(), std::string(image.begin(), image.end()));
        return image;
    }
    std::string file() const { return dir.file("VM000104.bxn"); }
    std::string programmed() const { return dir.file("programmed.bin"); }

    // "PW" and its packet for each page number.
    static Commands pages(std::initializer_list<int> numbers) {
        Commands c;
        // Each page is one "PW" followed by its packet, so pages({0, 1}) gives PW, page 0, PW,
        // page 1.
        for (int n : numbers)
            c.insert(c.end(), {"PW", "page " + std::to_string(n)});
        return c;
    }
    static Commands join(std::initializer_list<Commands> parts) {
        Commands all;
        for (const Commands& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

}  // namespace

TEST_F(FirmwareTest, RestartsIntoTheBootLoaderWritesThePagesAndRestartsNormally) {
    connect({"--generate", "2", "--firmware-out", programmed()});
    const Bytes image = firmwareFile(1000);
    // A normal-mode ident makes the update first restart into the boot loader, hence RB and the WH
    // check before PE in the list below.
    TVerdimet device(&port, "Verdimet-10452", "1.4.1.4");
    // Called once before the update so that the list compared below starts with what the update
    // itself sends.
    commands();
    std::vector<int> progress;
    EXPECT_TRUE(device.programFirmwareFile([&](int p) { progress.push_back(p); }, file()).ok());
    EXPECT_EQ(progress, (std::vector<int>{25, 51, 76, 100}));
    EXPECT_EQ(commands(), join({{"RB", "WH", "PE"}, pages({0, 1, 2, 3}), {"PC", "RN"}}));

    // Four pages, the last holding 232 bytes of the file and then filler.
    Bytes expected = image;
    expected.resize(1024, 0xFF);
    EXPECT_EQ(readBytes(programmed()), expected);

    const std::string text = log();
    EXPECT_NE(text.find("Switch to boot mode\n"), std::string::npos);
    EXPECT_NE(text.find("WH: Verdimet-Boot\nPE\nOK: OK\npage 0 crc "), std::string::npos);
    EXPECT_NE(text.find("Switch to normal mode\n"), std::string::npos);
    EXPECT_TRUE(portUnlocked());
    // The port came back after the restart, and the instrument runs normally again.
    ASSERT_TRUE(port.isOpen());
    // Asking for the ident after the update: getting the normal ident rather than the boot
    // loader's shows the instrument left its boot loader.
    port.write("WH", 2);
    EXPECT_EQ(readText(port, ko::kNoHandle), "Verdimet-10452");
}

TEST_F(FirmwareTest, AnInstrumentInItsBootLoaderIsProgrammedAsItIs) {
    // More than 256 pages: the page number wraps to 0 at the 257th.
    connect({"--boot", "--firmware-out", programmed()});
    // 256 * 256 + 64 = 65600 bytes: 256 full pages and a 257th holding 64 bytes, numbered 0 to 255
    // and then 0 again.
    const Bytes image = firmwareFile(256 * 256 + 64);
    // Already in its boot loader: no RB or WH, so the expected list starts at PE; a null progress
    // callback is accepted.
    TVerdimet device(&port, "Verdimet-Boot", "");
    commands();
    EXPECT_TRUE(device.programFirmwareFile(nullptr, file()).ok());
    Commands expected{"PE"};
    for (int page = 0; page <= 256; ++page)
        expected = join({expected, pages({page % 256})});
    expected = join({expected, {"PC", "RN"}});
    EXPECT_EQ(commands(), expected);
    Bytes programmedImage = readBytes(programmed());
    // 257 pages of 256 bytes each; trimming to the file's size drops the filler of the last page
    // before comparing.
    ASSERT_EQ(programmedImage.size(), 257u * 256u);
    programmedImage.resize(image.size());
    EXPECT_EQ(programmedImage, image);
}

TEST_F(FirmwareTest, EveryFailureIsLoggedAndEndsTheUpdateWithItsReason) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* ident;
        int size;  // of the firmware file; -1: no file
        const char* logged;
        Commands sent;
        const char* why;  // the start of the result's text
    };
    // Each case that gets as far as programming begins with PE and page 0, so a fault on the
    // second page lands on page 1.
    const Commands begin = join({{"PE"}, pages({0})});
    const std::vector<Case> cases = {
        {"a page answered EW is not tried again",
         {"--boot", "--fault", "ew:2"},
         "Verdimet-Boot",
         1000,
         "Error in upload firmware\n",
         join({begin, pages({1})}),
         "a firmware page was not written: page 1 of 4, answered EW"},
        {"a page left unanswered is sent three times",
         {"--boot", "--fault", "mute:2"},
         "Verdimet-Boot",
         1000,
         "Error in upload firmware\n",
         join({begin, pages({1, 1, 1})}),
         "a firmware page was not written: page 1 of 4, no answer after 3 tries"},
        {"the end of programming refused",
         {"--boot", "--firmware-out", "/nonexistent/fw.bin"},
         "Verdimet-Boot",
         300,
         "Error in command PC\n",
         join({begin, pages({1}), {"PC"}}),
         "the instrument did not confirm: the end of programming (PC)"},
        {"programming refused outside the boot loader",
         {},
         "Verdimet-Boot",
         300,
         "Error in command PE\n",
         {"PE"},
         "the instrument did not confirm: the start of programming (PE)"},
        {"no boot loader after the restart",
         {"--fault", "silent"},
         "Verdimet-10452",
         300,
         "WH: \nDevice is not in boot mode\n",
         {},
         "Device is not in boot mode"},
        {"an empty file",
         {"--boot"},
         "Verdimet-Boot",
         0,
         "TVerdimet::programFirmware -> the firmware image is empty\n",
         {},
         "the firmware file cannot be used: TVerdimet::programFirmware -> the firmware image is "
         "empty"},
        {"no file",
         {"--boot"},
         "Verdimet-Boot",
         -1,
         "TFStream::open -> Cannot open file",
         {},
         "the firmware file cannot be used: TFStream::open -> Cannot open file '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--generate", "0"});
        connect(options);
        // Removing the file first means the no-file case finds none, whatever an earlier case
        // wrote.
        std::filesystem::remove(file());
        if (c.size >= 0) firmwareFile(c.size);
        // The ident chooses whether the update first restarts into the boot loader, as in the "no
        // boot loader after the restart" case, or programs at once.
        TVerdimet device(&port, c.ident, "1.4.1.4");
        commands();
        const TResult result = device.programFirmwareFile(nullptr, file());
        EXPECT_FALSE(result.ok());
        // Only the start of the text is compared, because the no-file text goes on with the file's
        // path.
        EXPECT_EQ(result.text().substr(0, std::strlen(c.why)), c.why);
        EXPECT_NE(log().find(c.logged), std::string::npos);
        EXPECT_EQ(commands(), c.sent);  // nothing after the failure: no "RN"
        EXPECT_TRUE(portUnlocked());
        // Closed at the end of each case, before the next case connects again.
        port.close();
    }
}
