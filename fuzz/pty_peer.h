// The instrument's end of a serial line for the fuzz targets that read replies: a
// pseudo-terminal master, with the real port opened on its other end with short waits, so that
// a reply that stops early costs milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/serial.h"

namespace verdimet::fuzz {

class TPtyPeer {
  public:
    TPtyPeer();
    ~TPtyPeer();
    TPtyPeer(const TPtyPeer&) = delete;
    TPtyPeer& operator=(const TPtyPeer&) = delete;

    TSerial& port() { return port_; }

    // Waits (briefly) until the host has sent the command, then sends the reply; what the
    // line cannot take is dropped, as bytes an instrument sends to nobody. Runs on a thread of
    // its own while the host reads.
    void answer(const std::string& command, const uint8_t* reply, size_t size);

  private:
    int master_ = -1;
    TSerial port_;
};

}  // namespace verdimet::fuzz
