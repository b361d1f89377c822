// The whole program as the main window's tests start it: its window shown, file dialogs
// answered with the paths the test queues, message boxes kept for the test to read, and
// "Add to opened" on.
#pragma once

#include <memory>

#include "app/main_window.h"
#include "app/program.h"
#include "data/general_settings.h"
#include "widget_test_support.h"

namespace gui_test {

inline void startProgram(std::unique_ptr<Program>& program, TfmMain*& window,
                         QueuedFileDialogs*& dialogs) {
    program = std::make_unique<Program>();
    window = &program->mainWindow();
    window->show();
    dialogs = &installQueuedDialogs();
    MessageBox::clearHistory();
    verdimet::settingsInForce().addToOpened = true;
}

// Answers nothing more, ends the program and brings Qt's own file dialogs back.
inline void endProgram(std::unique_ptr<Program>& program) {
    MessageBox::setNextAnswers({});
    program.reset();
    FileDialogs::install(nullptr);
}

}  // namespace gui_test
