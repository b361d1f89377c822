// The Verdimet and its sibling instruments: what they can do, their memory (size, use,
// download, erase), their N-table and the update of their firmware.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "data/records.h"
#include "device/replies.h"
#include "device/vmdevice.h"

namespace verdimet {

// The largest memory block asked for at once.
inline constexpr int kBlockSize = 256;
// A block is asked for this often before the download is given up.
inline constexpr int kBlockAttempts = 10;
// Firmware is written in pages of this size, each tried this often.
inline constexpr int kPageSize = 256;
inline constexpr int kPageAttempts = 3;
// The largest firmware image accepted (the instrument's program memory is far smaller).
inline constexpr int kMaxFirmwareBytes = 4 * 1024 * 1024;
// An N-table reply with more entries than this never ends: the table is refused.
inline constexpr int kMaxTableEntries = 1024;

// From a version reply such as "1.4.1.4": the firmware level, major x 10 + minor (tokens 1 and 2
// separated by "."), and the memory-image format, tokens 3 and 4 the same way. A token that is
// not a decimal number counts 0.
int firmwareLevel(const std::string& version);
int imageFormat(const std::string& version);

class TVerdimet : public TVmDevice {
  public:
    // Asks the instrument for its memory size, then its memory in use, and reads its N-table
    // when it keeps one (firmware 1.3). Never throws.
    TVerdimet(TSerial* port, const std::string& ident, const std::string& version);
    ~TVerdimet() override = default;

    // Rereads the memory in use; a count the stop cut short leaves the one it had.
    void refresh(ko::THandle stop = ko::kNoHandle) override;
    bool supports(int capability) override;
    // Reads the memory in use in blocks, each checked by its sum and asked for up to 10 times;
    // reports the percentage done after each block. Fails when the memory is empty, the image
    // format has no record, a block failed 10 times ("error in download" in the log), the port
    // stopped working, or cancel() was called.
    TResult checkDownload() const override;
    TDownloadResult download(const TProgress& progress) override;
    TResult programFirmwareFile(const TProgress& progress, const std::string& path) override;
    // Reads the whole image first, then restarts the instrument into its boot loader (unless it
    // runs there already), writes the pages and restarts it normally. Every failure is in the
    // log, and in the result.
    TResult programFirmware(const TProgress& progress, ko::TStream& image) override;
    TResult eraseMemory() override;
    TResult eraseAfterDownload(int32_t downloaded) override;
    TOnlineWindowKind onlineWindowKind() const override;
    TResult readTable() override;
    int32_t memorySize() const override { return memorySize_; }
    int32_t memoryUsed() const override { return memoryUsed_.load(); }

    // "MS" and "ML" under the port lock; 1024 and 0 when the instrument does not answer.
    int32_t queryMemorySize();
    int32_t queryMemoryUsed();

  private:
    // A decimal reply to a two-letter query, logged with logFormat; false when none came. The
    // wait ends early when stop (by default this object's wait event) is signalled.
    bool query(const char* command, const char* logFormat, int32_t fallback, int32_t& value,
               ko::THandle stop);
    bool query(const char* command, const char* logFormat, int32_t fallback, int32_t& value) {
        return query(command, logFormat, fallback, value, waitHandle());
    }
    // Why the memory may not be erased after a download of `downloaded` bytes: the instrument
    // measures, or holds other bytes now. Under the port lock.
    TResult changedSince(int32_t downloaded);
    struct TRangeRead {
        TResult result;
        int bytesRead = 0;  // from the start, in whole blocks
    };
    TRangeRead readRange(uint8_t* destination, int start, int end, const TProgress& progress);
    bool readBlock(uint8_t* destination, int start, int end);
    // Receives up to count bytes, waiting on the port while none is waiting; gives up after
    // the stall bound without a byte. Logs every byte; returns how many came.
    int receiveBlock(uint8_t* destination, int count);

    // Why a transfer of the port failed: portLost when the line went away, otherwise failure.
    TResult lineFailure(TFailure failure, std::string detail) const;

    // Firmware steps; each raises on failure, with the reason as a value.
    void switchToBootLoader();
    void writePages(const std::vector<uint8_t>& image, const TProgress& progress);
    void reopenAfterRestart();
    TStatus sendForStatus(const char* command);
    void pause(int milliseconds);

    std::atomic<int32_t> memoryUsed_{0};
    int32_t memorySize_ = 0;
};

}  // namespace verdimet
