/*
 * Talks to the instrument over a TSerial with short commands: it reads the memory size and use,
 * downloads memory in checksummed blocks, erases memory after checking that nothing changed, and
 * reads the CT table. Dot-separated tokens of the version string give the firmware level and the
 * image format. These choose the capabilities, the on-line window and the record built from a
 * download. Each exchange takes the port lock and mostly purges, writes a command and reads its
 * reply, and query serves every numeric reply. Failures become TResult values, and lineFailure
 * turns them into portLost when the port is closed or has recorded an errno.
 */
#include "device/verdimet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "data/records.h"
#include "device/serial.h"
#include "foundation/log.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

// A decimal number of digits only (at most nine), or fallback.
int32_t decimalOr(const std::string& text, int32_t fallback) {
    // Empty text, more than nine characters or any non-digit (a sign, a space) gives fallback.
    // Nine digits keep value within int32_t, up to 999999999.
    if (text.empty() || text.size() > 9) return fallback;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fallback;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Two dot-separated tokens of a version reply as one number: first x 10 + second. Nine-digit
// tokens make more than an int holds: such a reply counts as the highest version.
int versionPair(const std::string& version, int first) {
    // Example: tokens "1" and "3" give 1 x 10 + 3 = 13; a missing or non-numeric token counts as
    // 0, so "1" and "x" give 10.
    const int64_t pair = int64_t(decimalOr(ko::getToken(version, first, "."), 0)) * 10 +
                         decimalOr(ko::getToken(version, first + 1, "."), 0);
    return int(std::min<int64_t>(pair, INT32_MAX));
}

}  // namespace

// firmwareLevel reads the tokens from position 1 and imageFormat those from position 3 of the same
// version string.
int firmwareLevel(const std::string& version) {
    return versionPair(version, 1);
}

int imageFormat(const std::string& version) {
    return versionPair(version, 3);
}

TVerdimet::TVerdimet(TSerial* port, const std::string& ident, const std::string& version)
    : TVmDevice(port, ident) {
    // The version is set before the queries, so supports(cfTable) sees it. Without a port or a
    // reply, the size falls back to 1024 and the used count to 0.
    setVersion(version);
    memorySize_ = queryMemorySize();
    memoryUsed_ = queryMemoryUsed();
    if (supports(cfTable)) readTable();
}

bool TVerdimet::query(const char* command, const char* logFormat, int32_t fallback, int32_t& value,
                      ko::THandle stop) {
    // value is set to fallback first, so every early return leaves a defined number.
    value = fallback;
    if (!port()) return false;
    TPortLock lock(*port(), stop);
    // A stop signalled while waiting for the lock returns false with the fallback value, and
    // nothing is logged.
    if (!lock.held()) return false;
    port()->purge();
    // Only the two command letters are sent, with no terminating zero.
    port()->write(command, 2);
    std::string reply;
    const bool answered = readText(*port(), stop, reply) && !reply.empty();
    // A reply that is not plain digits gives 0 rather than fallback, yet still counts as answered.
    if (answered) value = decimalOr(reply, 0);
    ko::logMessage(logFormat, value);
    return answered;
}

int32_t TVerdimet::queryMemorySize() {
    int32_t size = 0;
    query("MS", "memSize:%d\n", 1024, size);
    return size;
}

int32_t TVerdimet::queryMemoryUsed() {
    int32_t used = 0;
    query("ML", "memLast:%d\n", 0, used);
    return used;
}

void TVerdimet::refresh(ko::THandle stop) {
    int32_t used = 0;
    // Without a stop handle of its own, the poll waits on waitHandle(). memoryUsed_ keeps its old
    // value only when the query failed while stop was already signalled; otherwise an unanswered
    // query stores 0.
    const bool answered = query("ML", "memLast:%d\n", 0, used, stop.valid() ? stop : waitHandle());
    // A poll being stopped is no instrument that lost its measurements.
    if (answered || !stop.valid() || ko::waitForAny({stop}, 0) != 0) memoryUsed_ = used;
}

