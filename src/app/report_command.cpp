// File > Report…: the active document's report as a PDF (views/report_writer.h), its
// measurements grouped by the start of their descriptions.
#include <QFileInfo>
#include <QStatusBar>

#include "analysis/document_measurements.h"
#include "app/command_host.h"
#include "app/document_commands.h"
#include "app/report_run.h"
#include "app/status_bar.h"
#include "views/record/record_view.h"
#include "views/report/report_writer.h"
#include "widgets/busy_cursor.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

namespace {

// The report of a record view's values: one source, the document.
verdimet::TExperimentReport documentReport(const TVerdimetForm10a& view) {
    // The document's caption, as a local path, names the one source of the measurements and the
    // instrument lookup.
    const std::string source = localPath(view.caption());
    verdimet::TMeasurementSet set;
    verdimet::addWalkMeasurements(set, view.walk(), source);
    verdimet::TExperimentInput input;
    input.files = {source};
    input.groupBy = "description";
    verdimet::TExperimentReport report = verdimet::experimentReport(std::move(set), input);
    report.instrument = instrumentsOfSources(input.files);
    return report;
}

}  // namespace

void DocumentCommands::writeReport() {
    QWidget* window = host_.hostWindow();
    TDataForm* active = host_.activeView();
    // With no document in front the command does nothing and shows no message.
    if (!active) return;
    const auto* view = dynamic_cast<const TVerdimetForm10a*>(active);
    // Only a TVerdimetForm10a view has a walk to measure; any other view gets an error before the
    // file dialog opens.
    if (!view) {
        MessageBox::error(window,
                          "This document holds only Ft and QY items of the oldest instruments, "
                          "which a report does not cover; use Export Table for them.");
        return;
    }
    const QString path =
        chooseFileToWrite(window, {"Report", "", "PDF document (*.pdf)", "pdf"}, kReportFiles);
    // An empty path means the user cancelled the dialog.
    if (path.isEmpty()) return;

    QString error;
    bool written = false;
    {
        // The inner scope restores the cursor before any message box appears.
        const BusyCursor busy;  // a document of thousands of values takes a few seconds
        try {
            written = ::writeReport(documentReport(*view), path, &error);
        } catch (const std::exception& e) {
            error = QString("Cannot make the report: %1").arg(QString::fromLocal8Bit(e.what()));
        }
    }
    if (!written) {
        MessageBox::error(window, error);
        return;
    }
    const QString done = "Report written to " + QFileInfo(path).absoluteFilePath();
    // The note goes to the status bar when the window has a MainStatusBar child; otherwise a
    // message box confirms the report.
    if (auto* status = window->findChild<MainStatusBar*>())
        status->showNote(done);
    else
        MessageBox::information(window, done);
}
