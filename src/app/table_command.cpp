// File > Export Table…: every value of the active document as one CSV table (UTF-8) for R,
// pandas or a spreadsheet, and on request the measured transients in a second file beside it.
#include <QDir>
#include <QFileInfo>

#include "app/command_host.h"
#include "app/document_commands.h"
#include "foundation/settings.h"
#include "views/data_form.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

namespace {

// "field.csv" -> "field-transients.csv", in the same folder.
QString transientsPathFor(const QString& tablePath) {
    const QFileInfo table(tablePath);
    return table.dir().filePath(table.completeBaseName() + "-transients.csv");
}

}  // namespace

void DocumentCommands::exportTable() {
    QWidget* window = host_.hostWindow();
    TDataForm* view = host_.activeView();
    if (!view) return;
    const QString folder = QString::fromStdString(
        ko::settingsStore().readString(ko::kSettingsKey, "Config", "DataPath", ""));
    const QString path =
        chooseFileToWrite(window, {"Export Table", folder, "CSV table (*.csv)", "csv"});
    if (path.isEmpty()) return;

    QString transients;
    if (view->hasTransients()) {
        const QString candidate = transientsPathFor(path);
        QString question = "Write the measured transients too, to\n" + candidate + " ?";
        if (QFileInfo::exists(candidate)) question += "\nThe file of that name is replaced.";
        const auto answer = MessageBox::show(
            window, QMessageBox::Question, question,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Yes) transients = candidate;
    }

    const verdimet::TTableExport written =
        view->exportTable(localPath(path), transients.isEmpty() ? "" : localPath(transients));
    QString done = QString("%1 values with %2 readings and results written to\n%3")
                       .arg(written.rows)
                       .arg(written.columns)
                       .arg(path);
    if (!transients.isEmpty())
        done += QString("\n%1 transients (%2 samples) written to\n%3")
                    .arg(written.transients)
                    .arg(written.samples)
                    .arg(transients);
    MessageBox::information(window, done);
}
