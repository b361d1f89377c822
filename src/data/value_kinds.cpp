/*
 * Builds the display cell of each single-shot reading and computes the figures that cell shows.
 * Each cell is a chain of items on one TCellContent: a gap, usually a big figure that carries both
 * its text and its number, and then labelled raw readings. The table export reads these items back
 * by kind, so the order and kinds chosen here decide the columns a reading gets.
 */
#include "data/value_kinds.h"

#include <algorithm>
#include <cmath>

#include "foundation/log.h"

namespace verdimet {

using ko::formatText;

namespace {
// Space between a big figure's band and the reading lines below it.
constexpr int kTopGap = 8;
}  // namespace

TCellContent TFlashValue::cellContent() const {
    TCellContent cell;
    cell.addGap(kTopGap).addBig(formatText("%d", value()), value()).addGap(kTopGap);
    cell.addReading("Backgr", background).addReading("Flash", flash);
    return cell;
}

// Both flash readings are first reduced by their backgrounds, and the quotient is then Fm - Fo
// over Fm. For example, Fo 1000 and Fm 4000 give 3000 / 4000 = 0.75.
float TQYValue::qy() const {
    const int fo = readingDifference(foFlash, foBackground);
    const int fm = readingDifference(fmFlash, fmBackground);
    // A zero Fm would divide by zero, and equal readings return 0 without dividing.
    if (fm == 0 || fm == fo) return 0;
    return float(readingDifference(fm, fo)) / float(fm);
}

TCellContent TQYValue::cellContent() const {
    TCellContent cell;
    cell.addGap(kTopGap).addBig(formatText("%.2f", qy()), qy()).addGap(kTopGap);
    cell.addReading("Fo Backgr", foBackground).addReading("Fo Flash", foFlash).addEmptyLine();
    cell.addReading("Fm Backgr", fmBackground).addReading("Fm Flash", fmFlash);
    return cell;
}

TCellContent TIndexValue::cellContent() const {
    TCellContent cell;
    cell.addGap(kTopGap).addBig(formatText("%.4f", index()), index()).addGap(kTopGap);
    cell.addReading(labelA(), a).addReading(labelB(), b);
    return cell;
}

TCellContent T4LEDValue::cellContent() const {
    TCellContent cell;
    cell.addGap(kTopGap);
    cell.addReading("565 [nm]", led565).addReading("660 [nm]", led660);
    cell.addReading("635 [nm]", led635).addReading("760 [nm]", led760);
    return cell;
}

double TODValue::od() const {
    // The ratio is zero or negative when flash is at or below background, and NaN when both
    // difference and level are 0. !(r > 0) sends all of these to NaN. Example: a difference of 500
    // over a level of 1000 gives 0.5 and an OD of 0.3010.
    const double r = double(readingDifference(flash, background)) / double(level);
    if (!(r > 0)) return std::nan("");
    const double value = -std::log10(r);
    // A level of 0 with a positive difference makes r infinite and the log -inf, which also ends
    // as NaN.
    return std::isfinite(value) ? value : std::nan("");
}

std::string TODValue::title() const {
    // Only tags 32 and 33 have a wavelength; any other tag titles the reading as an error.
    return tag == 32 ? "OD 680 nm" : tag == 33 ? "OD 720 nm" : "Error ID";
}

TCellContent TODValue::cellContent() const {
    TCellContent cell;
    // Unlike the other cells, the OD figure has no gap after it before its readings.
    cell.addGap(kTopGap).addBig(formatText("%.4f", od()), od());
    cell.addReading("Flash", flash).addReading("Backg", background).addReading("Level", level);
    return cell;
}

TCellContent TFloatValue::cellContent() const {
    TCellContent cell;
    cell.addGap(kTopGap).addBig(formatText("%.2f", double(value)), value);
    return cell;
}

TCellContent TPARValue::cellContent() const {
    TCellContent cell;
    cell.addGap(kTopGap).addBig(formatText("%d", value), value);
    return cell;
}

std::string TBWIValue::riskText() const {
    switch (risk) {
        case 1:
            return "LOW";
        case 2:
            return "HIGH";
        case 3:
            return "FAIL";
        default:
            return "UNKNOWN";
    }
}

TCellContent TBWIValue::cellContent() const {
    TCellContent cell;
    cell.addGap(kTopGap);
    cell.addResult("bwi", formatText("%d", bwi), bwi).addResult("Fo", formatText("%d", fo), fo);
    cell.addResult("Fm", formatText("%d", fm), fm).addResult("Fv", formatText("%d", fv()), fv());
    // The risk closes the cell as a big text with no number.
    cell.addResult("Qy", formatText("%.2f", qy()), qy()).addEmptyLine().addBig(riskText());
    return cell;
}

void TBWIValue::writeRow(ko::TStream& stream, uint8_t flags) {
    // The base columns come first, then each flag adds its group, with the risk printed after the
    // computed values. The newline ends the row whatever flags are set.
    TAnyValue::writeRow(stream, flags);
    if (flags & wfSourceData) stream.print("%d\t%d\t%d\t", bwi, fo, fm);
    if (flags & wfComputedValues) stream.print("%d\t%.2f\t", fv(), qy());
    if (flags & wfSourceData) stream.print("%s\t", riskText().c_str());
    if (flags & wfDescription) stream.print("%s\t", description.c_str());
    stream.print("\n");
}

}  // namespace verdimet
