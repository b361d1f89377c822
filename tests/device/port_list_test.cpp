// Listing the serial ports from a terminal class tree laid out as the kernel shows it.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/port_list.h"
#include "support/test_support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A terminal entry: with "device" when hardware is behind it, with "type" for a UART slot.
void addTerminal(const fs::path& root, const std::string& name, bool device,
                 const char* uartType = nullptr) {
    fs::create_directories(root / name);
    if (device) fs::create_directories(root / name / "device");
    if (uartType) writeFile((root / name / "type").string(), uartType);
}

}  // namespace

TEST(PortList, AdaptersFirstThenModemsThenUartsInNumberOrder) {
    TempDir dir;
    const fs::path root = dir.path() / "tty";
    addTerminal(root, "ttyUSB10", true);
    addTerminal(root, "ttyUSB2", true);
    addTerminal(root, "ttyS1", true, "0\n");  // a UART slot without a UART
    addTerminal(root, "ttyS0", true, "4\n");
    addTerminal(root, "ttyACM0", true);
    addTerminal(root, "tty3", false);  // a virtual console
    addTerminal(root, "ttyAMA0", true);
    EXPECT_EQ(verdimet::enumeratePorts(root.string(), "/dev"),
              (std::vector<std::string>{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0",
                                        "/dev/ttyAMA0", "/dev/ttyS0"}));
    EXPECT_TRUE(verdimet::enumeratePorts((dir.path() / "none").string()).empty());
}

TEST(PortList, AStrangeSystemCannotMakeTheListRunAway) {
    TempDir dir;
    const fs::path root = dir.path() / "tty";
    for (int i = 0; i < verdimet::kMaxPorts + 40; ++i)
        addTerminal(root, "ttyUSB" + std::to_string(i), true);
    const auto ports = verdimet::enumeratePorts(root.string(), "/dev");
    ASSERT_EQ(ports.size(), size_t(verdimet::kMaxPorts));
    EXPECT_EQ(ports.front(), "/dev/ttyUSB0");
}
