// The record view's page control. A record of thousands of measurements has thousands of graph
// pages, and Qt's tab bar lays out every visible tab again for each tab added, measuring each
// caption with the font each time. So pages added in a batch (a walk of the record) stay hidden
// until the batch ends and are then shown at once, and the bar measures a caption only once.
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
    QSize minimumTabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;

  private:
    // By caption: a tab's size depends only on its text, the font and the style.
    mutable QHash<QString, QSize> sizes_, minimumSizes_;
};

class PageTabs : public QTabWidget {
    Q_OBJECT
  public:
    explicit PageTabs(QWidget* parent = nullptr);

    // Adds a page whose tab shows only once showAddedPages is called.
    int addPageLater(QWidget* page, const QString& caption);
    // Shows the tabs of the pages added since the last call.
    void showAddedPages();

  private:
    int firstHidden_ = -1;
};
