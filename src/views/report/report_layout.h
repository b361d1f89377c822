// The pages of a printed report, laid out before anything is drawn: each section asks for the
// height it needs and adds what it draws at the place it got, a new page starting where the
// space ends. Since the pages are known before they are painted, every footer can say
// "Page 2 of 7".
//
//     ReportLayout layout(pageSize, fonts);
//     const double y = layout.take(lineHeight);
//     layout.draw([=](QPainter& p) { p.drawText(QPointF(0, y + ascent), "Fv/Fm"); });
//     layout.paint(writer, painter);
#pragma once

#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

// The report's fonts and the room they need, measured on the device the report is drawn on.
struct ReportFonts {
    explicit ReportFonts(QPaintDevice* device);

    // The height of the text broken into lines of the width (Qt::TextWordWrap and the like).
    double wrappedHeight(const QFont& font, double width, const QString& text, int flags) const;
    // The text cut to the width with "…" in its middle.
    QString elided(const QFont& font, double width, const QString& text) const;

    QPaintDevice* device;
    QFont title, heading, body, small, mono;
    double bodyLine = 0, smallLine = 0, headingLine = 0, titleLine = 0;
};

class ReportLayout {
  public:
    using Drawing = std::function<void(QPainter&)>;

    // The page's drawing area in device units (the writer's margins already taken off); the
    // footer is kept free at its bottom.
    ReportLayout(QSizeF page, const ReportFonts& fonts, QString footerTitle);

    const ReportFonts& fonts() const { return fonts_; }
    double width() const { return page_.width(); }
    // The height a page holds for the sections.
    double pageHeight() const;
    // What is left on the current page.
    double room() const { return pageHeight() - y_; }

    // Starts a new page, unless the current one is still empty.
    void newPage();
    // The top of a band of the height: on this page when it fits, else on a new one.
    double take(double height);
    // Adds a drawing to the current page.
    void draw(Drawing drawing);
    // A line of text in the font at the left, taking its height; cut to the width with "…".
    void line(const QString& text, const QFont& font, double height, double indent = 0);

    int pageCount() const { return int(pages_.size()); }
    // Draws every page with its footer; false (with why) when the writer cannot start a page.
    bool paint(QPdfWriter& writer, QPainter& painter, QString* error) const;

  private:
    void paintFooter(QPainter& painter, int page) const;

    QSizeF page_;
    const ReportFonts& fonts_;
    QString footerTitle_;
    std::vector<std::vector<Drawing>> pages_;
    double y_ = 0;
};
