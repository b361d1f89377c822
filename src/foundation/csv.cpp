/*
 * Writes and reads CSV text. TCsvWriter builds rows in a memory buffer: each field call first adds
 * a comma unless it opens the row, and endRow adds CR LF and hands the buffer to the stream once
 * it reaches 64 KiB. flush or the destructor writes the rest. parseCsv makes one pass over the
 * text, gathering characters into a field, fields into a row and rows into the result, and counts
 * lines for its error messages.
 */
#include "foundation/csv.h"

#include <charconv>
#include <cmath>

#include "foundation/log.h"

namespace ko {

namespace {
// Rows are collected and handed to the stream in pieces of about this size.
constexpr size_t kFlushBytes = 64 * 1024;
}  // namespace

void TCsvWriter::separate() {
    // rowStarted_ records whether a field already opened this row; endRow clears it, so the first
    // field of a row gets no comma.
    if (rowStarted_) buffer_ += ',';
    rowStarted_ = true;
}

void TCsvWriter::field(std::string_view text) {
    separate();
    // Only text holding a comma, quote, CR or LF is quoted, each quote doubled: a"b is written as
    // "a""b".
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
    // 24 characters hold any long long, whose longest text is 20 characters with the sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    buffer_.append(digits, end);
}

void TCsvWriter::figure(double number) {
    separate();
    if (!std::isfinite(number)) {
        buffer_ += std::isnan(number) ? "NaN" : number > 0 ? "Inf" : "-Inf";
        return;
    }
    char digits[32];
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

TCsvRows parseCsv(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    TCsvRows rows;
    std::vector<std::string> row;
    std::string field;
    int line = 1;
    size_t i = 0;
    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
    };
    auto endRow = [&] {
        endField();
        // A row made of one empty field is a blank line and is dropped; "a," gives two fields and
        // is kept.
        if (row.size() > 1 || !row.front().empty()) rows.push_back(std::move(row));
        row.clear();
    };
    // The loop also runs at i == size, so a last row without a line break is still closed.
    while (i <= text.size()) {
        // A quote opens a quoted field only at the start of a field; a quote later in an unquoted
        // field stays as text.
        if (i < text.size() && text[i] == '"' && field.empty()) {
            const int opened = line;
            for (++i;; ++i) {
                if (i >= text.size()) raiseError("line %d: a quoted field is not closed", opened);
                if (text[i] == '\n') ++line;
                if (text[i] != '"') {
                    field += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    break;
                }
            }
            // Steps past the closing quote, after which only a comma, a line break or the end of
            // the text may follow.
            ++i;
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                raiseError("line %d: text after the closing quote of a field", line);
            continue;
        }
        if (i == text.size()) {
            // Text that ends in a line break has nothing pending here, so no extra empty row is
            // added.
            if (!row.empty() || !field.empty()) endRow();
            break;
        }
        const char c = text[i++];
        if (c == ',') {
            endField();
        } else if (c == '\n' || (c == '\r' && i < text.size() && text[i] == '\n')) {
            if (c == '\r') ++i;
            endRow();
            ++line;
        } else {
            field += c;
        }
    }
    return rows;
}

}  // namespace ko
