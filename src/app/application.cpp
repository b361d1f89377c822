/*
 * Sets the organisation and application names, which Qt's QSettings defaults use to place
 * settings, and overrides notify so that an exception from an event handler is logged and shown
 * instead of ending the program.
 */
#include "app/application.h"

#include "foundation/log.h"
#include "widgets/message_box.h"

VerdimetApplication::VerdimetApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName("Ardel");
    setApplicationName("Verdimet");
}

bool VerdimetApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ko::logMessage("VerdimetApplication::notify -> %s\n", e.what());
        // Only std::exception gets a message box; any other kind is only logged. Either way false
        // reports the event as unhandled.
        MessageBox::error(activeWindow(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ko::logMessage("VerdimetApplication::notify -> an error of unknown kind\n");
    }
    return false;
}
