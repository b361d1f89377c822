// Widget tests: message boxes answered by the test, file dialogs that return the paths the test
// queued, and finding widgets by their object names.
#pragma once

#include <QApplication>
#include <QStringList>
#include <deque>

#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"
#include "gui_test_main.h"

namespace gui_test {

// File dialogs that answer with queued paths ("" is a cancelled dialog) and remember what was
// asked.
class QueuedFileDialogs : public FileDialogs {
  public:
    QString openFile(QWidget*, const FileDialogRequest& request) override { return next(request); }
    QString saveFile(QWidget*, const FileDialogRequest& request) override { return next(request); }

    std::deque<QString> answers;
    std::vector<FileDialogRequest> asked;

  private:
    QString next(const FileDialogRequest& request) {
        asked.push_back(request);
        if (answers.empty()) return {};
        QString path = answers.front();
        answers.pop_front();
        return path;
    }
};

// Installs queued file dialogs for the test's lifetime and returns them.
inline QueuedFileDialogs& installQueuedDialogs() {
    auto dialogs = std::make_unique<QueuedFileDialogs>();
    QueuedFileDialogs& ref = *dialogs;
    FileDialogs::install(std::move(dialogs));
    return ref;
}

// The texts of the message boxes shown since the last clear.
inline QStringList shownTexts() {
    QStringList texts;
    for (const MessageBox::Shown& shown : MessageBox::history())
        texts << shown.text;
    return texts;
}

inline void prepareWidgetTests() {
    MessageBox::setTestMode(true);
}

}  // namespace gui_test

// The main function of a program testing windows and dialogs.
#define VERDIMET_WIDGET_TEST_MAIN()                                                        \
    int main(int argc, char** argv) {                                                      \
        return gui_test::runTests<QApplication>(argc, argv, gui_test::prepareWidgetTests); \
    }
