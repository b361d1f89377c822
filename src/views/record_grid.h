// The record view's grid: 120-pixel value columns, the Value line as high as the window allows,
// a vertical drag over a measurement scrolling the parameter lists of every open view (their
// shared ViewState), and a
// double click leading to the value's graph.
#pragma once

#include <QTableView>

class RecordModel;
class ViewState;

class RecordGrid : public QTableView {
    Q_OBJECT
  public:
    RecordGrid(RecordModel& model, ViewState& state, QWidget* parent = nullptr);

    // The Value line fills what the other lines leave, less 20 pixels.
    void fitValueLine();

  signals:
    // A double click outside the descriptions on model column `column`.
    void graphWanted(int column);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool overMeasurement(const QPoint& at) const;

    RecordModel& model_;
    ViewState& state_;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int dragStartOffset_ = 0;
};
