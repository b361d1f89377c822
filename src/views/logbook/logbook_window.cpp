/*
 * Builds the Logbook window around a LogbookModel. When the model raises, the constructor shows
 * the error in place of the table and stops, which leaves model_ null. Otherwise it lays out the
 * filter bar, table and status labels, adds the tool bar, restores the saved parameter columns,
 * and connects the model's signals to the count label, the filter bar's lists, the message boxes
 * and the enabling of actions. The selection actions collect the selected ids through the model
 * and hand edits to it; the model pushes them on its undo stack, and Undo and Redo follow that
 * stack.
 */
#include "views/logbook/logbook_window.h"

#include <QAction>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/settings.h"
#include "logbook/logbook.h"
#include "logbook/logbook_record.h"
#include "views/experiments/experiments_window.h"
#include "views/logbook/logbook_filter_bar.h"
#include "views/logbook/logbook_measurements.h"
#include "views/logbook/logbook_model.h"
#include "widgets/command_guard.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

using verdimet::TLogbookColumn;

namespace {

// Widths that show a column's usual contents whole.
struct ColumnWidth {
    LogbookModel::Column column;
    const char* sample;
};
// buildTable sizes each column to its sample's width in the table's font plus 24 pixels; parameter
// columns keep the view's default width.
const ColumnWidth kWidths[] = {{LogbookModel::timeColumn, "2024-05-16T11:18:29"},
                               {LogbookModel::instrumentColumn, "Verdimet-10452"},
                               {LogbookModel::protocolColumn, "Temperature [°C]"},
                               {LogbookModel::descriptionColumn, "plot 12 leaf 3, after the rain"},
                               {LogbookModel::groupColumn, "nitrogen"},
                               {LogbookModel::flaggedColumn, "Yes: leaf moved"}};

// The parameter columns shown, kept between sessions: names separated by tabs.
const char* const kColumnsSection = "Logbook";
const char* const kColumnsName = "Columns";

// Empty pieces are skipped, so an empty setting gives no columns and "a\t\tb" gives {"a", "b"}.
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> names;
    for (const QString& name : QString::fromStdString(text).split('\t', Qt::SkipEmptyParts))
        names.push_back(name.toStdString());
    return names;
}

// A tab goes only between names: {"a", "b"} gives "a\tb" and no names give "", which splitNames
// reads back as the same list.
std::string joinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : "\t") + name;
    return text;
}

}  // namespace

LogbookWindow::LogbookWindow(const QString& path, ko::TSettingsStore& store, QWidget* parent)
    : QMainWindow(parent), store_(store) {
    setObjectName("LogbookWindow");
    setWindowTitle("Logbook");
    resize(1100, 700);
    // An empty path picks the default logbook.
    const std::string file = path.isEmpty() ? verdimet::defaultLogbookPath() : localPath(path);
    try {
        // The model raises for a file that is no logbook or is newer than this program. model_
        // then stays null, and isOpen reports that.
        model_ = new LogbookModel(file, this);
    } catch (const std::exception& e) {
        const QString message = QString::fromLocal8Bit(e.what());
        auto* label = new QLabel(message, this);
        label->setObjectName("lbError");
        label->setAccessibleName("Error");
        label->setWordWrap(true);
        setCentralWidget(label);
        MessageBox::error(parent ? parent : this, message);
        // Nothing below runs, so the window holds only the error label.
        return;
    }
    // Order matters: showParameters sets the sort indicator on table_'s header, and the
    // connections below need filterBar_ and the table's selection model, all of which buildTable
    // makes.
    buildTable();
    buildActions();
    // The saved columns go through showParameters, which writes them back and puts the sort
    // indicator on the model's order.
    showParameters(
        splitNames(store_.readString(ko::kSettingsKey, kColumnsSection, kColumnsName, "")));
    connect(filterBar_, &LogbookFilterBar::changed, this, &LogbookWindow::applyFilter);
    connect(model_, &LogbookModel::countChanged, this,
            [this] { count_->setText(model_->countText()); });
    connect(model_, &LogbookModel::choicesChanged, this, &LogbookWindow::fillChoices);
    connect(model_, &LogbookModel::failed, this, [this](const QString& message) {
        // Every failure re-enables Export, because a failed export sends failed instead of
        // exported.
        action("acExport")->setEnabled(true);
        MessageBox::error(this, message);
    });
    connect(model_, &LogbookModel::exported, this,
            [this](const QString& path, const verdimet::TTableExport& written) {
                action("acExport")->setEnabled(true);
                MessageBox::information(
                    this, QString("%1 with %2 readings and results written to\n%3")
                              .arg(LogbookModel::measurementCount(int64_t(written.rows)))
                              .arg(written.columns)
                              .arg(path));
            });
    // A reset for a new filter, or a flagged row that leaves, can change which rows are selected,
    // so the actions are recomputed on those too.
    connect(model_, &QAbstractItemModel::modelReset, this, &LogbookWindow::updateActions);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &LogbookWindow::updateActions);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LogbookWindow::updateActions);
    // Nothing is selected yet, so Open, Flag and Unflag start disabled.
    updateActions();
}

