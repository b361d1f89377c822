// Comma-separated values as RFC 4180 has them: a field holding a comma, a double quote, a
// carriage return or a line feed is quoted, its quotes doubled; every row, the header included,
// ends with CR LF. Spreadsheets, R's read.csv and pandas read such files without options.
//
//     ko::TCsvWriter csv(stream);
//     csv.field("Number");
//     csv.field("Description");
//     csv.endRow();
//
// parseCsv reads such files back, and what spreadsheets write by hand as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
    // The shortest text that reads back as the same number; "NaN", "Inf" and "-Inf" where it
    // is not finite, the words R, pandas and spreadsheets read as numbers.
    void figure(double number);
    void endRow();
    // Hands what is buffered to the stream (also done by the destructor).
    void flush();

  private:
    void separate();

    TStream& stream_;
    std::string buffer_;
    bool rowStarted_ = false;
};

using TCsvRows = std::vector<std::vector<std::string>>;

// The rows of a CSV text: fields quoted or not (a quoted one may hold commas, doubled quotes and
// line breaks), rows ended by CR LF, LF or the end of the text. A UTF-8 byte order mark before
// the first row and blank lines are skipped; rows may differ in length. Raises "line N: ..." for
// an unclosed quote or text after a closing quote.
TCsvRows parseCsv(std::string_view text);

}  // namespace ko
