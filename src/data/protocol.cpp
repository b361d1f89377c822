/*
 * Holds a protocol's program bytes and decodes them. commandParameterCount fixes how many
 * parameter bytes follow each command code. TProtocolParser::next steps over one command per call
 * and leaves its parameters in p1 to p6. commandKind groups codes by what they do to a
 * measurement, and compare runs two parsers in step, checking only the parameters that change a
 * measurement.
 */
#include "data/protocol.h"

#include "foundation/log.h"

namespace verdimet {

using ko::logMessage;
using ko::raiseError;

TProtocol::TProtocol(const std::string& name, int length)
    : program_(size_t(length > 0 ? length : 0)), name_(name) {}

TProtocol::TProtocol(const std::string& name, const uint8_t* bytes, int length)
    : program_(bytes, bytes + (length > 0 ? length : 0)), name_(name) {}

void TProtocol::assign(ko::TBase* source) {
    const TProtocol& other = ko::assignSource<TProtocol>(source, "TProtocol");
    program_ = other.program_;
    name_ = other.name_;
}

std::string TProtocol::displayName() const {
    // Built from c_str, so the copy ends at the first zero byte of a fixed-width name: "OJIP"
    // followed by six zero bytes shows as "OJIP".
    return std::string(name_.c_str());
}

int commandParameterCount(int code) {
    switch (code) {
        case 3:
        case 4:
            return 1;
        case 5:
        case 19:
        case 9:
        case 17:
            return 2;
        case 6:
        case 7:
        case 8:
        case 14:
        case 15:
        case 255:
            return 0;
        case 10:
        case 18:
            return 4;
        case 12:
            return 3;
        case 13:
        case 16:
            return 8;
        // next and commandKind both treat -1 as an invalid command.
        default:
            return -1;
    }
}

int TProtocolParser::next() {
    const int length = protocol_->length();
    if (position_ >= length) return -1;
    const uint8_t* program = protocol_->program();
    // The offset of the code byte itself, kept for the log and for the truncation message.
    const int offset = position_;
    const int code = program[position_++];
    // Every command of every measurement is logged: written without printf, as printf would.
    const bool logging = !quiet_ && ko::logIsOpen();
    if (logging) ko::logLine({"cmd: ", code, " offs: ", offset, "\n"});

    const int count = commandParameterCount(code);
    // A quiet parser ends at the first unreadable command with the end marker, with position_ left
    // one past that command's code.
    if (quiet_ && (count < 0 || count > length - position_)) return -1;
    if (count < 0) raiseError("TProtocolParser::next() -> unknown CMD %d", code);
    if (count > length - position_)
        raiseError("TProtocolParser::next() -> truncated CMD %d at offset %d", code, offset);
    const uint8_t* p = program + position_;
    // The parameters are consumed before they are decoded, so position_ already points at the next
    // command's code.
    position_ += count;

    switch (code) {
        case 3:
            p1 = p[0];
            if (logging) ko::logLine({"ACTION_SET_LED_A  ", p1, "\n"});
            break;
        case 4:
            p2 = p[0];
            if (logging) ko::logLine({"ACTION_SET_LED_B  ", p2, "\n"});
            break;
        case 5:
        case 19:
            p1 = p[0];
            p2 = p[1];
            if (logging) ko::logLine({"ACTION_SET_LED_AS  A: ", p1, " B: ", p2, "\n"});
            break;
        case 9:
        case 17:
            p1 = p[0];
            p2 = p[1];
            if (logging) ko::logLine({"ACTION_FT_AS  A: ", p1, " B: ", p2, "\n"});
            break;
        case 10:
        case 18:
            p1 = p[0];
            p2 = p[1];
            p3 = p[2];
            p4 = p[3];
            if (logging) ko::logLine({"ACTION_QY_AS\n"});
            break;
        case 12:
            // A 16-bit big-endian count times a multiplier: bytes 0x01 0xF4 0x02 give (256 + 244)
            // * 2 = 1000.
            p1 = (p[0] * 256 + p[1]) * p[2];
            if (logging) ko::logLine({"ACTION_DELAY\n"});
            break;
        case 13:
        case 16:
            p1 = p[0];
            p2 = p[1];
            // p3 and p4 are 16-bit big-endian values; p5 and p6 are the two trailing bytes that
            // compare ignores.
            p3 = p[2] * 256 + p[3];
            p4 = p[4] * 256 + p[5];
            p5 = p[6];
            p6 = p[7];
            if (logging) ko::logLine({"ACTION_DMA_MEASURE_AS\n"});
            break;
        default:
            if (logging) ko::logLine({"Simple command -> no parameters\n"});
            break;
    }
    return code;
}

TCommandKind commandKind(int code) {
    switch (code) {
        case 9:
        case 17:
            return TCommandKind::ft;
        case 10:
        case 18:
            return TCommandKind::qy;
        case 12:
            return TCommandKind::delay;
        case 13:
        case 16:
            return TCommandKind::series;
        default:
            // Codes without a kind of their own fall back on the parameter table: a known code is
            // other, an unknown one invalid.
            return commandParameterCount(code) < 0 ? TCommandKind::invalid : TCommandKind::other;
    }
}

bool compare(const TProtocol& a, const TProtocol& b) {
    TProtocolParser pa(&a), pb(&b);
    for (;;) {
        // Both parsers are loud, so an unknown or truncated command makes compare raise rather
        // than return false.
        const int code = pa.next();
        if (code != pb.next()) return false;
        // Both programs ended at the same point, with every command matched.
        if (code == -1) return true;
        switch (commandKind(code)) {
            case TCommandKind::other:
            case TCommandKind::ft:
            case TCommandKind::qy:
                break;  // the code alone decides
            case TCommandKind::delay:
                if (pa.p1 != pb.p1) return false;
                break;
            case TCommandKind::series:  // the two trailing bytes do not count
                if (pa.p1 != pb.p1 || pa.p2 != pb.p2 || pa.p3 != pb.p3 || pa.p4 != pb.p4)
                    return false;
                break;
            default:
                raiseError("TProtocol::compare() -> unknown CMD %d", code);
        }
    }
}

}  // namespace verdimet
