// Every user command runs guarded: an error raised by the core is shown with its text in the
// standard error box, and the program goes on. No exception crosses Qt's event loop.
#pragma once

#include <functional>

class QWidget;

// Runs the command; returns false when it raised an error (which has been shown).
bool runGuarded(QWidget* parent, const std::function<void()>& command);
