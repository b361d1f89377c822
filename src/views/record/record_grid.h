// The record view's grid: 120-pixel value columns, the Value line as high as the window allows,
// a vertical drag over a measurement scrolling the parameter lists of every open view (their
// shared ViewState), and a
// double click leading to the value's graph. From the keyboard: arrow keys move between values,
// Enter opens the current value's graph (or edits its description), Tab and Shift+Tab leave the
// grid, the copy key copies the selected values. A context menu offers Copy, Open Graph and
// Edit Description.
#pragma once

#include <QTableView>

class QMenu;
class RecordModel;
class ViewState;

class RecordGrid : public QTableView {
    Q_OBJECT
  public:
    RecordGrid(RecordModel& model, ViewState& state, QWidget* parent = nullptr);

    // The Value line fills what the other lines leave, less 20 pixels.
    void fitValueLine();

    // The value of model column `column` has a graph page to open.
    bool hasGraph(int column) const;
    // The context menu of model column `column` (the caller owns it).
    QMenu* makeContextMenu(int column);
    // The model columns of the selected cells (the current one when none is selected), in order.
    QList<int> selectedValueColumns() const;

  signals:
    // A double click outside the descriptions, Enter or Open Graph on model column `column`.
    void graphWanted(int column);
    // The copy key or the menu's Copy: the selected values are to be copied.
    void copyWanted();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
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
