// The process-wide diagnostic log and the one way internal errors are reported.
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#define KO_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace ko {

// The general error exception: every internal error carries one message text.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// printf-style formatting into a text of at most 4095 characters (longer output is cut).
std::string formatText(const char* format, ...) KO_PRINTF(1, 2);
std::string formatTextV(const char* format, va_list args);

// The log's file name.
inline constexpr const char* kLogFileName = "logfile.log";

// Opens the log file afresh and writes the two header lines; the previous run's log is kept
// once as "<name>.1". A log file that another program is writing is never touched: this program
// then writes "<stem>-<pid><extension>" beside it (logFile names it). With a null name only
// reports whether a log is open. Returns false when no log is open afterwards.
bool logOpen(const char* fileName);
// The file the log writes to; "" while it writes to none (closed, standard output).
std::string logFile();
// Where the log lives: "logfile.log" in the user's state folder (made when missing),
// "$XDG_STATE_HOME/verdimet" or "~/.local/state/verdimet"; in the current folder only when
// neither is known or can be made.
std::string defaultLogFile();
// A file of that name beside the log file (in the user's state folder while the log writes to
// no file of its own): where the program keeps what a bug report needs, such as error-data.bin.
std::string fileBesideLog(const std::string& name);
// Writes the formatted text to the log as it is (no prefix, no newline) and flushes.
void logMessage(const char* format, ...) KO_PRINTF(1, 2);
// A message of texts and whole numbers, written as logMessage would write it with %s and %d,
// without printf's cost: for the messages an opening writes by the hundred thousand.
//     ko::logLine({"cmd: ", code, " offs: ", offset, "\n"});
class TLogItem {
  public:
    TLogItem(std::string_view text) : text_(text) {}  // NOLINT: items are written in a list
    TLogItem(const char* text) : text_(text) {}       // NOLINT
    TLogItem(const std::string& text) : text_(text.c_str()) {}  // NOLINT: as %s, to a zero byte
    TLogItem(int number) : number_(number), isNumber_(true) {}  // NOLINT

  private:
    friend void logLine(std::initializer_list<TLogItem> items);
    std::string_view text_;
    int number_ = 0;
    bool isNumber_ = false;
};
void logLine(std::initializer_list<TLogItem> items);
// Writes "LogFile terminated", closes the file; later messages go to standard output.
void logClose();
// True while messages reach a file or standard output.
bool logIsOpen();
// Drops every later message, as before the first logOpen (tests use it to start clean).
void logDetach();

// Formats the message, writes it and a newline to the log, and throws ko::Exception.
[[noreturn]] void raiseError(const char* format, ...) KO_PRINTF(1, 2);

// The log's header date in the classic fixed layout, newline included ("Sat Dec 14 11:24:05
// 2013\n").
std::string classicDateText(const struct tm& when);

}  // namespace ko
