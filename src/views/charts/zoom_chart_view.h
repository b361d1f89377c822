// A chart view that zooms and pans: the mouse wheel zooms about the pointer, a rectangle
// dragged with the left button zooms into it, dragging with the middle button (or with Shift
// held) pans, and Home or a double click goes back to the whole chart. A double click on a
// chart that is not zoomed is handed on (doubleClicked), so a graph page can go back to its
// data. Its pictures save as PNG or SVG.
#pragma once

#include <QPoint>
#include <QtCharts/QChartView>

class ZoomChartView : public QChartView {
    Q_OBJECT
  public:
    explicit ZoomChartView(QChart* chart, QWidget* parent = nullptr);

    // Back to the ranges before the first zoom or pan.
    void resetZoom();
    bool isZoomed() const;
    // A chart whose axes do not zoom (a box plot, a radar) turns it off; on by default.
    void setZoomable(bool zoomable);

    // Saves what the view shows: PNG by default, SVG for a ".svg" file. Raises on failure.
    void savePicture(const QString& path);

  signals:
    void doubleClicked();

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool zoomable_ = true;
    bool panning_ = false;
    QPoint panFrom_;
};
