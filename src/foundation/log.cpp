#include "foundation/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

#include "foundation/fileinfo.h"
#include "foundation/mapped_log.h"
#include "foundation/user_folders.h"

namespace ko {
namespace {

constexpr int kMaxText = 4095;

// "logfile-<pid>.log" beside "logfile.log": the log of a program that finds that one taken.
std::string ownFileBeside(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const size_t cut = hasExtension ? dot : path.size();
    return path.substr(0, cut) + "-" + std::to_string(getpid()) + path.substr(cut);
}

bool isRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

int openForLog(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return fd;
}

// The log is shared with nobody: while a program writes a log file it holds the file's lock,
// and a second program started meanwhile (the desktop program and the command line in one
// folder, say) never shrinks it, as that would kill the first in the middle of a write to its
// mapping. The second writes its own file beside it instead. The previous run's log is kept
// once, as "<name>.1", so that the log of a crash survives the next start. A device such as
// /dev/null is written as it is. Returns the descriptor and the file's name in `used`.
int openLogFile(const std::string& path, std::string& used) {
    used = path;
    int fd = openForLog(path);
    if (fd < 0 || !isRegularFile(fd)) return fd;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_size > 0 &&
            rename(path.c_str(), (path + ".1").c_str()) == 0) {
            // The old file keeps its lock until the new one has its own.
            const int fresh = openForLog(path);
            const bool taken = fresh >= 0 && flock(fresh, LOCK_EX | LOCK_NB) == 0;
            close(fd);
            fd = fresh;
            if (fd >= 0 && !taken) {
                close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            (void)ftruncate(fd, 0);
            return fd;
        }
    } else {
        close(fd);
    }
    used = ownFileBeside(path);
    fd = open(used.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Where messages go: a mapped regular file, else a stdio stream (a device such as /dev/null, a
// file that cannot be mapped, standard output after logClose), else nowhere. Every message is
// written whole under the lock, so messages of different threads never tear each other.
class TLogSink {
  public:
    bool isOpen() const { return open_.load(std::memory_order_relaxed); }

    // Opens the named file for the log (see logOpen); false when nothing can be written there.
    bool openPath(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Closed first: a file this process still holds would look held by another program.
        closeLocked();
        std::string used;
        const int fd = openLogFile(path, used);
        if (fd < 0) return false;
        path_ = used;
        mapped_ = TMappedLog::create(fd);
        if (!mapped_) useStream(fd);
        open_ = mapped_ || stream_;
        if (mapped_) trimAtExit();
        if (!open_) path_.clear();
        return open_;
    }
    std::string path() {
        std::lock_guard<std::mutex> lock(mutex_);
        return path_;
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
        path_.clear();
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
    std::string path_;  // the file written, "" for none or standard output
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
    if (fileName) sink().openPath(fileName);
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

std::string logFile() {
    return sink().path();
}

std::string defaultLogFile() {
    const std::string folder = userStateFolder();
    if (folder.empty()) return kLogFileName;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? kLogFileName : folder + "/" + kLogFileName;
}

std::string fileBesideLog(const std::string& name) {
    std::filesystem::path log = logFile();
    std::error_code error;
    if (log.empty() || !std::filesystem::is_regular_file(log, error)) log = defaultLogFile();
    return log.replace_filename(name).string();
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
