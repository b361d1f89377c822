// The Logbook window: every measurement of the logbook that the filter bar takes, a row each, in
// a table sorted by any column with the parameter columns the user picks; the number shown below.
// Descriptions and groups are edited in place; Flag… and Unflag mark the selected measurements;
// every edit is undone with Ctrl+Z and made again with Ctrl+Shift+Z. Open as Document hands the
// selection on as one record (logbookRecord), Export… writes the filtered rows as the CSV table,
// Experiments… opens the statistics and charts of the selection (or of every row shown).
//
// The main window owns the wiring:
//
//     auto* window = new LogbookWindow(QString(), ko::settingsStore(), this);  // the default
//     if (!window->isOpen()) { delete window; return; }    // the box has said why
//     window->setAttribute(Qt::WA_DeleteOnClose);
//     connect(window, &LogbookWindow::openRecord, this, &TfmMain::takeRecord);
//     window->show();
//     ...
//     window->refresh();   // after measurements were added to the logbook
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <string>
#include <vector>

class LogbookFilterBar;
class LogbookModel;
class QAction;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace ko {
class TSettingsStore;
}
namespace verdimet {
class TVmData;
}

class LogbookWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Opens the logbook at path ("" for the default one, made when it is not there). A logbook
    // that cannot be opened (a file that is no logbook, or of a newer program) is left as it is:
    // a message box says why, and the window stays empty (isOpen() is false). The store keeps
    // the parameter columns shown and gives the folder an export starts in.
    LogbookWindow(const QString& path, ko::TSettingsStore& store, QWidget* parent = nullptr);
    ~LogbookWindow() override;

    bool isOpen() const { return model_ != nullptr; }
    // The table's model; null when the logbook could not be opened.
    LogbookModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    LogbookFilterBar* filterBar() const { return filterBar_; }
    QAction* action(const QString& name) const;
    // The measurements of the selected rows, in row order.
    std::vector<int64_t> selectedIds() const;

  public slots:
    // Reads the logbook anew (rows, count, the filter bar's lists): after an add.
    void refresh();
    void openSelection();
    void flagSelection();
    void unflagSelection();
    void exportRows();
    // Opens the Experiments window on the selected measurements, or on all the filter takes.
    void openExperiments();

  signals:
    // The selected measurements as one record, in row order, for the main window to open as it
    // opens a download, with the caption of its page. The record lives while the signal is
    // delivered (a direct connection): retain it to keep it.
    void openRecord(verdimet::TVmData* record, const QString& caption);

  private:
    void buildTable();
    void buildActions();
    void applyFilter();
    void fillChoices();
    void fillParameterMenu();
    void showOrder();
    void showParameters(const std::vector<std::string>& names);
    void updateActions();

    ko::TSettingsStore& store_;
    LogbookModel* model_ = nullptr;
    LogbookFilterBar* filterBar_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* count_ = nullptr;
    QMenu* parameterMenu_ = nullptr;
    QToolButton* columnsButton_ = nullptr;
};
