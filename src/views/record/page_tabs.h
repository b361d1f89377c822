// The record view's page control. A record of thousands of measurements has thousands of graph
// pages, and Qt's tab bar does work over every tab for each tab inserted (it finds the last
// visible tab, the tab under the mouse, lays the tabs out again), so inserting thousands of tabs
// one by one takes seconds. Pages added in a batch (a walk of the record) therefore wait, owned
// and hidden, and their tabs are inserted after the window has painted, a chunk per turn of the
// event loop; the bar measures a caption only once. Ctrl+Tab and Ctrl+PgDn go to the next page,
// Ctrl+Shift+Tab and Ctrl+PgUp to the one before, from whatever page has the focus.
#pragma once

#include <QHash>
#include <QString>
#include <QTabBar>
#include <QTabWidget>

#include <utility>
#include <vector>

class QTimer;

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
    // Pages whose tabs are inserted in one turn of the event loop.
    static constexpr int kChunk = 250;

    explicit PageTabs(QWidget* parent = nullptr);

    // Takes the page (it stays hidden); its tab comes once showAddedPages was called.
    void addPageLater(QWidget* page, const QString& caption);
    // Starts inserting the tabs of the waiting pages, in order, a chunk per event loop turn.
    void showAddedPages();
    // Inserts every waiting page's tab now: for whatever needs the tab of a page at once.
    void insertWaitingPages();
    int waitingPages() const { return int(waiting_.size()); }

    // The page `step` pages on from the current one, round the end.
    void turnPage(int step);

  private:
    void insertChunk(size_t pages);

    std::vector<std::pair<QWidget*, QString>> waiting_;
    QTimer* arrival_;
};
