// File > Report…: the active document's report as a PDF (views/report_writer.h), its
// measurements grouped by the start of their descriptions.
#include <QFileInfo>
#include <QStatusBar>

#include "analysis/document_measurements.h"
#include "app/command_host.h"
#include "app/document_commands.h"
#include "app/report_run.h"
#include "app/status_bar.h"
#include "foundation/settings.h"
#include "views/record_view.h"
#include "views/report_writer.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

namespace {

// The report of a record view's values: one source, the document.
verdimet::TExperimentReport documentReport(const TVerdimetForm10a& view) {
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
    if (!active) return;
    const auto* view = dynamic_cast<const TVerdimetForm10a*>(active);
    if (!view) {
        MessageBox::error(window,
                          "This document holds only Ft and QY items of the oldest instruments, "
                          "which a report does not cover; use Export Table for them.");
        return;
    }
    const QString folder = QString::fromStdString(
        ko::settingsStore().readString(ko::kSettingsKey, "Config", "DataPath", ""));
    const QString path =
        chooseFileToWrite(window, {"Report", folder, "PDF document (*.pdf)", "pdf"});
    if (path.isEmpty()) return;

    QString error;
    try {
        if (!::writeReport(documentReport(*view), path, &error)) {
            MessageBox::error(window, error);
            return;
        }
    } catch (const std::exception& e) {
        MessageBox::error(
            window, QString("Cannot make the report: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    const QString done = "Report written to " + QFileInfo(path).absoluteFilePath();
    if (auto* status = window->findChild<MainStatusBar*>())
        status->showNote(done);
    else
        MessageBox::information(window, done);
}