LogbookWindow::~LogbookWindow() = default;

void LogbookWindow::buildTable() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    filterBar_ = new LogbookFilterBar(central);
    filterBar_->setObjectName("FilterBar");
    layout->addWidget(filterBar_);

    table_ = new QTableView(central);
    table_->setObjectName("tvMeasurements");
    table_->setAccessibleName("Measurements");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    // Rows of one height: a view of thousands of rows lays out without measuring each.
    QHeaderView* rows = table_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // One row is the font's height plus 6 pixels.
    rows->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    QHeaderView* header = table_->horizontalHeader();
    // The indicator is put on time ascending, matching the model's first order, before sorting is
    // enabled. Enabling sorting makes the view call the model's sort with the indicator as it
    // stands.
    header->setSortIndicator(LogbookModel::timeColumn, Qt::AscendingOrder);
    header->setStretchLastSection(true);
    table_->setSortingEnabled(true);
    for (const ColumnWidth& width : kWidths)
        table_->setColumnWidth(width.column,
                               table_->fontMetrics().horizontalAdvance(width.sample) + 24);
    layout->addWidget(table_, 1);
    setCentralWidget(central);

    // The model's text is shown at once, because countChanged is connected only later in the
    // constructor.
    count_ = new QLabel(model_->countText(), this);
    count_->setObjectName("lbCount");
    count_->setAccessibleName("Measurements shown");
    statusBar()->addWidget(count_);
    auto* reading = new QLabel("Reading…", this);
    reading->setObjectName("lbReading");
    reading->setAccessibleName("Reading");
    // Shown while a page is on its way; readingChanged keeps it in step.
    reading->setVisible(model_->reading());
    statusBar()->addWidget(reading);
    connect(model_, &LogbookModel::readingChanged, reading, &QLabel::setVisible);
}

