/*
 * Adapts the core's drawing calls to a QPainter. It converts colours and exclusive-edge
 * rectangles, and reads text as Latin-1 bytes. The font starts as the painter's and only its point
 * size changes; all measuring uses that font.
 */
#include "views/record/qt_canvas.h"

#include <QFontMetrics>

#include "widgets/latin1.h"

QtCanvas::QtCanvas(QPainter& painter) : painter_(painter), font_(painter.font()) {}

QColor QtCanvas::toQColor(verdimet::TColor color) {
    // The low three bytes are red, green and blue from high to low: 0x123456 gives 0x12, 0x34 and
    // 0x56.
    return QColor(int(color >> 16 & 0xFF), int(color >> 8 & 0xFF), int(color & 0xFF));
}

QRect QtCanvas::toQRect(const ko::TRect& rect) {
    // A ko::TRect's right and bottom lie just outside it, while a QRect's lie inside: {0,0,10,5}
    // becomes (0,0)–(9,4), still 10 by 5.
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

ko::TRect QtCanvas::toTRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
}

void QtCanvas::setFontSize(int points) {
    font_.setPointSize(points);
    painter_.setFont(font_);
}

int QtCanvas::textWidth(const std::string& text) {
    return QFontMetrics(font_).horizontalAdvance(fromLatin1Bytes(text));
}

int QtCanvas::textHeight(const std::string&) {
    return QFontMetrics(font_).height();
}

void QtCanvas::textRect(const ko::TRect& clip, int x, int y, const std::string& text) {
    painter_.save();
    painter_.setClipRect(toQRect(clip), Qt::IntersectClip);
    // y is the top of the text, so the ascent is added to reach the baseline that drawText takes.
    painter_.drawText(x, y + QFontMetrics(font_).ascent(), fromLatin1Bytes(text));
    painter_.restore();
}

void QtCanvas::fillRect(const ko::TRect& rect, verdimet::TColor color) {
    painter_.fillRect(toQRect(rect), toQColor(color));
}

void QtCanvas::frameRect(const ko::TRect& rect, verdimet::TColor color) {
    painter_.save();
    painter_.setPen(toQColor(color));
    painter_.setBrush(Qt::NoBrush);
    // A one-pixel pen outlines one pixel beyond a QRect's right and bottom, so the rect is shrunk
    // to keep the frame inside.
    painter_.drawRect(toQRect(rect).adjusted(0, 0, -1, -1));
    painter_.restore();
}
