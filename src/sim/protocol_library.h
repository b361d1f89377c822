// The reference protocol programs of the configuration ("protocols/*.pbin"): the simulated
// instrument runs exactly these, so it never carries a copy of its own.
#pragma once

#include <string>
#include <vector>

#include "data/protocol.h"

namespace verdimet::sim {

class TProtocolLibrary {
  public:
    // Reads every "*.pbin" file of the folder in name order; the protocol's name is the file
    // name without its extension (at most 10 characters, as the instrument stores it).
    // "unknown.pbin", which the program writes for a protocol it did not recognise, is no
    // program of the instrument and is left out. Raises when the folder cannot be read or a
    // program is empty or longer than an image entry can hold.
    void load(const std::string& folder);
    const std::vector<TProtocol>& protocols() const { return protocols_; }
    // The protocol of that name, or null.
    const TProtocol* find(const std::string& name) const;

  private:
    std::vector<TProtocol> protocols_;
};

// The folder holding "protocols/": the one given, else the configuration folder the desktop
// program and verdimet-cli use (verdimet::findConfigFolder). Raises with a line that says to
// use --config when it holds no program.
std::string findConfigFolder(const std::string& given);

}  // namespace verdimet::sim
