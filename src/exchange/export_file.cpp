/*
 * Builds the tab-separated export text in memory and only afterwards writes it to a file.
 * writeExport emits a fixed header, the column-title line from exportColumnLine, then rows that
 * each BWI value writes itself. storeText opens the target only once the whole text exists, so an
 * error while building leaves an existing file untouched. Both file writers share storeText; they
 * differ only in the message raised when the file cannot be created.
 */
#include "exchange/export_file.h"

#include "data/value_kinds.h"
#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/mstream.h"

namespace verdimet {

namespace {

const char* const kSeparator = "-----------------------------------\n";

// Puts the finished text into the file; the file is opened only now, so a failure while the
// text was built leaves an existing file as it was.
// `openError` replaces the file stream's own text when the file cannot be created.
void storeText(ko::TMStream& text, const std::string& path, const char* who,
               const char* openError = nullptr) {
    ko::TFStream file;
    try {
        file.open(path.c_str(), "w");
    } catch (const ko::Exception&) {
        // Without a replacement text the stream's own exception propagates unchanged; with one,
        // the caller's message is raised instead.
        if (!openError) throw;
        ko::raiseError("%s", openError);
    }
    const bool written = file.write(text.data(), text.size()) == text.size();
    // close() is evaluated first, so the file is closed even after a short write; a short write
    // and a failed close both raise the same error.
    if (!file.close() || !written)
        ko::raiseError("%s -> Cannot write file '%s'", who, path.c_str());
}

}  // namespace

std::string exportColumnLine(uint8_t flags) {
    std::string line = "Time\t";
    if (flags & wfGps) line += "GPS\t";
    if (flags & wfSourceData) line += "BWI\tFo\tFm\t";
    if (flags & wfComputedValues) line += "Fv\tQy\t";
    // Source data gives two separate groups: wfSourceData with wfComputedValues yields
    // "Time\tBWI\tFo\tFm\tFv\tQy\tRisk\tDescription\n".
    if (flags & wfSourceData) line += "Risk\t";
    // Titled always, filled only with wfDescription.
    return line + "Description\n";
}

void writeExport(ko::TStream& out, const std::string& caption, const TValueList& values,
                 uint8_t flags, int selectedColumn) {
    out.print("Verdimet ASCII Export File\n");
    out.print("%s", kSeparator);
    out.print("File Name: %s\n", caption.c_str());
    out.print("%s", kSeparator);
    out.print("%s", exportColumnLine(flags).c_str());
    out.print("%s", kSeparator);

    // Null entries and values that are not BWI readings write nothing.
    auto writeIfBwi = [&](TAnyValue* value) {
        if (value && dynamic_cast<TBWIValue*>(value)) value->writeRow(out, flags);
    };
    if (flags & wfSelectedOnly) {
        // selectedColumn counts from 1; a value of 0 or one past the list's end writes the header
        // only.
        if (selectedColumn >= 1 && selectedColumn <= int(values.size()))
            writeIfBwi(values[size_t(selectedColumn) - 1].get());
        return;
    }
    for (const auto& value : values)
        writeIfBwi(value.get());
}

void writeExportFile(const std::string& path, const std::string& caption, const TValueList& values,
                     uint8_t flags, int selectedColumn) {
    ko::TMStream text;
    writeExport(text, caption, values, flags, selectedColumn);
    storeText(text, path, "writeExportFile");
}

void writeLegacyExportFile(const std::string& path, const std::string& caption,
                           const std::vector<TLegacyItem>& items,
                           const TLegacyExportOptions& options) {
    ko::TMStream text;
    writeLegacyExport(text, caption, items, options);
    storeText(text, path, "writeLegacyExportFile", "Can not create export file");
}

}  // namespace verdimet