bool TVerdimet::supports(int capability) {
    switch (capability) {
        case cfDownload:
        case cfErase:
            // Both depend on the last known used count, so a 0 left by a failed query hides them
            // until a refresh answers.
            return !isBoot() && memoryUsed() != 0;
        case cfFirmware:
            return true;
        case cfOnline:
            // cfOnline needs level 11 or higher; cfTable needs level exactly 13. Both are refused
            // in boot mode.
            return !isBoot() && firmwareLevel(version()) >= 11;
        case cfTable:
            return !isBoot() && firmwareLevel(version()) == 13;
        default:
            return false;
    }
}

TOnlineWindowKind TVerdimet::onlineWindowKind() const {
    const int level = firmwareLevel(version());
    // Example: tokens 1 and 2 give level 12, the control window; 1 and 1 give 11, the OJIP dialog;
    // lower levels get none.
    if (level >= 12) return TOnlineWindowKind::controlWindow;
    if (level == 11) return TOnlineWindowKind::ojipDialog;
    return TOnlineWindowKind::none;
}

TResult TVerdimet::checkDownload() const {
    if (!port()) return notConnected();
    if (isBoot()) return TResult::failed(TFailure::bootLoader);
    const int format = imageFormat(version());
    if (!hasRecordForFormat(format))
        return TResult::failed(
            TFailure::unknownImageFormat,
            ko::formatText("format %d (version %s); this program reads %d to %d", format,
                           version().c_str(), kOldestImageFormat, kNewestImageFormat));
    if (memoryUsed() == 0) return TResult::failed(TFailure::memoryEmpty);
    return {};
}

TDownloadResult TVerdimet::download(const TProgress& progress) {
    if (!port()) return notConnected();
    try {
        // The whole download, including the fresh ML query and every block, runs inside this one
        // hold. query and readBlock each take the lock again within it.
        TPortLock lock(*port());
        ko::logMessage("download\n");
        if (const TResult check = checkDownload(); !check.ok()) {
            if (check.failure == TFailure::unknownImageFormat)
                ko::logMessage("no record for image format %d\n", imageFormat(version()));
            return {check, {}};
        }
        const int format = imageFormat(version());
        // The count may be a poll old: measurements taken since then must come along, or an
        // erase after the download would lose them.
        int32_t used = 0;
        if (query("ML", "memLast:%d\n", 0, used)) memoryUsed_ = used;
        // If ML does not answer, the count from the last poll is used.
        const int32_t total = memoryUsed();
        if (total == 0) return {TResult::failed(TFailure::memoryEmpty), {}};
        // Negative or oversized counts are turned away before any buffer is allocated.
        if (total < 0 || total > kMaxMemoryBytes) {
            ko::logMessage("memory in use %d is more than an instrument holds\n", total);
            return {TResult::failed(TFailure::memoryTooLarge,
                                    ko::formatText("%d bytes; an instrument has at most %d", total,
                                                   kMaxMemoryBytes)),
                    {}};
        }
        std::vector<uint8_t> image(size_t(total), 0);
        const TRangeRead read = readRange(image.data(), 0, total, progress);
        if (!read.result.ok()) {
            ko::logMessage("error in download\n");
            // What came before the break is the caller's to keep.
            TDownloadResult broken(read.result, {});
            // bytesRead counts only whole blocks that passed their sum, so the partial image ends
            // on a block boundary; expectedBytes keeps the full size.
            image.resize(size_t(read.bytesRead));
            broken.partialImage = std::move(image);
            broken.expectedBytes = total;
            return broken;
        }
        TDownloadResult result;
        result.record = createRecordForFormat(format, std::move(image), &nTable_);
        result.record->setModified(true);
        return result;
    } catch (const std::exception& e) {
        ko::logMessage("error in download: %s\n", e.what());
        // An exception becomes unexpected unless lineFailure finds the port closed or failed.
        return {lineFailure(TFailure::unexpected, e.what()), {}};
    }
}

TResult TVerdimet::lineFailure(TFailure failure, std::string detail) const {
    // A closed port comes before a recorded errno, and both come before the caller's failure. So a
    // line that died mid-block reports portLost rather than blockFailed.
    if (!port()->isOpen())
        return TResult::failed(TFailure::portLost, port()->path() + " is closed");
    if (const int error = port()->lineError())
        return TResult::failed(TFailure::portLost, port()->path() + ": " + std::strerror(error));
    return TResult::failed(failure, std::move(detail));
}

