/*
 * Writes the table's positioned rows as KML. The header and the closing tags are written as plain
 * text, and between them each placemark is built in one reused pugixml document and printed into
 * the stream through TStreamXmlWriter. Rows whose coordinates tablePosition refuses are skipped
 * and not counted. Names, descriptions and Data texts pass through xmlText first.
 */
#include "exchange/table_kml.h"

#include <pugixml.hpp>

#include "data/calendar.h"

namespace verdimet {

namespace {

void write(ko::TStream& stream, std::string_view text) {
    stream.write(text.data(), int(text.size()));
}

// Adapts the stream to pugixml's writer interface, so a printed placemark goes straight into the
// stream; it holds a reference, so the stream must outlive it.
class TStreamXmlWriter : public pugi::xml_writer {
  public:
    explicit TStreamXmlWriter(ko::TStream& stream) : stream_(stream) {}
    void write(const void* data, size_t size) override { stream_.write(data, int(size)); }

  private:
    ko::TStream& stream_;
};

// XML 1.0 has no place for the control characters below the space other than tab, line feed
// and carriage return, not even as references; such a byte in a description becomes U+FFFD.
std::string xmlText(const std::string& text) {
    std::string safe;
    safe.reserve(text.size());
    for (char c : text) {
        // Worked example: "a\x01b" becomes "a", the three bytes of U+FFFD, then "b"; tab, line
        // feed, carriage return and all bytes from 0x20 up pass unchanged.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            safe += "\xEF\xBF\xBD";
        else
            safe += c;
    }
    return safe;
}

void addData(pugi::xml_node extended, const std::string& name, const std::string& value) {
    pugi::xml_node data = extended.append_child("Data");
    data.append_attribute("name").set_value(xmlText(name).c_str());
    data.append_child("value").text().set(xmlText(value).c_str());
}

}  // namespace

size_t writeKml(ko::TStream& stream, const TValueTable& table) {
    write(stream,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
          "  <Document>\n");
    TStreamXmlWriter writer(stream);
    size_t placed = 0;
    // A placemark at a time, so that memory does not grow with the record.
    pugi::xml_document document;
    for (const TTableRow& row : table.rows()) {
        if (!tablePosition(row)) continue;
        // Clearing the document for each row keeps only one placemark in memory and in each print.
        document.reset();
        pugi::xml_node placemark = document.append_child("Placemark");
        placemark.append_child("name").text().set(
            xmlText(std::to_string(row.number) + " " + row.title).c_str());
        if (!row.description.empty())
            placemark.append_child("description").text().set(xmlText(row.description).c_str());
        // A TimeStamp is written only when the row's unpacked time is a valid date-time; the ISO
        // text in row.time is used as it is.
        if (row.timeFields && isValidDateTime(*row.timeFields))
            placemark.append_child("TimeStamp").append_child("when").text().set(row.time.c_str());

        pugi::xml_node extended = placemark.append_child("ExtendedData");
        const char* const* leading = TValueTable::kLeadingColumns;
        addData(extended, leading[0], std::to_string(row.number));
        addData(extended, leading[1], row.time);
        addData(extended, leading[2], row.kind);
        addData(extended, leading[3], row.title);
        const std::vector<const std::string*> cells = table.namedCells(row);
        for (size_t c = 0; c < cells.size(); ++c)
            if (cells[c]) addData(extended, table.namedColumns()[c], *cells[c]);
        addData(extended, TValueTable::kTrailingColumns[2], row.description);

        // KML gives longitude first, then latitude.
        placemark.append_child("Point")
            .append_child("coordinates")
            .text()
            .set((row.longitude + "," + row.latitude).c_str());
        // Printed at depth 2 with a two-space indent so that each placemark lines up inside
        // <Document>; no declaration, since the header already wrote one.
        document.print(writer, "  ", pugi::format_indent | pugi::format_no_declaration,
                       pugi::encoding_utf8, 2);
        ++placed;
    }
    write(stream, "  </Document>\n</kml>\n");
    return placed;
}

}  // namespace verdimet
