// Comma-separated values as RFC 4180 has them: a field holding a comma, a double quote, a
// carriage return or a line feed is quoted, its quotes doubled; every row, the header included,
// ends with CR LF. Spreadsheets, R's read.csv and pandas read such files without options.
//
//     ko::TCsvWriter csv(stream);
//     csv.field("Number");
//     csv.field("Description");
//     csv.endRow();
#pragma once

#include <string>
#include <string_view>

#include "foundation/stream.h"

namespace ko {

class TCsvWriter {
  public:
    explicit TCsvWriter(TStream& stream) : stream_(stream) {}
    ~TCsvWriter() { flush(); }
    TCsvWriter(const TCsvWriter&) = delete;
    TCsvWriter& operator=(const TCsvWriter&) = delete;

    void field(std::string_view text);
    void field(long long number);
    void endRow();
    // Hands what is buffered to the stream (also done by the destructor).
    void flush();

  private:
    void separate();

    TStream& stream_;
    std::string buffer_;
    bool rowStarted_ = false;
};

}  // namespace ko