void LogbookWindow::buildActions() {
    QToolBar* bar = addToolBar("Logbook");
    bar->setObjectName("tbLogbook");
    bar->setAccessibleName("Logbook");
    bar->setMovable(false);
    // Each action gets an object name for action() lookups, an accessible name on its tool button,
    // optional shortcuts (none by default) and a slot of this window.
    auto add = [&](const char* name, const QString& caption, void (LogbookWindow::*slot)(),
                   QList<QKeySequence> keys = {}) {
        QAction* action = bar->addAction(caption);
        action->setObjectName(name);
        action->setShortcuts(keys);
        bar->widgetForAction(action)->setAccessibleName(caption);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("acOpen", "Open as Document", &LogbookWindow::openSelection);
    add("acFlag", "Flag…", &LogbookWindow::flagSelection);
    add("acUnflag", "Unflag", &LogbookWindow::unflagSelection);
    add("acExport", "Export…", &LogbookWindow::exportRows);
    QAction* experiments = add("acExperiments", "Experiments…", &LogbookWindow::openExperiments);
    experiments->setToolTip("Statistics and charts of the selected measurements (or of all shown)");
    bar->widgetForAction(experiments)->setObjectName("btExperiments");
    bar->addSeparator();

    QUndoStack& undo = model_->undoStack();
    QAction* undoAction = bar->addAction("Undo");
    undoAction->setObjectName("acUndo");
    undoAction->setShortcuts({QKeySequence::Undo});
    bar->widgetForAction(undoAction)->setAccessibleName("Undo");
    QAction* redoAction = bar->addAction("Redo");
    redoAction->setObjectName("acRedo");
    // Redo answers to both Ctrl+Shift+Z and Ctrl+Y.
    redoAction->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    bar->widgetForAction(redoAction)->setAccessibleName("Redo");
    connect(undoAction, &QAction::triggered, &undo, &QUndoStack::undo);
    connect(redoAction, &QAction::triggered, &undo, &QUndoStack::redo);
    // undo is captured by reference: it is the model's stack, and the model is a child of this
    // window.
    auto showStack = [this, &undo] {
        action("acUndo")->setEnabled(undo.canUndo());
        action("acUndo")->setToolTip(undo.canUndo() ? "Undo " + undo.undoText() : "Undo");
        action("acRedo")->setEnabled(undo.canRedo());
        action("acRedo")->setToolTip(undo.canRedo() ? "Redo " + undo.redoText() : "Redo");
    };
    // indexChanged fires on every push, undo and redo, so the enabled states and the "Undo …"
    // texts follow the stack.
    connect(&undo, &QUndoStack::indexChanged, this, showStack);
    connect(&undo, &QUndoStack::cleanChanged, this, showStack);
    showStack();
    bar->addSeparator();

    parameterMenu_ = new QMenu("Columns", this);
    parameterMenu_->setObjectName("mnParameters");
    columnsButton_ = new QToolButton(bar);
    columnsButton_->setObjectName("btColumns");
    columnsButton_->setText("Columns");
    columnsButton_->setAccessibleName("Columns");
    columnsButton_->setToolTip("The readings and results shown as columns");
    columnsButton_->setMenu(parameterMenu_);
    columnsButton_->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(columnsButton_);
}

QAction* LogbookWindow::action(const QString& name) const {
    // Searches all descendants by object name; the result is null for a name that no action
    // carries.
    return findChild<QAction*>(name);
}

std::vector<int64_t> LogbookWindow::selectedIds() const {
    // Without a model the selection is empty, so the slots that stop on an empty selection do
    // nothing.
    if (!model_) return {};
    return model_->ids(table_->selectionModel()->selectedIndexes());
}

void LogbookWindow::refresh() {
    if (model_) model_->refresh();
}

void LogbookWindow::applyFilter() {
    // What setFilter raises, such as a date that is no date, goes to runGuarded, and the model
    // keeps its old filter.
    runGuarded(this, [this] { model_->setFilter(filterBar_->filter()); });
}

void LogbookWindow::fillChoices() {
    // Instruments, protocols and groups go to the filter bar; parameter names feed the Columns
    // menu.
    filterBar_->setChoices(model_->choices(TLogbookColumn::instrument),
                           model_->choices(TLogbookColumn::protocol),
                           model_->choices(TLogbookColumn::group));
    fillParameterMenu();
}

// One checkable item per reading and result the logbook holds (and per column shown that it
// no longer holds); a column is added after those shown, or taken away.
void LogbookWindow::fillParameterMenu() {
    std::vector<std::string> names = model_->choices(TLogbookColumn::parameter);
    for (const std::string& shown : model_->parameters())
        if (std::find(names.begin(), names.end(), shown) == names.end()) names.push_back(shown);
    QStringList listed;
    for (const QAction* item : parameterMenu_->actions())
        listed << item->text();
    QStringList wanted;
    for (const std::string& name : names)
        wanted << QString::fromStdString(name);
    if (listed == wanted) return;  // re-read after an edit: the same names
    parameterMenu_->clear();
    const std::vector<std::string>& shown = model_->parameters();
    for (const std::string& name : names) {
        QAction* item = parameterMenu_->addAction(QString::fromStdString(name));
        item->setCheckable(true);
        item->setChecked(std::find(shown.begin(), shown.end(), name) != shown.end());
        // Turning a column off removes its name. Turning it on removes it and appends it, so with
        // {a, c} shown, checking b gives {a, c, b}.
        connect(item, &QAction::toggled, this, [this, name](bool on) {
            std::vector<std::string> columns = model_->parameters();
            std::erase(columns, name);
            if (on) columns.push_back(name);
            showParameters(columns);
        });
    }
}

void LogbookWindow::showParameters(const std::vector<std::string>& names) {
    // setParameters may drop an order by a column no longer shown, so the indicator is placed only
    // after it.
    model_->setParameters(names);
    store_.writeString(ko::kSettingsKey, kColumnsSection, kColumnsName, joinNames(names));
    showOrder();
}

// The header's sort indicator on the model's order (a parameter column taken away ends an
// order by it).
void LogbookWindow::showOrder() {
    const verdimet::TLogbookOrder& order = model_->order();
    // Time is used when the order names none of the columns below.
    int column = LogbookModel::timeColumn;
    static const std::pair<TLogbookColumn, int> kFixed[] = {
        {TLogbookColumn::instrument, LogbookModel::instrumentColumn},
        {TLogbookColumn::protocol, LogbookModel::protocolColumn},
        {TLogbookColumn::description, LogbookModel::descriptionColumn},
        {TLogbookColumn::group, LogbookModel::groupColumn},
        {TLogbookColumn::flagged, LogbookModel::flaggedColumn}};
    for (const auto& [which, at] : kFixed)
        if (order.column == which) column = at;
    if (order.column == TLogbookColumn::parameter) {
        const auto& shown = model_->parameters();
        // A parameter column sits after the six fixed ones, at its place among those shown: with
        // {a, b} shown, an order by b gives 6 + 1 = 7.
        column = LogbookModel::firstParameterColumn +
                 int(std::find(shown.begin(), shown.end(), order.parameter) - shown.begin());
    }
    table_->horizontalHeader()->setSortIndicator(
        column, order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void LogbookWindow::updateActions() {
    const bool some = !selectedIds().empty();
    // Export and Experiments are left alone because they also work without a selection, on every
    // row the filter takes.
    for (const char* name : {"acOpen", "acFlag", "acUnflag"})
        action(name)->setEnabled(some);
}

void LogbookWindow::openSelection() {
    const std::vector<int64_t> ids = selectedIds();
    if (ids.empty()) return;
    runGuarded(this, [&] {
        // The record is built on the UI thread's connection; anything raised goes to runGuarded.
        // The signal delivers the record while this reference holds it.
        const ko::TRef<verdimet::TVmData> record = logbookRecord(model_->logbook(), ids);
        emit openRecord(record.get(), ids.size() == 1
                                          ? QString("Logbook - 1 measurement")
                                          : QString("Logbook - %1 measurements").arg(ids.size()));
    });
}

// The experiment reads its measurements with a connection of its own, on its worker thread:
// the selected ones, or every one the filter takes.
void LogbookWindow::openExperiments() {
    // The job captures only values (the path, the ids and the filter), so it can open its own
    // connection on the experiment's worker without touching the model.
    const std::string path = model_->logbook().path();
    const std::vector<int64_t> selected = selectedIds();
    const verdimet::TLogbookFilter filter = model_->filter();
    const QString title =
        selected.empty()
            ? QString("Experiments - Logbook")
            : QString("Experiments - %1 measurements of the Logbook").arg(selected.size());
    auto* window = new ExperimentsWindow(
        [path, selected, filter] {
            verdimet::TLogbook logbook(path, false);
            // With no selection, the ids are the ones the filter takes when the job runs, not just
            // the rows loaded so far.
            return logbookMeasurements(logbook, selected.empty() ? logbook.ids(filter) : selected);
        },
        title, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void LogbookWindow::flagSelection() {
    const std::vector<int64_t> ids = selectedIds();
    if (ids.empty()) return;
    QInputDialog dialog(this);
    dialog.setObjectName("dlgFlagReason");
    dialog.setWindowTitle("Flag Measurements");
    const QString why = ids.size() == 1
                            ? QString("Why is the measurement flagged?")
                            : QString("Why are the %1 measurements flagged?").arg(ids.size());
    dialog.setLabelText(why +
                        "\nFlagged measurements are hidden from lists and analysis, "
                        "never deleted.");
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted) return;
    // The result is not checked here: a refusal already reaches the user through failed and its
    // message box.
    model_->flag(ids, dialog.textValue());
}

void LogbookWindow::unflagSelection() {
    // An empty selection is passed on as it is; the model then pushes nothing and returns false.
    model_->unflag(selectedIds());
}

void LogbookWindow::exportRows() {
    const QString folder =
        QString::fromStdString(store_.readString(ko::kSettingsKey, "Config", "DataPath", ""));
    const QString path =
        chooseFileToWrite(this, {"Export Logbook", folder, "CSV table (*.csv)", "csv"});
    if (path.isEmpty()) return;
    // Export stays disabled until exported or failed arrives, so a second export cannot start
    // while the first runs.
    action("acExport")->setEnabled(false);
    model_->exportTable(localPath(path));
}