TVerdimet::TRangeRead TVerdimet::readRange(uint8_t* destination, int start, int end,
                                           const TProgress& progress) {
    const int total = end - start;
    // Example with a block size of 256: total 1000 is read as 256, 256, 256 and 232, each block
    // tried up to kBlockAttempts times.
    for (int done = 0; done < total;) {
        const int k = std::min(kBlockSize, total - done);
        bool read = false;
        for (int attempt = 0; attempt < kBlockAttempts && !read; ++attempt) {
            // Cancel is checked before each attempt and again after the last one, so done counts
            // only the blocks that passed.
            if (cancelRequested()) return {TResult::failed(TFailure::cancelled), done};
            read = readBlock(destination + done, start + done, start + done + k);
        }
        if (cancelRequested()) return {TResult::failed(TFailure::cancelled), done};
        if (!read)
            return {lineFailure(TFailure::blockFailed,
                                ko::formatText("bytes %d to %d, asked for %d times", start + done,
                                               start + done + k, kBlockAttempts)),
                    done};
        done += k;
        if (progress) progress(TProgressStep{done, total});
    }
    return {{}, total};
}

bool TVerdimet::readBlock(uint8_t* destination, int start, int end) {
    TSerial& line = *port();
    TPortLock lock(line);
    char command[32];
    // Example: MR0:256 for the first block. length + 1 also sends the terminating zero that
    // snprintf wrote.
    const int length = std::snprintf(command, sizeof command, "MR%d:%d", start, end);
    ko::logMessage("%s\n", command);
    line.purge();
    line.write(command, length + 1);  // with its zero byte

    const int required = end - start;
    ko::logMessage("ReadBlock[%d] size:%d\n", 0, required);
    const int received = receiveBlock(destination, required);
    bool read = false;
    if (received < required) {
        ko::logMessage("Error in read: required:%d != received:%d\n", required, received);
        // Cancelled half-way: the rest of the block and its sum are still on their way. They
        // are taken and dropped here, so that the next command's reply is not made of them.
        if (cancelRequested()) {
            // The missing data bytes plus the one sum byte. Example: 256 asked and 100 received
            // drains 157 bytes.
            std::vector<uint8_t> rest(size_t(required - received + 1));
            line.read(rest.data(), int(rest.size()));
        }
    } else {
        // The sum byte plus every data byte must add to 0 modulo 256. Example: data summing to
        // 0x3A needs a sum byte of 0xC6.
        uint8_t sum = 0;
        const bool sumCame = line.read(&sum, 1) == 1;
        for (int i = 0; i < required; ++i)
            sum = uint8_t(sum + destination[i]);
        if (!sumCame || sum != 0) {
            ko::logMessage("error in suma\n");
        } else {
            ko::logMessage("suma is ok\n");
            read = true;
        }
    }
    line.write("OK", 2);  // whatever came: the instrument waits for it
    return read;
}

int TVerdimet::receiveBlock(uint8_t* destination, int count) {
    TSerial& line = *port();
    const TLinkTiming& timing = line.timing();
    int received = 0;
    int idleTests = 0;
    while (received < count) {
        const int waiting = line.inQueue();
        if (waiting > 0) {
            // Reads only what is queued and never past count, so the sum byte stays queued for
            // readBlock.
            const int n = line.read(destination + received, std::min(waiting, count - received));
            for (int i = 0; i < n; ++i)
                ko::logMessage("Read byte[%d] = %d\n", received + i,
                               int(int8_t(destination[received + i])));
            if (n > 0) {
                received += n;
                idleTests = 0;
                continue;
            }
        }
        // The limit counts empty rounds in a row. Example: with blockStallTests 5, the block ends
        // short on the sixth empty round, after five waits, and readBlock then sees received <
        // required.
        if (idleTests++ >= timing.blockStallTests) {
            ko::logMessage("Timeout in read block\n");
            break;
        }
        // Wait for the next byte on the port itself: it is taken the moment it arrives. A
        // cancel ends the wait, and the block.
        if (waitForByte(line, cancelHandle(), timing.testMs) == ko::wrStopped) break;
    }
    return received;
}

