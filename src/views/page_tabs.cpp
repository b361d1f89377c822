#include "views/page_tabs.h"

#include <QEvent>

QSize MeasuredTabBar::tabSizeHint(int index) const {
    const QString caption = tabText(index);
    auto known = sizes_.constFind(caption);
    if (known != sizes_.constEnd()) return *known;
    const QSize size = QTabBar::tabSizeHint(index);
    sizes_.insert(caption, size);
    return size;
}

void MeasuredTabBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) sizes_.clear();
    QTabBar::changeEvent(event);
}

PageTabs::PageTabs(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new MeasuredTabBar(this));
}
