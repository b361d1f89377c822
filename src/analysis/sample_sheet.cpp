/*
 * Reads a sample sheet, a CSV plan that gives measurements a group and further factor fields, and
 * joins its rows to measurements. parse maps the header columns and keys every row by file plus
 * either its index or, without an index column, its time. It rejects two rows with the same key
 * and builds a lookup: rows by index, or row positions sorted by time. match uses that lookup to
 * find a measurement's row, by exact index or by the nearest time within a tolerance, among rows
 * whose file fits the measurement's source.
 */
#include "analysis/sample_sheet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>

#include "data/calendar.h"
#include "foundation/csv.h"
#include "foundation/fstream.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

std::string lowerAscii(std::string text) {
    // Only ASCII letters are lowered, so header names compare without case while other bytes stay
    // as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12" gives 12, while "", "12a" and "1.5" give none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool sameFile(const std::string& sheetFile, const std::string& source) {
    // An empty file field fits any source; otherwise it must equal either the full source or just
    // its file name.
    return sheetFile.empty() || sheetFile == source ||
           sheetFile == std::filesystem::path(source).filename().string();
}

std::string readSheetFile(const std::string& path) {
    ko::TFStream in(path, "rb");
    const int size = in.size();
    if (size < 0) ko::raiseError("sample sheet %s: cannot be read", path.c_str());
    if (size_t(size) > TSampleSheet::kMaxBytes)
        ko::raiseError("sample sheet %s: larger than %zu MiB; a plan of measurements is smaller",
                       path.c_str(), TSampleSheet::kMaxBytes >> 20);
    std::string text(size_t(size), '\0');
    if (in.read(text.data(), size) != size)
        ko::raiseError("sample sheet %s: cannot be read", path.c_str());
    return text;
}

}  // namespace

