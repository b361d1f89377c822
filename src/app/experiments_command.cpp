// View > Experiments…: the Experiments window on the measurements of the active document.
#include "app/command_host.h"
#include "app/document_commands.h"
#include "views/experiments/experiments_window.h"
#include "views/record/data_form.h"
#include "widgets/message_box.h"

// Two cases end in a message rather than a window: no active document, and a document for which
// forView gives no window.
void DocumentCommands::showExperiments() {
    QWidget* window = host_.hostWindow();
    TDataForm* view = host_.activeView();
    if (!view) {
        MessageBox::information(
            window, "Open a document first: the Experiments window shows its measurements.");
        return;
    }
    ExperimentsWindow* experiments = ExperimentsWindow::forView(*view, window);
    if (!experiments) {
        MessageBox::information(window,
                                "This document holds only Ft and QY readings of the oldest "
                                "instruments; open a newer data file or a logbook selection for "
                                "an experiment.");
        return;
    }
    // Deleted when closed, since nothing here keeps the pointer; each call opens a new window.
    experiments->setAttribute(Qt::WA_DeleteOnClose);
    experiments->show();
}
