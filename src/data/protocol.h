// Measuring protocols: the little programs the instrument runs for a fluorescence measurement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/storable.h"

namespace verdimet {

// Command codes of a protocol program.
enum ProtocolCommand : int {
    ACTION_SET_LED_A = 3,
    ACTION_SET_LED_B = 4,
    ACTION_SET_LED_AS = 5,
    ACTION_FT_AS = 9,
    ACTION_QY_AS = 10,
    ACTION_DELAY = 12,
    ACTION_DMA_MEASURE_AS = 13,
};

class TProtocol : public ko::TPersist {
  public:
    TProtocol() = default;
    // A program of length zero bytes for the caller to fill (a ".pbin" file read whole).
    TProtocol(const std::string& name, int length);
    // A copy of the program bytes.
    TProtocol(const std::string& name, const uint8_t* bytes, int length);

    // Copies another protocol; raises "TProtocol::assign -> expected TProtocol got %s" for any
    // other class and then leaves this one as it was.
    void assign(ko::TBase* source) override;

    int length() const { return int(program_.size()); }
    uint8_t* program() { return program_.data(); }
    const uint8_t* program() const { return program_.data(); }
    // The name as stored: from an image entry its 10 bytes, zero bytes included.
    const std::string& name() const { return name_; }
    // The name as shown: up to its first zero byte.
    std::string displayName() const;

  private:
    std::vector<uint8_t> program_;
    std::string name_;
};

// Steps through a protocol program command by command; does not own the protocol.
class TProtocolParser : public virtual ko::TBase {
  public:
    // A quiet parser logs nothing and ends (-1) at a command it cannot read instead of raising:
    // for a look at a program that is not its decoding.
    explicit TProtocolParser(const TProtocol* protocol, bool quiet = false)
        : protocol_(protocol), quiet_(quiet) {}

    // Decodes the command at the position and returns its code, or -1 at the end. Raises
    // "TProtocolParser::next() -> unknown CMD %d" for an invalid code and
    // "TProtocolParser::next() -> truncated CMD %d at offset %d" for a command whose parameters
    // run past the program's end.
    int next();

    int position() const { return position_; }
    int p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0;

  private:
    const TProtocol* protocol_;
    bool quiet_;
    int position_ = 0;
};

// Number of parameter bytes that follow a command code, or -1 for an invalid code.
int commandParameterCount(int code);

// What a command does for the measurement: switch lights and the like, take one FT pair, two
// QY pairs, wait, or sample a series.
enum class TCommandKind { other, ft, qy, delay, series, invalid };
TCommandKind commandKind(int code);

// Whether two protocols are the same protocol: same commands, same delays, same sampling.
bool compare(const TProtocol& a, const TProtocol& b);

}  // namespace verdimet
