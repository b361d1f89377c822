/*
 * Remembers each tab's size and minimum size by caption, so the bar measures a caption only once,
 * and drops both stores when the font or style changes. Pages can also be added with hidden tabs
 * that showAddedPages reveals together. firstHidden_ holds the index of the first tab added since
 * the last reveal, or -1 when none is waiting.
 */
#include "views/page_tabs.h"

#include <QEvent>

// Tabs with the same caption share one entry, and a tab whose text changes is measured again under
// its new caption.
QSize MeasuredTabBar::tabSizeHint(int index) const {
    const QString caption = tabText(index);
    auto known = sizes_.constFind(caption);
    if (known != sizes_.constEnd()) return *known;
    const QSize size = QTabBar::tabSizeHint(index);
    sizes_.insert(caption, size);
    return size;
}

QSize MeasuredTabBar::minimumTabSizeHint(int index) const {
    const QString caption = tabText(index);
    auto known = minimumSizes_.constFind(caption);
    if (known != minimumSizes_.constEnd()) return *known;
    const QSize size = QTabBar::minimumTabSizeHint(index);
    minimumSizes_.insert(caption, size);
    return size;
}

void MeasuredTabBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        sizes_.clear();
        minimumSizes_.clear();
    }
    QTabBar::changeEvent(event);
}

PageTabs::PageTabs(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new MeasuredTabBar(this));
}

int PageTabs::addPageLater(QWidget* page, const QString& caption) {
    const int index = addTab(page, caption);
    // The bar's own call: it only marks the layout for later and leaves the page to the stack.
    tabBar()->setTabVisible(index, false);
    // Only the first tab of a batch is recorded, because addTab appends and later tabs follow it.
    if (firstHidden_ < 0) firstHidden_ = index;
    return index;
}

void PageTabs::showAddedPages() {
    if (firstHidden_ < 0) return;
    // Every tab from the first hidden one to the end is shown, including any added since by other
    // means.
    for (int index = firstHidden_; index < count(); ++index)
        tabBar()->setTabVisible(index, true);
    firstHidden_ = -1;
}
