/*
 * Lays out the on-line window's tabs, each with a content widget inside a scroll area. Controls
 * are first handed to add, which reparents them into the content. arrange then takes a common cell
 * from all of them through cellOf, gets the cells from a grid or column layout, and passes
 * everything to place. place moves the controls, sizes the content and the visible box, and
 * records that box in box_. enable acts on the content widget, so every control in it follows.
 */
#include "online/online_tabs.h"

#include <QScrollArea>
#include <algorithm>

#include "online/clock_group.h"
#include "online/online_controls.h"

TBaseTab::TBaseTab(const QString& caption, const char* objectName) : caption_(caption) {
    setObjectName(objectName);
    setAccessibleName(caption);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->move(0, 0);
    content_ = new QWidget;
    content_->setObjectName("content");
    scroll_->setWidget(content_);
    // Before the first arrange, the scroll area takes box_ as it starts.
    scroll_->resize(box_.width, box_.height);
}

void TBaseTab::enable(bool enabled) {
    content_->setEnabled(enabled);
}

verdimet::TSize TBaseTab::cellOf(const std::vector<QWidget*>& controls) {
    std::vector<verdimet::TSize> sizes;
    for (QWidget* control : controls)
        sizes.push_back({control->width(), control->height()});
    return verdimet::cellSize(sizes);
}

void TBaseTab::place(const std::vector<QWidget*>& controls, const verdimet::TCellLayout& layout,
                     verdimet::TSize cell, size_t resizeFrom) {
    int right = 0, bottom = 0;
    for (size_t k = 0; k < controls.size(); ++k) {
        // layout.cells needs at least one entry per control; the layouts below are asked for
        // exactly controls.size() cells.
        const ko::TPoint at = layout.cells[k];
        controls[k]->move(at.x, at.y);
        // Controls before resizeFrom keep their own size. With 3 value boxes and 2 choices,
        // resizeFrom is 3, so only indexes 3 and 4 take the cell's size. The switch and protocol
        // tabs pass 0, and the time tab passes the count, which resizes none.
        if (k >= resizeFrom) controls[k]->resize(cell.width, cell.height);
        right = std::max(right, at.x + controls[k]->width());
        bottom = std::max(bottom, at.y + controls[k]->height());
    }
    // The content reaches past the box when the box is at its limit; the box then scrolls.
    content_->resize(std::max(right + 10, layout.box.width),
                     std::max(bottom + 10, layout.box.height));
    box_ = layout.box;
    scroll_->resize(box_.width, box_.height);
}

void TSwitchTab::add(TRadioGroupOnline* group) {
    group->setParent(content());
    groups_.push_back(group);
}

void TSwitchTab::arrange() {
    const verdimet::TSize cell = cellOf(groups_);
    place(groups_, verdimet::gridLayout(int(groups_.size()), cell.width, cell.height), cell, 0);
}

void TValueTab::add(TExtraLE* value) {
    value->setParent(content());
    values_.push_back(value);
}

void TValueTab::add(TRadioGroupOnline* choice) {
    choice->setParent(content());
    choices_.push_back(choice);
}

void TValueTab::arrange() {
    // The value boxes must come first, since values_.size() is the index from which place resizes.
    std::vector<QWidget*> all = values_;
    all.insert(all.end(), choices_.begin(), choices_.end());
    const verdimet::TSize cell = cellOf(all);
    // The value boxes keep their size; each choice takes its cell's.
    place(all, verdimet::gridLayout(int(all.size()), cell.width, cell.height), cell,
          values_.size());
}

void TTimeTab::add(TClockGroup* clock) {
    clock->setParent(content());
    clocks_.push_back(clock);
}

void TTimeTab::enable(bool enabled) {
    TBaseTab::enable(enabled);
    // Each clock group also gets its own enable call, beyond the content being disabled.
    for (TClockGroup* clock : clocks_)
        clock->enable(enabled);
}

void TTimeTab::arrange() {
    const std::vector<QWidget*> groups(clocks_.begin(), clocks_.end());
    const verdimet::TSize cell = cellOf(groups);
    place(groups, verdimet::gridLayout(int(groups.size()), cell.width, cell.height), cell,
          groups.size());
}

void TProtocolTab::add(TButtonOnline* button) {
    button->setParent(content());
    buttons_.push_back(button);
}

void TProtocolTab::arrange() {
    const verdimet::TSize cell = cellOf(buttons_);
    place(buttons_, verdimet::columnLayout(int(buttons_.size()), cell.width, cell.height), cell, 0);
}
