/*
 * Runs a command inside a try block. A standard exception shows its message in an error box;
 * anything else is logged and shown as a generic error. Either way the result is false.
 */
#include "widgets/command_guard.h"

#include "widgets/message_box.h"
#include "foundation/log.h"

bool runGuarded(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        MessageBox::error(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ko::logMessage("runGuarded -> an error of unknown kind\n");
        MessageBox::error(parent, "An unexpected error stopped the command.");
    }
    return false;
}
