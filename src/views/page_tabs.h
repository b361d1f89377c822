// The record view's page control. A record of thousands of measurements has thousands of graph
// pages, and Qt's tab bar lays out every tab again for each tab added, measuring each caption
// with the font each time: the bar here measures a caption once and remembers its size.
#pragma once

#include <QHash>
#include <QTabBar>
#include <QTabWidget>

class MeasuredTabBar : public QTabBar {
    Q_OBJECT
  public:
    using QTabBar::QTabBar;

  protected:
    QSize tabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;

  private:
    // By caption: a tab's size depends only on its text, the font and the style.
    mutable QHash<QString, QSize> sizes_;
};

class PageTabs : public QTabWidget {
    Q_OBJECT
  public:
    explicit PageTabs(QWidget* parent = nullptr);
};
