// Line settings from mode strings.
#include <gtest/gtest.h>

#include "device/line_settings.h"

using verdimet::lineSettingsFromMode;

// Each mode string must set the same rate for input and output, the size, parity and stop bits it
// names, and a raw line with no flow control; the third case shows that keys and values match
// whatever their case.
TEST(LineSettings, ModeStringsSetRateFramingAndLeaveFlowControlOff) {
    struct Case {
        const char* mode;
        speed_t speed;
        tcflag_t size, parity, stop;
    };
    // The last case names no data or stop key and still gets eight data bits and one stop bit.
    const Case cases[] = {
        {"baud=9600 parity=N data=8 stop=1", B9600, CS8, 0, 0},
        {"baud=19200 parity=N data=8 stop=1", B19200, CS8, 0, 0},
        {"BAUD=4800 Parity=e Data=7 STOP=2", B4800, CS7, PARENB, CSTOPB},
        {"baud=115200 parity=o", B115200, CS8, PARENB | PARODD, 0},
    };
    for (const auto& c : cases) {
        termios t{};
        ASSERT_TRUE(lineSettingsFromMode(c.mode, t)) << c.mode;
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.mode;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.mode;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.mode;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << c.mode;
        EXPECT_EQ(t.c_cflag & CSTOPB, c.stop) << c.mode;
        // Raw bytes, no flow control, modem lines ignored and left alone on close.
        EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u) << c.mode;
        EXPECT_NE(t.c_cflag & CLOCAL, 0u) << c.mode;
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u) << c.mode;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.mode;
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.mode;
    }
    // Each of these must be refused: a rate with no constant, an unknown parity, size or stop
    // count, an unknown key, a value with no key, and a key with no value.
    for (const char* bad :
         {"baud=12345", "parity=M", "data=9", "stop=1.5", "xon=on", "9600", "baud="}) {
        termios t{};
        EXPECT_FALSE(lineSettingsFromMode(bad, t)) << bad;
    }
}
