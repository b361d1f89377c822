#include "foundation/log.h"

#include <cstdio>
#include <ctime>

#include "foundation/fileinfo.h"

namespace ko {
namespace {

// Absent until logOpen; standard output after logClose. stdio locks every single call, so a
// message written by one call is never torn by another thread.
std::FILE* logStream = nullptr;
bool logOwnsStream = false;

constexpr int kMaxText = 4095;

void writeAndFlush(const char* text, size_t length) {
    if (!logStream) return;
    std::fwrite(text, 1, length, logStream);
    std::fflush(logStream);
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
        std::FILE* file = std::fopen(fileName, "w");
        if (file) {
            if (logStream && logOwnsStream) std::fclose(logStream);
            logStream = file;
            logOwnsStream = true;
        }
    }
    if (!logStream) return false;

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
    if (!logStream) return;
    va_list args;
    va_start(args, format);
    char buffer[kMaxText + 1];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (n <= kMaxText) {
        writeAndFlush(buffer, n);
        return;
    }
    // A long message (a hex dump, say) is written whole in one call.
    std::string text(n, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), n + 1, format, args);
    va_end(args);
    writeAndFlush(text.data(), text.size());
}

void logClose() {
    if (!logStream) return;
    static const char kTerminated[] = "LogFile terminated";
    writeAndFlush(kTerminated, sizeof kTerminated - 1);
    if (logOwnsStream) std::fclose(logStream);
    logStream = stdout;
    logOwnsStream = false;
}

bool logIsOpen() {
    return logStream != nullptr;
}

void logDetach() {
    if (logStream && logOwnsStream) std::fclose(logStream);
    logStream = nullptr;
    logOwnsStream = false;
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
