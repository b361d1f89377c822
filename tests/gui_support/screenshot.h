// Saves a picture of a window as NAME.png in $VERDIMET_SCREENSHOT_DIR, when it is set. The
// pictures are for people to look at; nothing compares them.
#pragma once

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace gui_test {

inline void saveScreenshot(QWidget& window, const QString& name) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
    QTest::qWait(50);  // let layouts and late paints settle; the picture does not depend on it
    const QString folder = qEnvironmentVariable("VERDIMET_SCREENSHOT_DIR");
    const QPixmap picture = window.grab();
    QVERIFY(!picture.isNull());
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + ".png");
    QVERIFY2(picture.save(path), qPrintable(path));
}

}  // namespace gui_test
