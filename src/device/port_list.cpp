#include "device/port_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace verdimet {

namespace fs = std::filesystem;

namespace {

// No real system shows this many terminals; a stranger one is not read further.
constexpr int kMaxNames = 4096;

int groupOf(const std::string& name) {
    if (name.rfind("ttyUSB", 0) == 0) return 0;
    if (name.rfind("ttyACM", 0) == 0) return 1;
    return 2;
}

// The number the name ends with (-1 for none), so ttyUSB2 comes before ttyUSB10.
long numberOf(const std::string& name) {
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == name.size() || name.size() - digits > 9) return -1;
    return std::stol(name.substr(digits));
}

// An 8250-style UART slot is listed whether or not a UART answered there; its "type" is 0
// when none did.
bool hasUart(const fs::path& entry) {
    std::ifstream type(entry / "type");
    int value = 0;
    return type >> value && value != 0;
}

}  // namespace

std::vector<std::string> enumeratePorts(const std::string& sysRoot, const std::string& devRoot) {
    std::vector<std::tuple<int, long, std::string>> found;
    std::error_code error;
    int seen = 0;
    for (fs::directory_iterator it(sysRoot, error), end; !error && it != end && seen < kMaxNames;
         it.increment(error), ++seen) {
        const std::string name = it->path().filename().string();
        // Only terminals with a device behind them: no virtual consoles, no ptys.
        std::error_code ignored;
        if (!fs::exists(it->path() / "device", ignored)) continue;
        if (name.rfind("ttyS", 0) == 0 && !hasUart(it->path())) continue;
        found.emplace_back(groupOf(name), numberOf(name), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& [group, number, name] : found) {
        if (int(paths.size()) == kMaxPorts) break;
        paths.push_back((fs::path(devRoot) / name).string());
    }
    return paths;
}

}  // namespace verdimet
