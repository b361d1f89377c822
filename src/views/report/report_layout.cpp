/*
 * Measures the report's fonts on the target device and records each section as deferred drawings,
 * one list per page. take hands out vertical bands and breaks pages, draw stores a closure on the
 * current page, and paint replays every page with a footer. Painting has to follow all layout so
 * the page total in each footer is final.
 */
#include "views/report/report_layout.h"

#include <QFontMetricsF>

namespace {

QFont reportFont(const QString& family, double points, bool bold = false) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Unshaped text keeps "fi" two glyphs: joined into one, a PDF reader's search and copy
    // would not find the "f" and the "i".
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

double lineHeight(const QFont& font, QPaintDevice* device) {
    return QFontMetricsF(font, device).lineSpacing();
}

}  // namespace

ReportFonts::ReportFonts(QPaintDevice* device)
    : device(device),
      title(reportFont("DejaVu Sans", 20, true)),
      heading(reportFont("DejaVu Sans", 12, true)),
      body(reportFont("DejaVu Sans", 9)),
      small(reportFont("DejaVu Sans", 7.5)),
      mono(reportFont("DejaVu Sans Mono", 8)) {
    bodyLine = lineHeight(body, device);
    smallLine = lineHeight(small, device);
    // Headings and the title reserve more than their font's line spacing, which leaves space
    // around them.
    headingLine = lineHeight(heading, device) * 1.6;
    titleLine = lineHeight(title, device) * 1.5;
}

double ReportFonts::wrappedHeight(const QFont& font, double width, const QString& text,
                                  int flags) const {
    // The 1e6 height leaves the text free to wrap, so only the width decides the line breaks and
    // the measured height.
    return QFontMetricsF(font, device).boundingRect(QRectF(0, 0, width, 1e6), flags, text).height();
}

QString ReportFonts::elided(const QFont& font, double width, const QString& text) const {
    return QFontMetricsF(font, device).elidedText(text, Qt::ElideMiddle, width);
}

ReportLayout::ReportLayout(QSizeF page, const ReportFonts& fonts, QString footerTitle)
    : page_(page), fonts_(fonts), footerTitle_(std::move(footerTitle)), pages_(1) {}

double ReportLayout::pageHeight() const {
    // Two small lines are held back: one for the footer text, with its rule half a line above it.
    return page_.height() - 2 * fonts_.smallLine;
}

void ReportLayout::newPage() {
    // Two calls in a row add only one page.
    if (pages_.back().empty() && y_ == 0) return;
    pages_.emplace_back();
    y_ = 0;
}

double ReportLayout::take(double height) {
    // A band that does not fit goes to a new page unless the current page is still empty at y 0.
    // That keeps an oversized band from opening blank pages. Example: page height 700, y at 650
    // and height 80 give a new page and top 0.
    if (y_ + height > pageHeight() && y_ > 0) newPage();
    const double top = y_;
    y_ += height;
    return top;
}

void ReportLayout::draw(Drawing drawing) {
    pages_.back().push_back(std::move(drawing));
}

void ReportLayout::line(const QString& text, const QFont& font, double height, double indent) {
    const QRectF band(indent, take(height), width() - indent, height);
    // Eliding happens at layout time with the device's metrics, so the drawing only replays the
    // result.
    const QString shown = fonts_.elided(font, band.width(), text);
    draw([=](QPainter& painter) {
        painter.setFont(font);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, shown);
    });
}

bool ReportLayout::paint(QPdfWriter& writer, QPainter& painter, QString* error) const {
    for (size_t page = 0; page < pages_.size(); ++page) {
        // The first page exists once the writer's painter is open; each later page needs newPage.
        if (page > 0 && !writer.newPage()) {
            if (error) *error = "the writer could not start page " + QString::number(page + 1);
            return false;
        }
        for (const Drawing& drawing : pages_[page]) {
            // save and restore keep the fonts and pens one drawing sets from leaking into the next
            // drawing or the footer.
            painter.save();
            drawing(painter);
            painter.restore();
        }
        paintFooter(painter, int(page) + 1);
    }
    return true;
}

void ReportLayout::paintFooter(QPainter& painter, int page) const {
    const double line = fonts_.smallLine;
    const QRectF band(0, page_.height() - line, page_.width(), line);
    painter.save();
    painter.setPen(QPen(Qt::gray, 0));
    // The rule sits half a line above the footer text, inside the strip held back by pageHeight.
    painter.drawLine(QPointF(0, band.top() - line / 2),
                     QPointF(page_.width(), band.top() - line / 2));
    painter.setPen(Qt::black);
    painter.setFont(fonts_.small);
    // A long source name gives way to the page number.
    const QString title =
        painter.fontMetrics().elidedText(footerTitle_, Qt::ElideMiddle, int(band.width() * 0.75));
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
                     QString("Page %1 of %2").arg(page).arg(pages_.size()));
    painter.restore();
}
