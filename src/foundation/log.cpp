#include "foundation/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "foundation/fileinfo.h"
#include "foundation/mapped_log.h"

namespace ko {
namespace {

constexpr int kMaxText = 4095;

// Where messages go: a mapped regular file, else a stdio stream (a device such as /dev/null, a
// file that cannot be mapped, standard output after logClose), else nowhere. Every message is
// written whole under the lock, so messages of different threads never tear each other.
class TLogSink {
  public:
    bool isOpen() const { return open_.load(std::memory_order_relaxed); }

    // Takes over the descriptor of a file just opened for the log; false when it cannot be used.
    bool openFile(int fd) {
        std::lock_guard<std::mutex> lock(mutex_);
        closeLocked();
        (void)ftruncate(fd, 0);  // only now: the file may be the one just closed
        mapped_ = TMappedLog::create(fd);
        if (!mapped_) useStream(fd);
        open_ = mapped_ || stream_;
        if (mapped_) trimAtExit();
        return open_;
    }
    void write(const char* text, size_t length) {
        std::lock_guard<std::mutex> lock(mutex_);
        writeLocked(text, length);
    }
    // Writes the last text and points the log at standard output.
    void closeTo(const char* last, size_t length) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_) return;
        writeLocked(last, length);
        closeLocked();
        stream_ = stdout;
        open_ = true;
    }
    void detach() {
        std::lock_guard<std::mutex> lock(mutex_);
        closeLocked();
    }
    // At exit a log still open keeps its descriptor and loses its mapping, so the file has its
    // true length and messages of late destructors still reach it.
    void unmapAtExit() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!mapped_) return;
        useStream(mapped_->release());
        mapped_.reset();
    }

  private:
    void writeLocked(const char* text, size_t length) {
        if (mapped_) {
            if (mapped_->append(text, length)) return;
            // The disk is full: the rest goes through the descriptor, which fails as it may.
            useStream(mapped_->release());
            mapped_.reset();
        }
        if (!stream_) return;
        std::fwrite(text, 1, length, stream_);
        std::fflush(stream_);
    }
    void useStream(int fd) {
        stream_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (!stream_ && fd >= 0) close(fd);
        ownsStream_ = stream_ != nullptr;
    }
    void closeLocked() {
        mapped_.reset();
        if (stream_ && ownsStream_) std::fclose(stream_);
        stream_ = nullptr;
        ownsStream_ = false;
        open_ = false;
    }
    void trimAtExit();

    std::mutex mutex_;
    std::atomic<bool> open_{false};
    std::unique_ptr<TMappedLog> mapped_;
    std::FILE* stream_ = nullptr;
    bool ownsStream_ = false;
};

// Never destroyed: threads and destructors may log until the process is gone.
TLogSink& sink() {
    static TLogSink* const instance = new TLogSink;
    return *instance;
}

void TLogSink::trimAtExit() {
    static const bool registered = [] {
        std::atexit([] { sink().unmapAtExit(); });
        return true;
    }();
    (void)registered;
}

}  // namespace

std::string formatTextV(const char* format, va_list args) {
    char buffer[kMaxText + 1];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return std::string();
    return std::string(buffer, n > kMaxText ? kMaxText : n);
}

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatTextV(format, args);
    va_end(args);
    return text;
}

std::string classicDateText(const struct tm& when) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return formatText("%s %s %2d %02d:%02d:%02d %d\n", days[(when.tm_wday % 7 + 7) % 7],
                      months[(when.tm_mon % 12 + 12) % 12], when.tm_mday, when.tm_hour, when.tm_min,
                      when.tm_sec, when.tm_year + 1900);
}

bool logOpen(const char* fileName) {
    if (fileName) {
        // Truncated only once the log it replaces is closed: it may be the same file.
        int fd = open(fileName, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fd = open(fileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) sink().openFile(fd);
    }
    if (!sink().isOpen()) return false;

    std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    logMessage("LogFile created: %s", classicDateText(local).c_str());
    TFileInfo info;
    logMessage("Program: %s    Version: %s\n", programFileName().c_str(),
               info.getString("FileVersion").c_str());
    return true;
}

void logMessage(const char* format, ...) {
    if (!sink().isOpen()) return;
    va_list args;
    va_start(args, format);
    char buffer[kMaxText + 1];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (n <= kMaxText) {
        sink().write(buffer, size_t(n));
        return;
    }
    // A long message (a hex dump, say) is written whole in one call.
    std::string text(size_t(n), '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), size_t(n) + 1, format, args);
    va_end(args);
    sink().write(text.data(), text.size());
}

void logLine(std::initializer_list<TLogItem> items) {
    if (!sink().isOpen()) return;
    char buffer[kMaxText + 1];
    size_t used = 0;
    std::string longer;  // only for a message that the buffer cannot hold
    auto append = [&](const char* text, size_t length) {
        if (longer.empty() && used + length <= sizeof buffer) {
            std::memcpy(buffer + used, text, length);
            used += length;
            return;
        }
        if (longer.empty()) longer.assign(buffer, used);
        longer.append(text, length);
    };
    for (const TLogItem& item : items) {
        if (item.isNumber_) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, item.number_).ptr;
            append(digits, size_t(end - digits));
        } else {
            append(item.text_.data(), item.text_.size());
        }
    }
    if (longer.empty())
        sink().write(buffer, used);
    else
        sink().write(longer.data(), longer.size());
}

void logClose() {
    static const char kTerminated[] = "LogFile terminated";
    sink().closeTo(kTerminated, sizeof kTerminated - 1);
}

bool logIsOpen() {
    return sink().isOpen();
}

void logDetach() {
    sink().detach();
}

void raiseError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatTextV(format, args);
    va_end(args);
    logMessage("%s\n", text.c_str());
    throw Exception(text);
}

}  // namespace ko
