/*
 * Configures a QTableView over RecordModel and adds drag and double-click behaviour. A left press
 * over a measurement column records the start point and the shared scroll offset. Later moves turn
 * the vertical distance into ViewState::setParameterScroll, and the release ends the drag. The
 * Value line's height is recomputed from the viewport at construction and on each resize. A double
 * click outside the description line emits graphWanted instead of editing.
 */
#include "views/record_grid.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "data/measure_value.h"
#include "views/record_model.h"
#include "views/view_state.h"

RecordGrid::RecordGrid(RecordModel& model, ViewState& state, QWidget* parent)
    : QTableView(parent), model_(model), state_(state) {
    setModel(&model);
    horizontalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(120);
    horizontalHeader()->setMinimumSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    // A negative row means the model has no GPS line, and then its 40-pixel height is skipped.
    const int gps = model.rowOf(RecordModel::lineGps);
    if (gps >= 0) verticalHeader()->resizeSection(gps, 40);
    // Every grid repaints when any view changes the shared offset, so all grids show the same list
    // position.
    connect(&state_, &ViewState::parameterScrollChanged, viewport(), qOverload<>(&QWidget::update));
    // The focus frame follows the current column across the Value line.
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, viewport(),
            qOverload<>(&QWidget::update));
    // This runs after the GPS row is sized, because fitValueLine sums the other rows' heights.
    fitValueLine();
}

void RecordGrid::fitValueLine() {
    const int valueRow = model_.rowOf(RecordModel::lineValue);
    int others = 0;
    for (int row = 0; row < model_.rowCount(); ++row)
        if (row != valueRow) others += verticalHeader()->sectionSize(row);
    // Example: a 400-pixel viewport with 100 pixels of other rows gives 400 - 100 - 20 = 280. The
    // height never goes below 24.
    verticalHeader()->resizeSection(valueRow, std::max(24, viewport()->height() - others - 20));
}

void RecordGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitValueLine();
}

bool RecordGrid::overMeasurement(const QPoint& at) const {
    const int column = columnAt(at.x());
    return column >= 0 && dynamic_cast<verdimet::TMeasureValue*>(model_.valueAt(column));
}

void RecordGrid::mousePressEvent(QMouseEvent* event) {
    // The base press runs first so the selection still moves with the click.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && overMeasurement(event->position().toPoint())) {
        dragging_ = true;
        dragStartY_ = event->position().toPoint().y();
        dragStartOffset_ = state_.parameterScroll();
    }
}

void RecordGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Moving outside the measurement columns passes events back to the table without ending the
    // drag. Returning resumes from the same start point.
    if (dragging_ && (event->buttons() & Qt::LeftButton) && overMeasurement(at)) {
        // Moving up brings later entries of the lists into view.
        state_.setParameterScroll(dragStartOffset_ + dragStartY_ - at.y());
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void RecordGrid::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QTableView::mouseReleaseEvent(event);
}

void RecordGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Description cells keep the table's normal double click, which starts editing.
    if (index.isValid() && model_.lineOf(index.row()) != RecordModel::lineDescription) {
        emit graphWanted(index.column());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}
