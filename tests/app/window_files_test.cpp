// The main window and files: File > Open Recent, files dropped on the window, the folder each
// kind of file dialog opens in, and the title that names the document in front.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "app/about_box.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/recent_menu.h"
#include "app/status_bar.h"
#include "foundation/recent_files.h"
#include "foundation/settings.h"
#include "gui_support/documents.h"
#include "gui_support/program_fixture.h"
#include "gui_support/widget_test_support.h"
#include "views/record/data_form.h"
#include "views/record/record_model.h"
#include "views/record/record_view.h"

using gui_test::shownTexts;

namespace {

QString savedDataFile(const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    gui_test::saveRecord(*gui_test::legacyRecord({0.5f}), path);
    return path;
}

QStringList recentItems(QMenu* menu) {
    QStringList items;
    for (QAction* item : menu->actions())
        items << item->text();
    return items;
}

// Drops the files on the window as a file manager would.
void dropOn(QWidget* window, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

}  // namespace

class WindowFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        gui_test::startProgram(program, window, dialogs);
        for (const std::string& file : ko::TRecentFiles(ko::settingsStore()).files())
            ko::TRecentFiles(ko::settingsStore()).remove(file);
        window->stateChanged();
    }
    void cleanup() { gui_test::endProgram(program); }

    // Loaded and saved files come first; one that is gone is taken off with a line in the
    // status bar, and nothing opens.
    void openRecentListsTheLastFilesAndDropsGoneOnes() {
        QTemporaryDir dir;
        const QString first = savedDataFile(dir.path(), "field1.dat");
        const QString second = savedDataFile(dir.path(), "field&2.dat");
        RecentFilesMenu* recent = window->recentFiles();
        QVERIFY(!recent->menuAction()->isEnabled());  // nothing to list yet
        dialogs->answers = {first};
        window->action("meLoad")->trigger();
        dialogs->answers = {second};
        window->action("meLoad")->trigger();
        QCOMPARE(window->pageCount(), 2);
        QVERIFY(recent->menuAction()->isEnabled());
        QCOMPARE(recentItems(recent), (QStringList{"&1 field&&2.dat", "&2 field1.dat"}));
        QCOMPARE(recent->actions()[1]->toolTip(), first);

        QVERIFY(QFile::remove(first));
        recent->actions()[1]->trigger();
        QCOMPARE(window->pageCount(), 2);
        QVERIFY2(window->findChild<MainStatusBar*>()->note().contains(first),
                 qPrintable(window->findChild<MainStatusBar*>()->note()));
        QCOMPARE(recentItems(recent), QStringList{"&1 field&&2.dat"});
        QVERIFY(shownTexts().isEmpty());

        recent->actions()[0]->trigger();
        QCOMPARE(window->pageCount(), 3);
        QCOMPARE(window->activeView()->pageCaption(), second);

        // A save lists the file saved.
        const QString saved = dir.filePath("saved.dat");
        dialogs->answers = {saved};
        window->action("meSave")->trigger();
        QCOMPARE(recentItems(recent), (QStringList{"&1 saved.dat", "&2 field&&2.dat"}));
    }

    // A data file dropped on the window opens as Load opens it; a file that holds no record
    // says so as Load does.
    void aDroppedDataFileLoads() {
        QTemporaryDir dir;
        const QString file = savedDataFile(dir.path(), "dropped.dat");
        dropOn(window, {file});
        QTRY_COMPARE(window->pageCount(), 1);
        QCOMPARE(window->activeView()->pageCaption(), file);
        QCOMPARE(ko::TRecentFiles(ko::settingsStore()).files().front(), file.toStdString());

        const QString broken = dir.filePath("notes.txt");
        QFile text(broken);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no record here\n");
        text.close();
        dropOn(window, {broken});
        QTRY_COMPARE(shownTexts(), QStringList{"File not contain valid data"});
        QCOMPARE(window->pageCount(), 1);
    }

    // Each kind of file dialog opens where that kind was last chosen; one never used starts in
    // the data files' folder, and without that in the home folder, not the working folder.
    void fileDialogsOpenInTheFolderLastUsedForTheirKind() {
        QTemporaryDir data, tables;
        const QString file = savedDataFile(data.path(), "field.dat");
        dialogs->answers = {""};
        window->action("meLoad")->trigger();
        QCOMPARE(dialogs->asked.back().folder, QDir::homePath());

        dialogs->answers = {file};
        window->action("meLoad")->trigger();
        const QString dataFolder = data.path() + '/';
        dialogs->answers = {""};
        window->action("meLoad")->trigger();
        QCOMPARE(dialogs->asked.back().folder, dataFolder);
        dialogs->answers = {""};
        window->action("meSave")->trigger();
        QCOMPARE(dialogs->asked.back().folder, dataFolder);
        // The text export's first file goes beside the data too.
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            dialog->findChild<QPushButton*>("btOk")->click();
        });
        dialogs->answers = {""};
        window->action("meExport")->trigger();
        QCOMPARE(dialogs->asked.back().title, QString("Export"));
        QCOMPARE(dialogs->asked.back().folder, dataFolder);

        // Export Table starts beside the data, then where its last table went.
        dialogs->answers = {""};
        window->action("meExportTable")->trigger();
        QCOMPARE(dialogs->asked.back().folder, dataFolder);
        window->takeRecord(gui_test::sampleRecord().get(), "");
        dialogs->answers = {tables.filePath("values.csv"), ""};
        window->action("meExportTable")->trigger();
        window->action("meExportTable")->trigger();
        QCOMPARE(dialogs->asked.back().folder, tables.path() + '/');
        dialogs->answers = {""};
        window->action("meLoad")->trigger();
        QCOMPARE(dialogs->asked.back().folder, dataFolder);
        // A report, never written yet, starts beside the data as well.
        dialogs->answers = {""};
        window->action("meReport")->trigger();
        QCOMPARE(dialogs->asked.back().title, QString("Report"));
        QCOMPARE(dialogs->asked.back().folder, dataFolder);
    }

    // "field1.dat* — NAME": the document in front, its unsaved mark, the program's name.
    void theTitleNamesTheDocumentInFrontAndItsUnsavedMark() {
        const QString program = programName();
        QCOMPARE(window->windowTitle(), program);
        QTemporaryDir dir;
        const QString file = savedDataFile(dir.path(), "field1.dat");
        dialogs->answers = {file};
        window->action("meLoad")->trigger();
        QCOMPARE(window->windowTitle(), QString("field1.dat \u2014 ") + program);

        window->takeRecord(gui_test::sampleRecord().get(), "");
        QCOMPARE(window->windowTitle(), QString("Untitled - 2 \u2014 ") + program);
        // An edit of a description marks the document as unsaved at once.
        auto* view = qobject_cast<TVerdimetForm10a*>(window->activeView());
        QVERIFY(view);
        RecordModel* model = view->model();
        QVERIFY(model->setData(model->index(model->rowOf(RecordModel::lineDescription), 0),
                               "leaf 1", Qt::EditRole));
        QCOMPARE(window->windowTitle(), QString("Untitled - 2* \u2014 ") + program);

        const QString saved = dir.filePath("field2.dat");
        dialogs->answers = {saved};
        window->action("meSave")->trigger();
        QCOMPARE(window->windowTitle(), QString("field2.dat \u2014 ") + program);
        window->pages()->setCurrentIndex(0);
        QCOMPARE(window->windowTitle(), QString("field1.dat \u2014 ") + program);
        window->action("meCloseAll")->trigger();
        QCOMPARE(window->windowTitle(), program);
    }

  private:
    std::unique_ptr<Program> program;
    TfmMain* window = nullptr;
    gui_test::QueuedFileDialogs* dialogs = nullptr;
};

VERDIMET_REGISTER_TEST(WindowFilesTest)
#include "window_files_test.moc"
