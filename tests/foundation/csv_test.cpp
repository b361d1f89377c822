// Reading CSV back: what the writer writes, and what spreadsheets and editors write by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "foundation/csv.h"
#include "foundation/log.h"
#include "foundation/mstream.h"

namespace {

using Rows = ko::TCsvRows;

// Runs a writing callback against an in-memory stream and returns the bytes as a string; the
// writer lives in an inner scope, so it is destroyed before the bytes are read.
std::string written(const std::function<void(ko::TCsvWriter&)>& write) {
    ko::TMStream stream;
    {
        ko::TCsvWriter csv(stream);
        write(csv);
    }
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.size());
}

// The rows cover a field holding quotes and a comma, an empty field, CR LF and bare LF inside a
// field, and non-ASCII text; parsing what the writer wrote must give back identical rows.
TEST(CsvRead, WhatTheWriterWritesReadsBackFieldForField) {
    const Rows rows = {{"index", "group", "note"},
                       {"1", "control", "say \"hi\", twice"},
                       {"2", "", "two\r\nlines"},
                       {"3", "Grün", "lf\nonly"}};
    const std::string text = written([&](ko::TCsvWriter& csv) {
        for (const auto& row : rows) {
            for (const auto& field : row)
                csv.field(field);
            csv.endRow();
        }
    });
    EXPECT_EQ(ko::parseCsv(text), rows);
}

TEST(CsvRead, SpreadsheetAndEditorVariants) {
    struct Case {
        const char* what;
        std::string text;
        Rows rows;
    };
    // Blank lines yield no row at all, while a line of only commas yields a row of empty fields;
    // short rows are not padded, a quote inside an unquoted field is kept as text, and empty input
    // gives no rows.
    const Case cases[] = {
        {"line feeds only, no end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"byte order mark", "\xEF\xBB\xBFgroup,index\r\nx,1\r\n", {{"group", "index"}, {"x", "1"}}},
        {"blank lines", "a\n\n1\r\n\r\n", {{"a"}, {"1"}}},
        {"empty fields kept", "a,,c\n,,\n", {{"a", "", "c"}, {"", "", ""}}},
        {"rows of different lengths", "a,b,c\n1\n", {{"a", "b", "c"}, {"1"}}},
        {"a quote inside plain text", "5\" leaf,x\n", {{"5\" leaf", "x"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the name of its case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ko::parseCsv(c.text), c.rows);
    }
}

TEST(CsvRead, BrokenQuotesNameTheirLine) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Both inputs fail on their second line: the first opens a quote that is never closed before
    // the end, and the second has y after the closing quote of "x".
    const Case cases[] = {
        {"a,b\n1,\"open\n2,3\n", "line 2: a quoted field is not closed"},
        {"a\n\"x\"y\n", "line 2: text after the closing quote of a field"},
    };
    for (const Case& c : cases) {
        try {
            ko::parseCsv(c.text);
            // Reached only when parseCsv returns instead of throwing; a thrown error is compared
            // to its full expected text.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ko::Exception& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(CsvWrite, FiguresReadBackExactlyAndNonFiniteAsWords) {
    const double values[] = {0.1, -2.5e-300, 1.0 / 3, 12345678.0, 0};
    const std::string text = written([&](ko::TCsvWriter& csv) {
        for (double v : values)
            csv.figure(v);
        csv.figure(std::nan(""));
        csv.figure(std::numeric_limits<double>::infinity());
        csv.figure(-std::numeric_limits<double>::infinity());
        csv.endRow();
    });
    const Rows rows = ko::parseCsv(text);
    ASSERT_EQ(rows.size(), 1u);
    // Eight fields: the five finite values, then NaN, Inf and -Inf.
    ASSERT_EQ(rows[0].size(), 8u);
    // EXPECT_EQ compares doubles exactly, so each written figure, such as 1/3, must carry enough
    // digits to convert back to the very same value.
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(std::stod(rows[0][i]), values[i]) << rows[0][i];
    // The test expects this exact spelling, with an exponent and no extra digits.
    EXPECT_EQ(rows[0][1], "-2.5e-300");
    EXPECT_EQ(rows[0][5], "NaN");
    EXPECT_EQ(rows[0][6], "Inf");
    EXPECT_EQ(rows[0][7], "-Inf");
}

}  // namespace
