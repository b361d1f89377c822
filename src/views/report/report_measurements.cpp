// The list of the measurements at the report's end: each with its number in its source, time,
// group, what it measured, position and description, so that every figure of the tables can
// be traced to the leaf it came from. Descriptions are wrapped, never cut.
#include "views/report/report_sections.h"

namespace {

struct Column {
    const char* title;
    double share;  // of the page's width
};

// The shares add up to 1.0, so the six columns fill the page width exactly.
const Column kColumns[] = {{"No.", 0.06},  {"Time", 0.17},     {"Group", 0.13},
                           {"Kind", 0.13}, {"Position", 0.19}, {"Description", 0.32}};
// This is Description's index in kColumns, the one column that wraps instead of being elided.
constexpr int kDescription = 5;

// "TNDVIValue" -> "NDVI": the class name as a reader knows the reading.
QString kindText(const verdimet::TMeasurement& m) {
    // A protocol name, when set, replaces the kind derived from the class name.
    if (!m.protocol.empty()) return QString::fromStdString(m.protocol);
    QString kind = QString::fromStdString(m.kind);
    if (kind.startsWith('T')) kind.remove(0, 1);
    // The size test keeps a bare "Value" intact: "TValue" loses only its "T" and stays "Value"
    // rather than becoming empty.
    if (kind.endsWith("Value") && kind.size() > 5) kind.chop(5);
    return kind;
}

QString positionText(const verdimet::TMeasurement& m) {
    // A measurement without coordinates gets an empty cell.
    if (!m.latitudeLongitude) return "";
    const auto [latitude, longitude] = *m.latitudeLongitude;
    return QString("%1, %2").arg(latitude, 0, 'f', 6).arg(longitude, 0, 'f', 6);
}

QString groupText(const verdimet::TExperimentReport& report, size_t measurement) {
    const auto& groupOf = report.grouping.groupOf;
    // A measurement past the end of groupOf, or marked kNoGroup, shows the no-group name.
    if (measurement >= groupOf.size() || groupOf[measurement] == verdimet::TGrouping::kNoGroup)
        return verdimet::kNoGroupName;
    return QString::fromStdString(report.grouping.groups[size_t(groupOf[measurement])]);
}

std::vector<QRectF> columnCells(double width) {
    std::vector<QRectF> cells;
    double x = 0;
    for (const Column& column : kColumns) {
        // Each cell is padded 2 units on each side. With a width of 500, the first column starts
        // at x 2 and is 0.06 × 500 - 4 = 26 wide. The height is set later by addRow.
        cells.emplace_back(x + 2, 0, column.share * width - 4, 0);
        x += column.share * width;
    }
    return cells;
}

QFont rowFont(const ReportFonts& fonts, bool header) {
    QFont font = fonts.small;
    font.setBold(header);
    return font;
}

// The row's height: the description's lines, at least one.
double rowHeight(const ReportLayout& layout, const QStringList& texts, bool header) {
    const ReportFonts& fonts = layout.fonts();
    const double descriptionWidth = columnCells(layout.width())[kDescription].width();
    const double description =
        fonts.wrappedHeight(rowFont(fonts, header), descriptionWidth, texts.value(kDescription),
                            Qt::TextWordWrap | Qt::TextWrapAnywhere);
    // The 0.3-line padding is split by addRow, which moves the text 0.15 lines down.
    return std::max(description, fonts.smallLine) + fonts.smallLine * 0.3;
}

void addRow(ReportLayout& layout, const QStringList& texts, bool header) {
    const ReportFonts& fonts = layout.fonts();
    const double width = layout.width();
    const QFont font = rowFont(fonts, header);
    std::vector<QRectF> cells = columnCells(width);
    // The height is measured with the same font, description width and wrap flags the drawing
    // uses, so the wrapped text fits the band it takes.
    const double height = rowHeight(layout, texts, header);
    const double top = layout.take(height);
    QStringList shown;
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c].moveTop(top + fonts.smallLine * 0.15);
        cells[c].setHeight(height);
        // Other columns are elided now with the device metrics so each stays on one line. The
        // description is kept whole and wraps.
        shown << (int(c) == kDescription
                      ? texts.value(int(c))
                      : fonts.elided(font, cells[c].width(), texts.value(int(c))));
    }
    // The closure captures copies of cells, shown, top and height, because it runs at paint time,
    // long after addRow has returned.
    layout.draw([=](QPainter& painter) {
        painter.setFont(font);
        for (size_t c = 0; c < cells.size(); ++c)
            painter.drawText(cells[c],
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                             shown[int(c)]);
        painter.setPen(QPen(header ? Qt::black : Qt::lightGray, 0));
        // Header rows get a black rule and data rows a light gray one. A pen width of 0 draws a
        // cosmetic line one device pixel wide.
        painter.drawLine(QPointF(0, top + height), QPointF(width, top + height));
    });
}

QStringList headerTexts() {
    QStringList texts;
    for (const Column& column : kColumns)
        texts << column.title;
    return texts;
}

}  // namespace

void addMeasurementList(ReportLayout& layout, const verdimet::TExperimentReport& report) {
    const ReportFonts& fonts = layout.fonts();
    layout.newPage();
    layout.line("Measurements", fonts.heading, fonts.headingLine);
    const auto& measurements = report.set.measurements();
    // Source headings appear only when the report merges more than one source.
    const bool severalSources = report.sources.size() > 1;
    QFont sourceFont = fonts.body;
    sourceFont.setBold(true);
    const QStringList header = headerTexts();
    const double headerHeight = rowHeight(layout, header, true);
    std::string source;
    int headerPage = -1;  // the page whose column titles were drawn last
    for (size_t i = 0; i < measurements.size(); ++i) {
        const verdimet::TMeasurement& m = measurements[i];
        // A heading is added whenever the source differs from the previous row's, so a source that
        // recurs after another one gets a second heading.
        if (severalSources && (i == 0 || m.source != source)) {
            // Four body lines of room are required, so a heading is not stranded at a page's foot
            // without rows.
            if (layout.room() < fonts.bodyLine * 4) layout.newPage();
            layout.line(QString::fromLocal8Bit(m.source.c_str()), sourceFont, fonts.bodyLine * 1.5);
            // Resetting headerPage forces the column titles to follow each source heading.
            headerPage = -1;
        }
        source = m.source;
        const QStringList texts = {QString::number(m.index), reportTime(m.time),
                                   groupText(report, i),     kindText(m),
                                   positionText(m),          QString::fromStdString(m.description)};
        const double height = rowHeight(layout, texts, false);
        // Every page of the list starts with the column titles.
        bool needHeader = headerPage != layout.pageCount();
        // The row and the titles are checked together, so titles never end a page without a row
        // beneath them.
        if (layout.room() < height + (needHeader ? headerHeight : 0)) {
            layout.newPage();
            needHeader = true;
        }
        if (needHeader) {
            addRow(layout, header, true);
            // pageCount is the current page's number, because pages are only ever appended.
            headerPage = layout.pageCount();
        }
        addRow(layout, texts, false);
    }
    // An empty set still gets its heading, followed by a short note.
    if (measurements.empty()) layout.line("No measurements.", fonts.body, fonts.bodyLine);
}
