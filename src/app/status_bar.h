// The main window's status bar: the instrument's three panels (device, version, state) and the
// progress gauge after them. Each panel's text is its accessible name and tool tip too, so a
// screen reader reads what is shown.
#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;
class QProgressBar;

class MainStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    enum Panel { device = 0, version = 1, state = 2 };

    explicit MainStatusBar(QWidget* parent = nullptr);

    QLabel* panel(int panel) const;
    void setText(int panel, const QString& text);
    QProgressBar* gauge() const { return gauge_; }

  private:
    std::vector<QLabel*> panels_;
    QProgressBar* gauge_;
};
