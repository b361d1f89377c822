// table: every value with every reading and result as CSV, an Excel workbook or points for maps,
// the transients in long form.
#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "data/document.h"
#include "exchange/value_table.h"
#include "foundation/log.h"

namespace verdimet::cli {

namespace {

// weakly_canonical resolves paths even when the files do not exist yet, so './t.csv' and 't.csv'
// compare equal. If either resolution fails, the plain texts are compared.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code errorA, errorB;
    const auto pathA = std::filesystem::weakly_canonical(a, errorA);
    const auto pathB = std::filesystem::weakly_canonical(b, errorB);
    return errorA || errorB ? a == b : pathA == pathB;
}

}  // namespace

int runTable(const TableOptions& options) {
    if (!options.transients.empty() && sameFile(options.output, options.transients))
        ko::raiseError("table -> the table and the transients need two files; '%s' is named twice",
                       options.output.c_str());
    TTableRequest request;
    request.path = options.output;
    // A format named in the options wins; otherwise the output path decides the format.
    request.format = tableFormatNamed(options.format).value_or(tableFormatForPath(options.output));
    request.transientsPath = options.transients;
    request.transientsSheet = options.transientsSheet;
    TDocumentOpener opener;
    const TDocument document =
        options.image ? opener.openImageFile(options.file) : opener.openDataFile(options.file);
    // A document with a record walk is exported through that walk. An oldest-generation document
    // has only its legacy items, which carry no transients.
    const TTableExport written = document.walk ? exportTable(*document.walk, request)
                                               : exportTable(document.legacyItems, request);
    std::printf("Table written: %zu values, %zu reading and result columns\n", written.rows,
                written.columns);
    // Only the map formats need a position, so only they report the values left out.
    if (request.format == TTableFormat::geojson || request.format == TTableFormat::kml)
        std::printf("Left out: %zu values without a position\n", written.unplaced);
    if (!options.transients.empty() || options.transientsSheet) {
        if (document.walk)
            std::printf("Transients written: %zu samples of %zu measurements\n", written.samples,
                        written.transients);
        else
            std::printf("No transients written: an oldest-generation record holds none\n");
    }
    return 0;
}

}  // namespace verdimet::cli
