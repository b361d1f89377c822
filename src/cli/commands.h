// The sub-commands of verdimet-cli; each returns the process exit status.
#pragma once

#include <string>

namespace verdimet::cli {

struct DecodeOptions {
    std::string file;
    bool image = false;  // the file is a raw memory image, not a data file
};

int runDecode(const DecodeOptions& options);

}  // namespace verdimet::cli
