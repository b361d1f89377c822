#include "views/record/page_tabs.h"

#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace {

// The size remembered for a caption, measured the first time it is asked for.
template <class Measure>
QSize remembered(QHash<QString, QSize>& sizes, const QString& caption, Measure measure) {
    auto known = sizes.constFind(caption);
    if (known != sizes.constEnd()) return *known;
    const QSize size = measure();
    sizes.insert(caption, size);
    return size;
}

}  // namespace

QSize MeasuredTabBar::tabSizeHint(int index) const {
    return remembered(sizes_, tabText(index), [&] { return QTabBar::tabSizeHint(index); });
}

QSize MeasuredTabBar::minimumTabSizeHint(int index) const {
    return remembered(minimumSizes_, tabText(index),
                      [&] { return QTabBar::minimumTabSizeHint(index); });
}

void MeasuredTabBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        sizes_.clear();
        minimumSizes_.clear();
    }
    QTabBar::changeEvent(event);
}

PageTabs::PageTabs(QWidget* parent) : QTabWidget(parent), arrival_(new QTimer(this)) {
    setTabBar(new MeasuredTabBar(this));
    // Owned by the page control: the timer ends with it, never firing on a closed view.
    arrival_->setSingleShot(true);
    arrival_->setInterval(0);
    connect(arrival_, &QTimer::timeout, this, [this] {
        insertChunk(kChunk);
        if (!waiting_.empty()) arrival_->start();
    });
    const std::pair<QKeySequence, int> turns[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [keys, step] : turns) {
        auto* shortcut =
            new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { turnPage(step); });
    }
}

void PageTabs::turnPage(int step) {
    const int next = currentIndex() + step;
    // Beyond the last tab (or round to it) the pages still waiting for their tabs come first.
    if (next < 0 || next >= count()) insertWaitingPages();
    if (count() < 2) return;
    setCurrentIndex((next % count() + count()) % count());
    // The focus goes with the page, so that the next turn starts from it.
    QWidget* page = currentWidget();
    if (page && !page->isAncestorOf(QApplication::focusWidget()))
        page->setFocus(Qt::TabFocusReason);
}

void PageTabs::addPageLater(QWidget* page, const QString& caption) {
    // Owned here until its tab comes, so closing the view early deletes it with the rest.
    page->setParent(this);
    page->hide();
    waiting_.emplace_back(page, caption);
}

void PageTabs::showAddedPages() {
    if (!waiting_.empty()) arrival_->start();
}

void PageTabs::insertWaitingPages() {
    arrival_->stop();
    insertChunk(waiting_.size());
}

void PageTabs::insertChunk(size_t pages) {
    const size_t end = std::min(waiting_.size(), pages);
    if (end == 0) return;
    const int first = count();
    // Hidden while inserted (the bar then only marks its layout for later), shown together.
    for (size_t n = 0; n < end; ++n) {
        const int index = addTab(waiting_[n].first, waiting_[n].second);
        tabBar()->setTabVisible(index, false);
    }
    for (int index = first; index < count(); ++index)
        tabBar()->setTabVisible(index, true);
    waiting_.erase(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(end));
}
