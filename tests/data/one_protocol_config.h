// A configuration folder that knows one protocol, for tests that need the formula library.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

// Writes "<folder>/config/protocols.xml" listing the protocol, and in "<folder>/protocols/" its
// formula document (the FORMULA elements given, in one unconditional group) and its program.
inline void writeOneProtocolConfig(const std::string& folder, const std::string& name,
                                   const std::vector<uint8_t>& program,
                                   const std::string& formulas) {
    std::filesystem::create_directories(folder + "/config");
    std::filesystem::create_directories(folder + "/protocols");
    writeFile(folder + "/config/protocols.xml",
              "<?xml version=\"1.0\"?><PROTOCOLS><P name=\"" + name +
                  "\" numerix=\"one.xml\" binary=\"one.pbin\"/></PROTOCOLS>");
    writeFile(folder + "/protocols/one.xml",
              "<?xml version=\"1.0\"?><NUMERIX><G type=\"none\">" + formulas + "</G></NUMERIX>");
    writeFile(folder + "/protocols/one.pbin", std::string(program.begin(), program.end()));
}

}  // namespace testing_support
