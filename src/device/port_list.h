// The machine's serial ports, in the order a search tries them.
#pragma once

#include <string>
#include <vector>

namespace verdimet {

// At most this many ports are listed, however many the system shows.
inline constexpr int kMaxPorts = 256;

// Device paths of the serial ports that have hardware behind them, from the terminal classes
// the kernel lists under sysRoot (normally /sys/class/tty): USB serial adapters (ttyUSB*),
// USB modems (ttyACM*), then every other terminal with a device behind it; real UARTs
// (ttyS*) only when the kernel found a UART there. Within each group in the order of the
// number in the name. At most kMaxPorts paths, and at most a few thousand names are looked at.
std::vector<std::string> enumeratePorts(const std::string& sysRoot = "/sys/class/tty",
                                        const std::string& devRoot = "/dev");

}  // namespace verdimet