TResult TVerdimet::eraseMemory() {
    if (!port()) return notConnected();
    try {
        TPortLock lock(*port());
        ko::logMessage("memoryErase\n");
        port()->write("ME", 2);
        // Memory counts as empty only when readStatus returns stOk; any other status becomes
        // notConfirmed or portLost.
        if (readStatus(*port(), waitHandle()) == stOk) {
            memoryUsed_ = 0;
            return {};
        }
        ko::logMessage("Command ME failed\n");
        return lineFailure(TFailure::notConfirmed, "erasing its memory (ME)");
    } catch (const std::exception& e) {
        ko::logMessage("memoryErase: %s\n", e.what());
        return lineFailure(TFailure::unexpected, e.what());
    }
}

TResult TVerdimet::eraseAfterDownload(int32_t downloaded) {
    if (!port()) return notConnected();
    try {
        TPortLock lock(*port());
        // Erase is withheld when the instrument is measuring or its used count differs from the
        // downloaded one, so measurements taken after the download are not erased.
        if (TResult changed = changedSince(downloaded); !changed.ok()) {
            ko::logMessage("memoryErase withheld: %s\n", changed.text().c_str());
            return changed;
        }
        // eraseMemory takes the port lock again inside this hold.
        return eraseMemory();
    } catch (const std::exception& e) {
        ko::logMessage("memoryErase: %s\n", e.what());
        return lineFailure(TFailure::unexpected, e.what());
    }
}

TResult TVerdimet::changedSince(int32_t downloaded) {
    TSerial& line = *port();
    ko::logMessage("WH\n");
    line.purge();
    line.write("WH", 2);
    const std::string identity = readText(line, waitHandle());
    ko::logMessage("WH: %s\n", identity.c_str());
    // A reply containing the token Busy, with '-' and ' ' as separators, means a measurement is
    // running.
    if (ko::hasToken(identity, "Busy", "- "))
        return TResult::failed(TFailure::memoryChanged, "it is measuring");
    int32_t used = 0;
    if (!query("ML", "memLast:%d\n", 0, used))
        return lineFailure(TFailure::notConfirmed, "how much of its memory is in use (ML)");
    // The fresh count is stored even when it differs from the downloaded one. Example: 4096
    // downloaded but 4200 in use refuses the erase.
    memoryUsed_ = used;
    if (used != downloaded)
        return TResult::failed(
            TFailure::memoryChanged,
            ko::formatText("it holds %d bytes now, %d were downloaded", used, downloaded));
    return {};
}

TResult TVerdimet::readTable() {
    // The table is cleared first, so any failure, even having no port, leaves it empty.
    nTable_.clear();
    if (!port()) return notConnected();
    TSerial& line = *port();
    TPortLock lock(line);
    // Filled aside and taken only when it came whole: never a table in part.
    TNTable table;
    try {
        line.purge();
        line.write("CT", 2);
        for (int entries = 0;; ++entries) {
            // kMaxTableEntries bounds a line that never sends the zero ID that ends the table.
            if (entries == kMaxTableEntries)
                ko::raiseError("function readTable -> the table does not end");
            TNTable::DATA entry;
            if (line.read(&entry.ID, 1) != 1)
                ko::raiseError("function readTable -> read ID failed ");
            if (entry.ID == 0) break;
            const std::pair<const char*, std::string*> texts[] = {{"PlantName", &entry.PlantName},
                                                                  {"PartName", &entry.PartName},
                                                                  {"ResultName", &entry.ResultName},
                                                                  {"SourceName", &entry.SourceName},
                                                                  {"Version", &entry.Version}};
            for (const auto& [name, text] : texts)
                if (!readText(line, waitHandle(), *text))
                    ko::raiseError("function readTable -> read %s failed", name);
            if (line.read(&entry.DataType, 1) != 1)
                ko::raiseError("function readTable -> read DataType failed ");
            for (int i = 0; i < 4; ++i) {
                uint8_t bytes[4];
                if (line.read(bytes, 4) != 4)
                    ko::raiseError("function readTable -> read Koef[%d] failed", i);
                // Each coefficient is copied byte for byte in the order received, with no byte
                // swapping.
                std::memcpy(&entry.Koef[i], bytes, 4);  // as the instrument sent it
            }
            table.set(entry);
        }
        // Only a table that ended with its zero ID reaches nTable_.
        nTable_.merge(table);
        return {};
    } catch (const std::exception& e) {
        // Already in the log; the table stays empty.
        nTable_.clear();
        return lineFailure(TFailure::tableIncomplete, e.what());
    }
}

}  // namespace verdimet
