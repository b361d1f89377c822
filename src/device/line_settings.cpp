/*
 * Parses words of the form KEY=VALUE, separated by spaces, into a termios record. It starts from a
 * zeroed raw record set to 9600 baud, 8 data bits, no parity and 1 stop bit, with flow control,
 * modem lines and hang-up off. Each word then overrides the baud rate, parity, data bits or stop
 * bits. One unknown key, a word without '=' or a value the code does not accept fails the whole
 * parse.
 */
#include "device/line_settings.h"

#include <sstream>

#include "foundation/text.h"

namespace verdimet {

namespace {

// Only these eleven rates are accepted, and the text must match exactly: "09600" fails. On false,
// speed keeps its earlier value.
bool baudConstant(const std::string& value, speed_t& speed) {
    static const struct {
        const char* text;
        speed_t speed;
    } kRates[] = {{"110", B110},     {"300", B300},     {"600", B600},      {"1200", B1200},
                  {"2400", B2400},   {"4800", B4800},   {"9600", B9600},    {"19200", B19200},
                  {"38400", B38400}, {"57600", B57600}, {"115200", B115200}};
    for (const auto& rate : kRates)
        if (value == rate.text) return speed = rate.speed, true;
    return false;
}

}  // namespace

bool lineSettingsFromMode(const std::string& mode, termios& settings) {
    // Zeroing first means no field of a caller's old record survives into the result.
    settings = termios{};
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // The port is non-blocking: with VMIN 1 an empty read says EAGAIN, and 0 means hang-up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // Used when no BAUD word comes, so an empty mode gives 9600 baud, 8N1. A later BAUD word
    // overrides an earlier one.
    speed_t speed = B9600;

    std::istringstream words(mode);
    std::string word;
    while (words >> word) {
        // Upper-casing the whole word is what lets "baud=9600 parity=n" be read like "BAUD=9600
        // PARITY=N".
        ko::toUpperAscii(word);
        const auto equals = word.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        if (key == "BAUD") {
            if (!baudConstant(value, speed)) return false;
        } else if (key == "PARITY") {
            if (value == "E")
                settings.c_cflag |= PARENB;
            else if (value == "O")
                settings.c_cflag |= PARENB | PARODD;
            else if (value != "N")
                return false;
        } else if (key == "DATA") {
            static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
            if (value.size() != 1 || value[0] < '5' || value[0] > '8') return false;
            // CSIZE is cleared before the new size is set. For example, DATA=7 picks kSizes['7' -
            // '5'], which is kSizes[2], CS7.
            settings.c_cflag = (settings.c_cflag & ~CSIZE) | kSizes[value[0] - '5'];
        } else if (key == "STOP") {
            if (value == "2")
                settings.c_cflag |= CSTOPB;
            else if (value != "1")
                return false;
        } else {
            return false;
        }
    }
    // Both directions get the same speed, and the parse succeeds only if termios accepts it both
    // ways.
    return cfsetispeed(&settings, speed) == 0 && cfsetospeed(&settings, speed) == 0;
}

}  // namespace verdimet
