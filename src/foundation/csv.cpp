#include "foundation/csv.h"

#include <charconv>

namespace ko {

namespace {
// Rows are collected and handed to the stream in pieces of about this size.
constexpr size_t kFlushBytes = 64 * 1024;
}  // namespace

void TCsvWriter::separate() {
    if (rowStarted_) buffer_ += ',';
    rowStarted_ = true;
}

void TCsvWriter::field(std::string_view text) {
    separate();
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        buffer_ += text;
        return;
    }
    buffer_ += '"';
    for (char c : text) {
        if (c == '"') buffer_ += '"';
        buffer_ += c;
    }
    buffer_ += '"';
}

void TCsvWriter::field(long long number) {
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    buffer_.append(digits, end);
}

void TCsvWriter::endRow() {
    buffer_ += "\r\n";
    rowStarted_ = false;
    if (buffer_.size() >= kFlushBytes) flush();
}

void TCsvWriter::flush() {
    if (buffer_.empty()) return;
    stream_.write(buffer_.data(), int(buffer_.size()));
    buffer_.clear();
}

}  // namespace ko
