/*
 * A table view over the record model that keeps the Value line filling the spare height. It turns
 * input into requests: graphWanted for a column and copyWanted for the selection. A left drag over
 * a measurement column scrolls the parameter offset shared in ViewState instead of selecting, and
 * every change of that offset repaints the grid.
 */
#include "views/record/record_grid.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

#include "data/measure_value.h"
#include "views/record/record_model.h"
#include "views/record/view_state.h"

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
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabKeyNavigation(false);  // Tab moves on to the next control, not the next cell
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    // rowOf gives -1 when the model has no GPS line, and the rows then keep the default height.
    const int gps = model.rowOf(RecordModel::lineGps);
    if (gps >= 0) verticalHeader()->resizeSection(gps, 40);
    connect(&state_, &ViewState::parameterScrollChanged, viewport(), qOverload<>(&QWidget::update));
    // The focus frame follows the current column across the Value line.
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, viewport(),
            qOverload<>(&QWidget::update));
    fitValueLine();
}

// The Value line gets the viewport height less every other line and 20 pixels, never under 24.
// With a 400-pixel viewport and other lines of 24 and 40, it gets 400-64-20 = 316.
void RecordGrid::fitValueLine() {
    const int valueRow = model_.rowOf(RecordModel::lineValue);
    int others = 0;
    for (int row = 0; row < model_.rowCount(); ++row)
        if (row != valueRow) others += verticalHeader()->sectionSize(row);
    verticalHeader()->resizeSection(valueRow, std::max(24, viewport()->height() - others - 20));
}

void RecordGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitValueLine();
}

// Only a column whose value is a TMeasureValue counts; a point past the last column gives -1.
bool RecordGrid::overMeasurement(const QPoint& at) const {
    const int column = columnAt(at.x());
    return column >= 0 && dynamic_cast<verdimet::TMeasureValue*>(model_.valueAt(column));
}

void RecordGrid::mousePressEvent(QMouseEvent* event) {
    // The base press runs first, so the click still selects its cell before the drag starts.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && overMeasurement(event->position().toPoint())) {
        dragging_ = true;
        dragStartY_ = event->position().toPoint().y();
        dragStartOffset_ = state_.parameterScroll();
    }
}

void RecordGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (dragging_ && (event->buttons() & Qt::LeftButton) && overMeasurement(at)) {
        // Moving up brings later entries of the lists into view.
        state_.setParameterScroll(dragStartOffset_ + dragStartY_ - at.y());
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void RecordGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared on any release, so a later move without a new press never scrolls.
    dragging_ = false;
    QTableView::mouseReleaseEvent(event);
}

void RecordGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // On the Description line the double click falls through to the view, whose DoubleClicked
    // trigger opens the editor.
    if (index.isValid() && model_.lineOf(index.row()) != RecordModel::lineDescription) {
        emit graphWanted(index.column());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool RecordGrid::hasGraph(int column) const {
    const auto* value = dynamic_cast<verdimet::TMeasureValue*>(model_.valueAt(column));
    return value && value->page;
}

// Gives the columns of all selected cells, sorted and without duplicates. With nothing selected it
// gives the current cell's column, and an empty list when there is none.
QList<int> RecordGrid::selectedValueColumns() const {
    QList<int> columns;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        columns << index.column();
    if (columns.isEmpty() && currentIndex().isValid()) columns << currentIndex().column();
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

QMenu* RecordGrid::makeContextMenu(int column) {
    auto* menu = new QMenu(this);
    menu->setObjectName("GridMenu");
    menu->setAccessibleName("Value");
    QAction* copy = menu->addAction("&Copy", this, &RecordGrid::copyWanted);
    copy->setObjectName("meCopyValues");
    // event() claims the copy key first, so keyPressEvent, not this action, emits copyWanted for
    // the key.
    copy->setShortcut(QKeySequence::Copy);  // shown beside the caption; the grid handles the key
    copy->setEnabled(!selectedValueColumns().isEmpty());
    QAction* graph =
        menu->addAction("Open &Graph", this, [this, column] { emit graphWanted(column); });
    graph->setObjectName("meOpenGraph");
    graph->setEnabled(hasGraph(column));
    // rowOf may give -1. The index is then invalid and the action disabled.
    const QModelIndex description =
        model_.index(model_.rowOf(RecordModel::lineDescription), column);
    QAction* editDescription = menu->addAction("&Edit Description", this, [this, description] {
        setCurrentIndex(description);
        edit(description);
    });
    editDescription->setObjectName("meEditDescription");
    editDescription->setEnabled(description.isValid() &&
                                (model_.flags(description) & Qt::ItemIsEditable));
    return menu;
}

bool RecordGrid::event(QEvent* event) {
    // The copy key is the grid's while it has the focus, before any window's shortcut.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void RecordGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        emit copyWanted();
        return;
    }
    const QModelIndex current = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && current.isValid() && state() != EditingState) {
        if (model_.lineOf(current.row()) == RecordModel::lineDescription)
            edit(current);
        else
            emit graphWanted(current.column());
        return;
    }
    QTableView::keyPressEvent(event);
}

void RecordGrid::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) return;
    // A click outside the selection selects what was clicked, as a file manager does.
    if (!selectionModel()->isSelected(index))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    QMenu* menu = makeContextMenu(index.column());
    // Each right click builds a new menu, which deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