std::optional<int64_t> parseMeasurementTime(const std::string& text) {
    TTimeFields f{0, 0, 0, 0, 0, 0};
    char separator = 0;
    int consumed = 0;
    const char* s = text.c_str();
    // Accepts "2024-05-15T07:35" or the same with a space and optional seconds, or time first as
    // "07:35:44 15.05.2024". %n records how many characters were read, so the text after them can
    // be checked.
    const bool iso = std::sscanf(s, "%4d-%2d-%2d%c%2d:%2d%n", &f.year, &f.month, &f.day, &separator,
                                 &f.hour, &f.minute, &consumed) == 6 &&
                     (separator == 'T' || separator == ' ');
    if (iso) {
        int more = 0;
        if (s[consumed] == ':' && std::sscanf(s + consumed, ":%2d%n", &f.second, &more) == 1)
            consumed += more;
    } else if (std::sscanf(s, "%2d:%2d:%2d %2d.%2d.%4d%n", &f.hour, &f.minute, &f.second, &f.day,
                           &f.month, &f.year, &consumed) != 6) {
        return std::nullopt;
    }
    // Only blanks may follow the date and time, and out-of-range fields, such as a month of 13,
    // are rejected.
    if (trimmed(text.substr(size_t(consumed))) != "" || !isValidDateTime(f)) return std::nullopt;
    // Seconds left out of the ISO form stay 0.
    return daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

TSampleSheet TSampleSheet::parse(std::string_view text, const std::string& name) {
    const ko::TCsvRows table = ko::parseCsv(text);
    if (table.empty())
        ko::raiseError("sample sheet %s: empty; it needs a header row", name.c_str());
    TSampleSheet sheet;
    int groupColumn = -1, indexColumn = -1, timeColumn = -1, fileColumn = -1;
    std::vector<size_t> factorColumns;
    for (size_t c = 0; c < table[0].size(); ++c) {
        const std::string column = lowerAscii(trimmed(table[0][c]));
        int* known = column == "group"   ? &groupColumn
                     : column == "index" ? &indexColumn
                     : column == "time"  ? &timeColumn
                     : column == "file"  ? &fileColumn
                                         : nullptr;
        // Names are compared trimmed and lowered, so "Group" and " group" in one header count as
        // the same column twice.
        if (known && *known >= 0)
            ko::raiseError("sample sheet %s: the column '%s' is there twice", name.c_str(),
                           column.c_str());
        if (known) {
            *known = int(c);
        } else {
            factorColumns.push_back(c);
            sheet.factorNames_.push_back(trimmed(table[0][c]));
        }
    }
    if (groupColumn < 0)
        ko::raiseError("sample sheet %s: no column 'group' in its header row", name.c_str());
    if (indexColumn < 0 && timeColumn < 0)
        ko::raiseError(
            "sample sheet %s: a column 'index' or 'time' must say which measurement "
            "a row is about",
            name.c_str());
    // With an index column, the time column is not used to key rows.
    sheet.byIndex_ = indexColumn >= 0;

    std::map<std::pair<std::string, int64_t>, int> seen;  // file and index or time -> row
    for (size_t r = 1; r < table.size(); ++r) {
        const std::vector<std::string>& fields = table[r];
        auto field = [&](int column) {
            return column >= 0 && size_t(column) < fields.size() ? trimmed(fields[size_t(column)])
                                                                 : std::string();
        };
        TSheetRow row;
        // The header is row 1, so the first data row is row 2, as the messages report it.
        row.row = int(r) + 1;
        row.group = field(groupColumn);
        row.file = field(fileColumn);
        int64_t key = 0;
        if (sheet.byIndex_) {
            row.index = wholeNumber(field(indexColumn));
            if (!row.index)
                ko::raiseError("sample sheet %s row %d: index '%s' is not a whole number",
                               name.c_str(), row.row, field(indexColumn).c_str());
            key = *row.index;
        } else {
            row.seconds = parseMeasurementTime(field(timeColumn));
            if (!row.seconds)
                ko::raiseError(
                    "sample sheet %s row %d: time '%s' is not a date and time such "
                    "as 2024-05-15T07:35:44",
                    name.c_str(), row.row, field(timeColumn).c_str());
            key = *row.seconds;
        }
        // The file is part of the key, so the same index may appear in rows for different files.
        const auto [before, added] = seen.try_emplace({row.file, key}, row.row);
        if (!added)
            ko::raiseError("sample sheet %s: rows %d and %d are about the same measurement",
                           name.c_str(), before->second, row.row);
        for (size_t c : factorColumns)
            row.factors.push_back(field(int(c)));
        sheet.rows_.push_back(std::move(row));
    }
    if (sheet.byIndex_) {
        // Rows sharing an index, which can only happen across files, all stay in indexRows_ for
        // match to choose among.
        for (size_t i = 0; i < sheet.rows_.size(); ++i)
            sheet.indexRows_.emplace(*sheet.rows_[i].index, i);
    } else {
        for (size_t i = 0; i < sheet.rows_.size(); ++i)
            sheet.byTime_.push_back(i);
        std::stable_sort(sheet.byTime_.begin(), sheet.byTime_.end(), [&](size_t a, size_t b) {
            return *sheet.rows_[a].seconds < *sheet.rows_[b].seconds;
        });
    }
    return sheet;
}

TSampleSheet TSampleSheet::read(const std::string& path) {
    return parse(readSheetFile(path), path);
}

const TSheetRow* TSampleSheet::match(const TMeasurement& m, double toleranceSeconds) const {
    if (byIndex_) {
        const TSheetRow* found = nullptr;  // the first row in the sheet's order
        const auto [from, to] = indexRows_.equal_range(m.index);
        for (auto it = from; it != to; ++it) {
            const TSheetRow& row = rows_[it->second];
            // Among rows with the index whose file fits, the one earliest in the sheet wins. A row
            // with an empty file field beats a later row naming the source.
            if (sameFile(row.file, m.source) && (!found || row.row < found->row)) found = &row;
        }
        return found;
    }
    // A measurement without a time stamp never matches by time.
    if (m.time.empty()) return nullptr;
    // first is the earliest row at or after the measurement's time. One walk goes forward from it;
    // the other goes back from the row before it.
    const auto first = std::lower_bound(byTime_.begin(), byTime_.end(), m.seconds,
                                        [&](size_t r, int64_t t) { return *rows_[r].seconds < t; });
    const TSheetRow* best = nullptr;
    double bestDistance = toleranceSeconds;
    auto consider = [&](size_t r) {
        const TSheetRow& row = rows_[r];
        const double distance = std::abs(double(*row.seconds - m.seconds));
        // Returning false ends a walk, since the rows are sorted and every row farther on that
        // side is also out of tolerance. A row for another file is skipped but does not end the
        // walk.
        if (distance > toleranceSeconds) return false;
        // Equal distances go to the earlier row. For a measurement at 100 s with rows at 90 and
        // 110, the forward walk takes 110, then the backward walk replaces it with 90.
        if (sameFile(row.file, m.source) &&
            (!best || distance < bestDistance ||
             (distance == bestDistance && *row.seconds < *best->seconds))) {
            best = &row;
            bestDistance = distance;
        }
        return true;
    };
    for (auto it = first; it != byTime_.end() && consider(*it); ++it) {
    }
    for (auto it = first; it != byTime_.begin() && consider(*(it - 1)); --it) {
    }
    return best;
}

}  // namespace verdimet
