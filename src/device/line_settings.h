// Line settings from a mode string such as "baud=9600 parity=N data=8 stop=1".
#pragma once

#include <termios.h>

#include <string>

namespace verdimet {

// Fills a raw-mode terminal record from the mode string: the named baud rate, parity, data
// bits and stop bits; everything it does not name stays off (no flow control, modem lines
// ignored, no hang-up on close). Keys and values ignore letter case. False for a key, value
// or rate the line cannot take.
bool lineSettingsFromMode(const std::string& mode, termios& settings);

}  // namespace verdimet
