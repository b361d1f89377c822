// Writing new firmware into the instrument. Programming runs in the instrument's boot loader:
// "RB" restarts it there, "PE" begins, "PW" writes each page with its number and check sum,
// "PC" ends, and "RN" restarts the instrument normally.
#include <algorithm>
#include <memory>

#include "device/serial.h"
#include "device/verdimet.h"
#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/synchronize.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

// The rest of a short last page: erased flash.
constexpr uint8_t kFiller = 0xFF;

// A failed step of the update: the log line, and why as a value.
class TFirmwareError : public ko::Exception {
  public:
    TFirmwareError(const std::string& message, TFailure failure, std::string detail)
        : ko::Exception(message), result(TResult::failed(failure, std::move(detail))) {}
    TResult result;
};

// Logs the message as raiseError does and throws it with its reason.
[[noreturn]] void fail(const char* message, TFailure failure, std::string detail = {}) {
    ko::logMessage("%s\n", message);
    throw TFirmwareError(message, failure, std::move(detail));
}

// The whole image, read before the instrument is touched: a file that cannot be read whole
// must not leave the instrument half programmed.
std::vector<uint8_t> readImage(ko::TStream& stream) {
    const int size = stream.remaining();
    if (size <= 0) ko::raiseError("TVerdimet::programFirmware -> the firmware image is empty");
    if (size > kMaxFirmwareBytes)
        ko::raiseError(
            "TVerdimet::programFirmware -> the firmware image of %d bytes is larger "
            "than the %d bytes an instrument takes",
            size, kMaxFirmwareBytes);
    std::vector<uint8_t> image(size_t(size), 0);
    if (stream.read(image.data(), size) != size)
        ko::raiseError("TVerdimet::programFirmware -> the firmware image cannot be read whole");
    return image;
}

TResult badFile(const ko::Exception& e) {
    return TResult::failed(TFailure::badFirmwareFile, e.what());  // already in the log
}

}  // namespace

TResult TVerdimet::programFirmwareFile(const TProgress& progress, const std::string& path) {
    std::unique_ptr<ko::TFStream> file;
    try {
        file = std::make_unique<ko::TFStream>(path, "r");
    } catch (const ko::Exception& e) {
        return badFile(e);
    }
    return programFirmware(progress, *file);
}

TResult TVerdimet::programFirmware(const TProgress& progress, ko::TStream& stream) {
    if (!port()) return notConnected();
    std::vector<uint8_t> image;
    try {
        image = readImage(stream);
    } catch (const ko::Exception& e) {
        return badFile(e);
    }
    TPortLock lock(*port());
    try {
        switchToBootLoader();
        ko::logMessage("PE\n");
        if (sendForStatus("PE") != stOk)
            fail("Error in command PE", TFailure::notConfirmed, "the start of programming (PE)");
        writePages(image, progress);
        if (sendForStatus("PC") != stOk)
            fail("Error in command PC", TFailure::notConfirmed, "the end of programming (PC)");
        ko::logMessage("Switch to normal mode\n");
        port()->write("RN", 2);
        reopenAfterRestart();  // the update is done whether or not the port comes back
        return {};
    } catch (const TFirmwareError& e) {
        // Nothing more is sent: an instrument in its boot loader stays there for another try.
        if (e.result.failure == TFailure::notInBootMode) return e.result;
        return lineFailure(e.result.failure, e.result.detail);
    } catch (const std::exception& e) {
        return lineFailure(TFailure::unexpected, e.what());
    }
}

void TVerdimet::switchToBootLoader() {
    ko::logMessage("Switch to boot mode\n");
    if (isBoot()) return;
    TSerial& line = *port();
    line.write("RB", 2);
    reopenAfterRestart();
    ko::logMessage("WH\n");
    line.purge();
    line.write("WH", 2);
    const std::string reply = readText(line, waitHandle());
    ko::logMessage("WH: %s\n", reply.c_str());
    if (ko::getToken(reply, 2, "- ") != "Boot")
        fail("Device is not in boot mode", TFailure::notInBootMode);
}

void TVerdimet::reopenAfterRestart() {
    const TLinkTiming& timing = port()->timing();
    for (int attempt = 0; attempt < timing.reopenTries; ++attempt) {
        pause(timing.reopenPauseMs);
        if (port()->reopen()) return;
    }
}

void TVerdimet::pause(int milliseconds) {
    // On the UI thread the pause serves UI-thread requests; elsewhere it is a plain pause.
    if (ko::waitForHandle(waitHandle(), uint32_t(milliseconds)) == ko::wrNoService)
        ko::waitForAny({waitHandle()}, uint32_t(milliseconds));
}

TStatus TVerdimet::sendForStatus(const char* command) {
    port()->write(command, 2);
    return readStatus(*port(), waitHandle());
}

void TVerdimet::writePages(const std::vector<uint8_t>& image, const TProgress& progress) {
    const int total = int(image.size());
    uint8_t packet[2 + kPageSize];
    for (int index = 0, done = 0; done < total; ++index) {
        const int k = std::min(kPageSize, total - done);
        // Page number, the page's bytes, and the sum that brings all of them to 0.
        packet[0] = uint8_t(index);
        std::fill(std::copy_n(image.begin() + done, k, packet + 1), packet + 1 + kPageSize,
                  kFiller);
        uint8_t sum = 0;
        for (int i = 0; i < 1 + kPageSize; ++i)
            sum = uint8_t(sum + packet[i]);
        packet[1 + kPageSize] = uint8_t(-sum);
        ko::logMessage("page %d crc %d\n", packet[0], packet[1 + kPageSize]);

        TStatus status = stNone;
        for (int attempt = 0; attempt < kPageAttempts; ++attempt) {
            port()->write("PW", 2);
            port()->write(packet, int(sizeof packet));
            status = readStatus(*port(), waitHandle());
            if (status == stOk || status == stWriteError) break;  // "EW": no second try
        }
        if (status != stOk)
            fail("Error in upload firmware", TFailure::pageFailed,
                 ko::formatText("page %d of %d, %s", index, (total + kPageSize - 1) / kPageSize,
                                status == stWriteError ? "answered EW"
                                : status == stError    ? "answered ER"
                                                       : "no answer after 3 tries"));
        done += k;
        if (progress) progress(TProgressStep{done, total});
    }
}

}  // namespace verdimet
