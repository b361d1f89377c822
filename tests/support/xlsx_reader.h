// Reads back an Excel workbook for tests: its parts unpacked with `unzip -p` and read with
// pugixml. A sheet is a grid of cells, each blank, a number (with its number format's code) or
// a text (in-cell or shared, Excel's _xHHHH_ escapes undone).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace testing_support {

struct XlsxCell {
    enum Kind { blank, number, text } kind = blank;
    double value = 0;
    std::string string;  // the text of a text cell
    std::string format;  // a number's format code ("General", "0.00", "yyyy-mm-dd hh:mm:ss")
};

struct XlsxSheet {
    std::string name;
    int frozenRows = 0;
    std::vector<std::vector<XlsxCell>> rows;  // every row as wide as the widest

    const XlsxCell& cell(size_t row, size_t column) const {
        static const XlsxCell none;
        return row < rows.size() && column < rows[row].size() ? rows[row][column] : none;
    }
};

// A part of the zip file; "" when it has none of that name.
inline std::string xlsxPart(const std::string& file, const std::string& part) {
    const std::string command = "unzip -p '" + file + "' '" + part + "' 2>/dev/null";
    std::string bytes;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            bytes.append(buffer, n);
        pclose(pipe);
    }
    return bytes;
}

inline pugi::xml_document parseXml(const std::string& text) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(text.c_str());
    EXPECT_TRUE(parsed) << parsed.description();
    return document;
}

// Excel's escape of characters XML cannot hold: "_x000D_" is a carriage return.
inline std::string unescapeXlsx(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned code = 0;
        if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_' &&
            std::sscanf(text.substr(i + 2, 4).c_str(), "%4x", &code) == 1) {
            plain += char(code);  // only control characters are escaped so
            i += 6;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// "AB12" -> row 11, column 27.
inline std::pair<size_t, size_t> cellPosition(const std::string& reference) {
    size_t column = 0, i = 0;
    for (; i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i])); ++i)
        column = column * 26 + size_t(reference[i] - 'A' + 1);
    return {std::stoul(reference.substr(i)) - 1, column - 1};
}

// The sheets of the workbook in their order.
inline std::vector<XlsxSheet> readXlsx(const std::string& file) {
    std::vector<XlsxSheet> sheets;
    const pugi::xml_document book = parseXml(xlsxPart(file, "xl/workbook.xml"));
    const pugi::xml_document styles = parseXml(xlsxPart(file, "xl/styles.xml"));
    std::vector<std::string> shared;
    const std::string sharedPart = xlsxPart(file, "xl/sharedStrings.xml");
    if (!sharedPart.empty())
        for (pugi::xml_node si : parseXml(sharedPart).child("sst").children("si"))
            shared.push_back(unescapeXlsx(si.child("t").text().get()));

    std::map<int, std::string> codes = {{0, "General"}, {1, "0"}, {2, "0.00"}};
    for (pugi::xml_node format : styles.child("styleSheet").child("numFmts").children("numFmt"))
        codes[format.attribute("numFmtId").as_int()] = format.attribute("formatCode").value();
    std::vector<std::string> styleFormats;
    for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf"))
        styleFormats.push_back(codes[xf.attribute("numFmtId").as_int()]);

    int index = 0;
    for (pugi::xml_node entry : book.child("workbook").child("sheets").children("sheet")) {
        XlsxSheet sheet;
        sheet.name = entry.attribute("name").value();
        const std::string part = "xl/worksheets/sheet" + std::to_string(++index) + ".xml";
        const pugi::xml_document xml = parseXml(xlsxPart(file, part));
        const pugi::xml_node root = xml.child("worksheet");
        const pugi::xml_node pane = root.child("sheetViews").child("sheetView").child("pane");
        if (std::string(pane.attribute("state").value()) == "frozen")
            sheet.frozenRows = pane.attribute("ySplit").as_int();
        size_t width = 0;
        for (pugi::xml_node r : root.child("sheetData").children("row"))
            for (pugi::xml_node c : r.children("c")) {
                const auto [row, column] = cellPosition(c.attribute("r").value());
                if (sheet.rows.size() <= row) sheet.rows.resize(row + 1);
                if (sheet.rows[row].size() <= column) sheet.rows[row].resize(column + 1);
                width = std::max(width, column + 1);
                XlsxCell& cell = sheet.rows[row][column];
                const std::string type = c.attribute("t").value();
                if (type == "inlineStr") {
                    cell.kind = XlsxCell::text;
                    cell.string = unescapeXlsx(c.child("is").child("t").text().get());
                } else if (type == "s") {
                    cell.kind = XlsxCell::text;
                    cell.string = shared.at(c.child("v").text().as_uint());
                } else if (type.empty() || type == "n") {
                    cell.kind = XlsxCell::number;
                    cell.value = c.child("v").text().as_double();
                    const size_t style = c.attribute("s").as_uint();
                    cell.format = style < styleFormats.size() ? styleFormats[style] : "General";
                } else {
                    ADD_FAILURE() << "cell type " << type << " in " << c.attribute("r").value();
                }
            }
        for (auto& row : sheet.rows)
            row.resize(width);
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

}  // namespace testing_support
