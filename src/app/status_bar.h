// The main window's status bar: the instrument's three panels (device, version, state), a panel
// of the data options in force (hidden while it has nothing to say) and the progress gauge after
// them, with the progress in words and a Cancel button while a download or an update runs.
// Each panel's text is its accessible name and tool tip too, so a screen reader reads what is
// shown.
#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

class MainStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    enum Panel { device = 0, version = 1, state = 2, data = 3 };

    explicit MainStatusBar(QWidget* parent = nullptr);

    QLabel* panel(int panel) const;
    void setText(int panel, const QString& text);
    QProgressBar* gauge() const { return gauge_; }
    // A line of what the program did meanwhile (the logbook's adds), at the right; it stays
    // until the next one.
    void showNote(const QString& text);
    QString note() const;
    QLabel* progressLabel() const { return progressText_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The gauge with the progress in words, and Cancel for an operation that can stop
    // half-way; all hidden when not shown.
    void showProgress(bool shown, bool cancellable);
    void setProgress(int percent, const QString& text);

  private:
    std::vector<QLabel*> panels_;
    QProgressBar* gauge_;
    QLabel* note_;
    QLabel* progressText_;
    QPushButton* cancel_;
};
