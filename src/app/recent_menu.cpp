/*
 * A QMenu rebuilt from the stored recent-file list each time it is about to show. Each item keeps
 * its path and opens it through the open callback. A file that is missing when chosen is removed
 * from the list and reported through the note callback.
 */
#include "app/recent_menu.h"

#include <QFileInfo>

#include "foundation/recent_files.h"
#include "foundation/settings.h"
#include "widgets/file_dialogs.h"

RecentFilesMenu::RecentFilesMenu(std::function<void(const QString&)> open,
                                 std::function<void(const QString&)> note, QWidget* parent)
    : QMenu("Open &Recent", parent), open_(std::move(open)), note_(std::move(note)) {
    setObjectName("meOpenRecent");
    setAccessibleName("Open Recent");
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    rebuild();
}

void RecentFilesMenu::rebuild() {
    clear();
    int number = 0;
    for (const std::string& file : ko::TRecentFiles(ko::settingsStore()).files()) {
        const QString path = QString::fromLocal8Bit(file.c_str());
        // "&1 field1.dat": a digit to choose it by, the name first, the folder in the hint.
        QString name = QFileInfo(path).fileName().replace('&', "&&");
        QAction* item = addAction(QString("&%1 %2").arg(++number).arg(name));
        item->setObjectName(QString("meRecent%1").arg(number));
        item->setToolTip(path);
        item->setStatusTip(path);
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    // An empty list shows a disabled (none) item so the menu is never blank; files_ stays 0, so
    // hasFiles is false.
    if (number == 0) {
        QAction* none = addAction("(none)");
        none->setObjectName("meRecentNone");
        none->setEnabled(false);
    }
    files_ = number;
}

void RecentFilesMenu::openRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        ko::TRecentFiles(ko::settingsStore()).remove(localPath(path));
        note_(QString("%1 is no longer there; it was taken off Open Recent.").arg(path));
        rebuild();
        return;
    }
    open_(path);
    // Rebuilding reads the list again after open_, so the menu shows the list as it now stands.
    rebuild();
}
