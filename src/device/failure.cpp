/*
 * Turns a TResult into the one line shown to a person. Most failures pass their detail to
 * withDetail, which appends it after a colon. memoryChanged puts the detail in parentheses in the
 * middle of its sentence. noInstrument, bootLoader, memoryEmpty, cancelled, notInBootMode and
 * operationRunning ignore any detail. none gives "".
 */
#include "device/failure.h"

namespace verdimet {

namespace {

// "what" followed by ": detail" when there is one.
std::string withDetail(const std::string& what, const std::string& detail) {
    // With an empty detail the message stands alone. For example, ("a memory block could not be
    // read", "") gives just that sentence, and detail "X" gives "a memory block could not be read:
    // X".
    return detail.empty() ? what : what + ": " + detail;
}

}  // namespace

std::string TResult::text() const {
    switch (failure) {
        // The switch has a case for every enumerator, and each case returns. The cases that return
        // a fixed sentence drop whatever detail the result carries.
        case TFailure::none:
            return "";
        case TFailure::noInstrument:
            return "no instrument is connected; look for it with Device ID";
        case TFailure::bootLoader:
            return "the instrument runs its boot loader; program its firmware first";
        case TFailure::memoryEmpty:
            return "the instrument's memory is empty: nothing to download";
        case TFailure::unknownImageFormat:
            return withDetail("the instrument's memory image format is not one this program reads",
                              detail);
        case TFailure::memoryTooLarge:
            return withDetail("the instrument reports more memory in use than an instrument has",
                              detail);
        case TFailure::blockFailed:
            return withDetail("a memory block could not be read", detail);
        case TFailure::portLost:
            return withDetail("the serial port stopped working; check the cable", detail);
        case TFailure::cancelled:
            return "cancelled";
        case TFailure::notConfirmed:
            return withDetail("the instrument did not confirm", detail);
        case TFailure::memoryChanged:
            // The detail goes before the advice. With detail "d" the text reads "the instrument's
            // memory changed since the download began, so it was not erased (d); download again to
            // take the new measurements". The std::string() gives both branches of the conditional
            // the same type.
            return "the instrument's memory changed since the download began, so it was not "
                   "erased" +
                   (detail.empty() ? std::string() : " (" + detail + ")") +
                   "; download again to take the new measurements";
        case TFailure::notKept:
            return withDetail("the downloaded measurements could not be taken", detail);
        case TFailure::badFirmwareFile:
            return withDetail("the firmware file cannot be used", detail);
        case TFailure::notInBootMode:
            return "Device is not in boot mode";
        case TFailure::pageFailed:
            return withDetail("a firmware page was not written", detail);
        case TFailure::tableIncomplete:
            return withDetail("the instrument's N-table could not be read", detail);
        case TFailure::operationRunning:
            return "another instrument operation is still running";
        case TFailure::unexpected:
            return withDetail("the operation failed", detail);
    }
    // Reached only for a failure value that is none of the enumerators, such as one cast from an
    // integer. Then the bare detail is all the text there is.
    return detail;
}

}  // namespace verdimet
