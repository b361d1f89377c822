// File > Open Recent: the files of ko::TRecentFiles, newest first, each item opening its file.
// A file that is gone when chosen is taken off the list, and the status bar says so.
#pragma once

#include <QMenu>
#include <functional>

class RecentFilesMenu : public QMenu {
    Q_OBJECT
  public:
    // open loads a file that is there; note shows a line in the status bar.
    RecentFilesMenu(std::function<void(const QString&)> open,
                    std::function<void(const QString&)> note, QWidget* parent = nullptr);

    // The items anew from the settings (also done each time the menu is about to show).
    void rebuild();
    // Opens the file as its item does.
    void openRecent(const QString& path);
    bool hasFiles() const { return files_ > 0; }

  private:
    std::function<void(const QString&)> open_;
    std::function<void(const QString&)> note_;
    int files_ = 0;
};
