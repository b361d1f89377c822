// The Logbook window's table: a row per measurement that the filter takes, in the order the
// user sorts by, paged from the logbook a few hundred rows at a time (canFetchMore/fetchMore),
// so that a million measurements scroll without a pause and are never read at once. Columns:
// time, instrument, protocol, description, group, flagged (with the reason), then the readings
// and results the user picked as parameter columns.
//
// Reads run on worker threads with connections of their own (LogbookReader): a page, the count
// shown as "N measurements", the filter bar's choices and an export, so that the UI thread never
// waits for a query that a large logbook makes slow (a text filter, an order no index serves).
// Pages and counts answer the latest filter and order only; what a changed filter makes stale is
// interrupted and dropped. Until the first page of a new filter arrives, the rows of the old one
// stay.
//
// Edits (description and group in place, flag and unflag) run on the UI thread's own connection
// and go through the undo stack: each command keeps the marks the logbook returned and restores
// them on undo. An edit keeps the rows true to the filter and order: a row the filter no longer
// takes leaves (a flag while flagged rows are hidden), one it takes again comes back in its place,
// and one whose sort key changed moves.
//
//     LogbookModel model(defaultLogbookPath());   // raises for a file that is no logbook
//     view.setModel(&model);
//     TLogbookFilter filter;
//     filter.protocol = "OJIP";
//     model.setFilter(filter);
//     connect(&model, &LogbookModel::countChanged, [&] { label.setText(model.countText()); });
#pragma once

#include <QAbstractTableModel>
#include <QUndoStack>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/value_table.h"
#include "logbook/logbook.h"
#include "logbook/logbook_record.h"

class LogbookReader;

class LogbookModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        timeColumn,
        instrumentColumn,
        protocolColumn,
        descriptionColumn,
        groupColumn,
        flaggedColumn,
        firstParameterColumn
    };
    static constexpr int kPageRows = 256;

    // Opens the logbook (made when it is not there), raising for a file that is no logbook or is
    // newer than this program; such a file is left untouched. Reads its first page and count
    // with an empty filter (flagged measurements hidden), in time order.
    explicit LogbookModel(const std::string& path, QObject* parent = nullptr,
                          int pageRows = kPageRows);
    ~LogbookModel() override;

    // The UI thread's connection: for opening a selection as a record.
    verdimet::TLogbook& logbook() { return *logbook_; }
    QUndoStack& undoStack() { return undo_; }

    const verdimet::TLogbookFilter& filter() const { return filter_; }
    // Raises for a date that is no date (checkFilter) and keeps the filter it had.
    void setFilter(const verdimet::TLogbookFilter& filter);
    const verdimet::TLogbookOrder& order() const { return order_; }
    void setOrder(const verdimet::TLogbookOrder& order);
    // The readings and results shown as columns after the fixed ones. An order by a parameter
    // that is no longer shown goes back to time.
    const std::vector<std::string>& parameters() const { return parameters_; }
    void setParameters(const std::vector<std::string>& names);
    // Reads everything anew: rows, count and choices (after measurements were added).
    void refresh();

    // The measurements the filter takes; none until they are counted.
    std::optional<int64_t> count() const { return count_; }
    // "1 measurement", "12345 measurements", "Counting measurements…".
    QString countText() const;
    static QString measurementCount(int64_t n);
    // A page is on its way.
    bool reading() const { return reading_; }
    // All the rows the filter takes are here.
    bool complete() const { return !resetting_ && endReached_; }

    const verdimet::TLogbookEntry& entry(int row) const { return rows_[size_t(row)]; }
    // The measurements of the rows that the indexes touch, each once, in row order.
    std::vector<int64_t> ids(const QModelIndexList& indexes) const;
    // What the filter bar offers, as last read: instruments, protocols, groups, parameter names.
    std::vector<std::string> choices(verdimet::TLogbookColumn column) const;

    // Edits through the undo stack. False when the logbook refused (failed told why) or no
    // measurement was named; nothing is pushed then.
    bool setDescription(const std::vector<int64_t>& ids, const QString& text);
    bool setGroup(const std::vector<int64_t>& ids, const QString& group);
    bool flag(const std::vector<int64_t>& ids, const QString& reason);
    bool unflag(const std::vector<int64_t>& ids);

    // Writes the rows the filter takes as the CSV table (exportLogbookTable), on a worker:
    // exported or failed follows.
    void exportTable(const std::string& path);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display and accessible texts of every cell; the description and group for editing.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Description and group are editable.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sorts by any column: the rows are read anew in that order.
    void sort(int column, Qt::SortOrder order) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // For the undo commands: runs an edit of the marks of ids on the UI thread's connection and
    // brings the rows in line with it. False when it raised (failed told why).
    using MarksEdit = std::function<void(verdimet::TLogbook&)>;
    bool editMarks(const std::vector<int64_t>& ids, const MarksEdit& edit);
    // An edit as a command makes it again: it returns the marks the measurements had.
    using Change = std::function<std::vector<verdimet::TMeasurementMarks>(
        verdimet::TLogbook&, const std::vector<int64_t>& ids)>;

  signals:
    void countChanged();
    void readingChanged(bool reading);
    void choicesChanged();
    // A read, an edit or an export failed: one line saying what and why.
    void failed(const QString& message);
    void exported(const QString& path, const verdimet::TTableExport& written);

  private:
    enum Tag { pageTag, countTag, choicesTag, exportTag };
    // While the rows change, a page asked for (by a view that hears of the change) waits for the
    // change to end: it then starts from the rows as they are.
    class RowChange {
      public:
        explicit RowChange(LogbookModel& model);
        ~RowChange();

      private:
        LogbookModel& model_;
    };
    bool pushEdit(const QString& text, const std::vector<int64_t>& ids, Change change);
    void restart();
    void requestPage();
    void takePage(uint64_t generation, std::vector<verdimet::TLogbookEntry> rows);
    void requestCount(bool forget);
    void requestChoices();
    // Runs job on the reader's thread; a failure comes back to readFailed on this thread.
    void post(LogbookReader& reader, Tag tag, uint64_t generation,
              std::function<void(verdimet::TLogbook&)> job);
    // Runs call on this object's thread, unless the object is gone by then.
    void postHere(std::function<void()> call);
    void readFailed(Tag tag, uint64_t generation, const QString& message);
    void placeEdited(std::vector<verdimet::TLogbookEntry> fresh, const std::vector<int64_t>& ids);
    void dropRows(const std::vector<int>& rows);
    bool comesBefore(const verdimet::TLogbookEntry& a, const verdimet::TLogbookEntry& b) const;
    void setReading(bool reading);

    std::unique_ptr<verdimet::TLogbook> logbook_;
    QUndoStack undo_;
    const int pageRows_;
    verdimet::TLogbookFilter filter_;
    verdimet::TLogbookOrder order_;
    std::vector<std::string> parameters_;
    std::vector<verdimet::TLogbookEntry> rows_;
    bool endReached_ = false;  // the last page read was the last of the filter
    bool resetting_ = true;    // rows_ are the old filter's until the first page arrives
    bool reading_ = false;
    bool changingRows_ = false;
    bool pageWanted_ = false;       // asked for while the rows changed
    uint64_t generation_ = 0;       // pages of earlier generations are dropped
    uint64_t countGeneration_ = 0;  // and counts
    std::optional<int64_t> count_;
    std::map<verdimet::TLogbookColumn, std::vector<std::string>> choices_;
    // Last: they stop (and their jobs end) before the rest of the model goes.
    std::unique_ptr<LogbookReader> pages_, tasks_;
};
