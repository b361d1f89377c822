/*
 * Turns wheel, mouse and key events into zoom and pan calls on the chart, and hands every event it
 * does not take on to QChartView. Panning is a small state machine. A middle or Shift+left press
 * sets panning_ and panFrom_, each move scrolls by its own delta, and the release clears it.
 * zoomable_ switches wheel zoom, panning and the rubber band on or off together.
 */
#include "views/charts/zoom_chart_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <cmath>

#include "foundation/log.h"
#include "widgets/file_dialogs.h"

namespace {
// One notch of the wheel shows this share of the range.
constexpr double kWheelStep = 0.8;
constexpr const char* kZoomHelp =
    "Wheel or drag a rectangle to zoom, drag with the middle button or Shift to move, Home or "
    "double-click for the whole chart";
}  // namespace

ZoomChartView::ZoomChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::StrongFocus);  // Home reaches it
    setToolTip(kZoomHelp);
}

void ZoomChartView::resetZoom() {
    chart()->zoomReset();
}

void ZoomChartView::setZoomable(bool zoomable) {
    zoomable_ = zoomable;
    setRubberBand(zoomable ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
    setToolTip(zoomable ? kZoomHelp : "");
}

bool ZoomChartView::isZoomed() const {
    return chart()->isZoomed();
}

// About the pointer: the point under it stays where it is.
void ZoomChartView::wheelEvent(QWheelEvent* event) {
    // angleDelta is in eighths of a degree and one notch is 120. Two notches forward give factor
    // 0.8² = 0.64, and one notch back gives 1.25, which zooms out.
    const double notches = event->angleDelta().y() / 120.0;
    if (!zoomable_ || notches == 0) return QChartView::wheelEvent(event);
    const double factor = std::pow(kWheelStep, notches);
    const QRectF area = chart()->plotArea();
    // The pointer goes from view to scene to chart coordinates, so it can be compared with
    // plotArea.
    const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    // Outside the plot area the wheel does nothing, and the event is not passed on either.
    if (!area.contains(at)) return;
    // Each edge moves toward the pointer by the factor. With the pointer 100 px right of the left
    // edge and factor 0.8, the new left edge lies 80 px left of the pointer, so the pointer keeps
    // its share of the width.
    const QRectF zoomed(at.x() - (at.x() - area.left()) * factor,
                        at.y() - (at.y() - area.top()) * factor, area.width() * factor,
                        area.height() * factor);
    chart()->zoomIn(zoomed);
    event->accept();
}

void ZoomChartView::mousePressEvent(QMouseEvent* event) {
    const bool pan =
        zoomable_ &&
        (event->button() == Qt::MiddleButton ||
         (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier));
    if (pan) {
        panning_ = true;
        panFrom_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ZoomChartView::mouseMoveEvent(QMouseEvent* event) {
    if (panning_) {
        const QPoint at = event->position().toPoint();
        const QPoint moved = at - panFrom_;
        // Only the delta since the last move is scrolled, and panFrom_ then advances. Without this
        // the drag would accumulate and run away.
        chart()->scroll(-moved.x(), moved.y());
        panFrom_ = at;
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void ZoomChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_) {
        panning_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    // The right button opens the context menu; QChartView would zoom out on it.
    if (event->button() == Qt::RightButton) {
        // Calling the QGraphicsView base directly skips QChartView's release handling but still
        // lets the view process the event.
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void ZoomChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // A zoomed chart only resets, and only an unzoomed one emits the signal, so a single double
    // click never does both.
    if (isZoomed())
        resetZoom();
    else
        emit doubleClicked();
}

void ZoomChartView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Home) {
        resetZoom();
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}

void ZoomChartView::savePicture(const QString& path) {
    bool saved = false;
    // Any suffix other than ".svg" is written as PNG data by grab(), whatever the extension;
    // "plot.jpg" holds a PNG.
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size());
        // The SVG has the view's pixel size and view box, so it matches what is on screen.
        svg.setViewBox(rect());
        svg.setTitle(chart()->title());
        svg.setDescription(accessibleDescription());
        QPainter painter;
        // Both begin and end count: a generator that cannot open the file or finish writing it
        // leaves saved false.
        saved = painter.begin(&svg);
        if (saved) {
            render(&painter);
            saved = painter.end();
        }
    } else {
        saved = grab().save(path, "PNG");
    }
    if (!saved)
        ko::raiseError("ZoomChartView::savePicture -> Cannot write file '%s'",
                       localPath(path).c_str());
}
