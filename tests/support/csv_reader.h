// A strict reader of RFC 4180 CSV for tests: quoted fields with doubled quotes, CR LF after
// every row. Anything else (a bare line feed outside quotes, a stray quote, rows of different
// lengths) fails the test that reads it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace testing_support {

using CsvRows = std::vector<std::vector<std::string>>;

inline CsvRows readCsv(const std::string& text) {
    CsvRows rows;
    std::vector<std::string> row;
    std::string field;
    size_t i = 0;
    auto fail = [&](const char* why) {
        ADD_FAILURE() << why << " at byte " << i;
        return CsvRows{};
    };
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return fail("unclosed quote");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    field += text[i];
                }
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') return fail("quote inside an unquoted field");
                field += text[i++];
            }
        }
        if (i < text.size() && text[i] == ',') {
            row.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            i += 2;
        } else {
            return fail("a field must end in a comma or CR LF");
        }
    }
    if (!row.empty() || !field.empty()) return fail("the last row lacks its CR LF");
    for (const auto& r : rows)
        if (r.size() != rows.front().size()) return fail("rows of different lengths");
    return rows;
}

// The rows after the header as maps from column name to field.
inline std::vector<std::map<std::string, std::string>> csvRecords(const CsvRows& rows) {
    std::vector<std::map<std::string, std::string>> records;
    for (size_t r = 1; r < rows.size(); ++r) {
        std::map<std::string, std::string> record;
        for (size_t c = 0; c < rows[r].size(); ++c)
            record[rows[0][c]] = rows[r][c];
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace testing_support
