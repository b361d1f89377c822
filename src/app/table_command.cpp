// File > Export Table…: every value of the active document as one CSV table (UTF-8) for R,
// pandas or a spreadsheet, and on request the measured transients in a second file beside it.
#include <QDir>
#include <QFileInfo>

#include "app/command_host.h"
#include "app/document_commands.h"
#include "foundation/settings.h"
#include "views/record/data_form.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

namespace {

// "field.csv" -> "field-transients.csv", in the same folder.
QString transientsPathFor(const QString& tablePath) {
    // completeBaseName drops only the last suffix: "run.2.csv" becomes "run.2-transients.csv" in
    // the same folder.
    const QFileInfo table(tablePath);
    return table.dir().filePath(table.completeBaseName() + "-transients.csv");
}

}  // namespace

void DocumentCommands::exportTable() {
    QWidget* window = host_.hostWindow();
    TDataForm* view = host_.activeView();
    // With no active document nothing happens, not even the file dialog.
    if (!view) return;
    const QString path =
        chooseFileToWrite(window,
                          {"Export Table", "",
                           "CSV table (*.csv);;Excel workbook (*.xlsx);;GeoJSON map (*.geojson);;"
                           "KML map for Google Earth (*.kml)",
                           "csv"},
                          kTableFiles);
    // Nothing is written when no path comes back.
    if (path.isEmpty()) return;

    verdimet::TTableRequest request;
    request.path = localPath(path);
    // The format follows the chosen path's extension.
    request.format = verdimet::tableFormatForPath(request.path);
    const bool workbook = request.format == verdimet::TTableFormat::xlsx;
    QString transients;
    // Without transients no question is asked and only the table is written.
    if (view->hasTransients()) {
        // A workbook holds them in a sheet of its own; the other formats in a CSV file beside.
        const QString candidate = workbook ? QString() : transientsPathFor(path);
        QString question = workbook ? QString(
                                          "Write the measured transients too, in the "
                                          "workbook's sheet \"Transients\"?")
                                    : "Write the measured transients too, to\n" + candidate + " ?";
        // Only an existing CSV beside the table is warned of; a workbook's sheet never triggers
        // the warning.
        if (!workbook && QFileInfo::exists(candidate))
            question += "\nThe file of that name is replaced.";
        const auto answer = MessageBox::show(
            window, QMessageBox::Question, question,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Cancel drops the whole export; No still writes the table without transients.
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Yes) {
            request.transientsSheet = workbook;
            // transients is the location named at the end: the workbook itself or the CSV beside
            // it; it stays empty after No.
            transients = workbook ? path : candidate;
            if (!workbook) request.transientsPath = localPath(candidate);
        }
    }

    const verdimet::TTableExport written = view->exportTable(request);
    QString done = QString("%1 values with %2 readings and results written to\n%3")
                       .arg(written.rows)
                       .arg(written.columns)
                       .arg(path);
    // The line about unplaced values appears only when at least one value lacked a position.
    if (written.unplaced > 0)
        done +=
            QString("\n%1 values have no position and are not on the map.").arg(written.unplaced);
    // The transients line appears only after a Yes.
    if (!transients.isEmpty())
        done += QString("\n%1 transients (%2 samples) written to\n%3")
                    .arg(written.transients)
                    .arg(written.samples)
                    .arg(transients);
    MessageBox::information(window, done);
}
