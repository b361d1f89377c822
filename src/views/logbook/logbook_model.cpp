/*
 * Serves the logbook as a paged Qt table whose rows are read off the GUI thread. Pages are read on
 * one reader and counts, choices and exports on another; each result comes back through a queued
 * call, and a generation number taken when the job is posted lets stale results be dropped. Edits
 * to descriptions, groups and flags run at once on the model's own logbook through undo commands.
 * After each edit the loaded rows are patched in place, so they stay the first rows of the filter
 * in the current order. Paging then continues from them.
 */
#include "views/logbook/logbook_model.h"

#include <QMetaObject>
#include <algorithm>
#include <set>

#include "logbook/logbook_table.h"
#include "views/logbook/logbook_reader.h"

using verdimet::TFlaggedRows;
using verdimet::TLogbook;
using verdimet::TLogbookColumn;
using verdimet::TLogbookEntry;
using verdimet::TLogbookFilter;
using verdimet::TLogbookOrder;
using verdimet::TLogbookPage;
using verdimet::TMeasurementMarks;

namespace {

using Change = LogbookModel::Change;

// An edit of the logbook's marks as the undo stack keeps it. The edit is made before the command
// is pushed, so the push's redo does nothing; a later redo makes it again. An undo restores the
// marks the measurements had before. A command whose edit or undo the logbook refuses is dropped
// from the stack (the model has said why).
class MarksCommand : public QUndoCommand {
  public:
    // before holds the marks the measurements had before the edit, which was already made by
    // pushEdit.
    MarksCommand(LogbookModel& model, const QString& text, std::vector<int64_t> ids, Change change,
                 std::vector<TMeasurementMarks> before)
        : QUndoCommand(text),
          model_(model),
          ids_(std::move(ids)),
          change_(std::move(change)),
          before_(std::move(before)) {}

    // QUndoStack::push calls redo once; that call only clears pushed_, because the edit is already
    // in the logbook.
    void redo() override {
        if (pushed_) {
            pushed_ = false;
            return;
        }
        // A later redo runs the change again and refreshes before_ with the marks it returns, so
        // the next undo restores what the logbook held just before this redo.
        if (!model_.editMarks(ids_,
                              [this](TLogbook& logbook) { before_ = change_(logbook, ids_); }))
            setObsolete(true);
    }
    void undo() override {
        if (!model_.editMarks(ids_, [this](TLogbook& logbook) { logbook.restore(before_); }))
            setObsolete(true);
    }

  private:
    LogbookModel& model_;
    const std::vector<int64_t> ids_;
    const Change change_;
    std::vector<TMeasurementMarks> before_;
    // Starts true so that only the redo made by the push is skipped.
    bool pushed_ = true;
};

// Clamps to -1, 0 or 1, so an id difference too large for an int still keeps its sign in
// comesBefore.
int sign(int64_t difference) {
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

}  // namespace

// pageRows_ is at least 1: with a limit of 0, an empty first page would not count as the last, and
// the view would keep asking for more.
LogbookModel::LogbookModel(const std::string& path, QObject* parent, int pageRows)
    : QAbstractTableModel(parent),
      logbook_(std::make_unique<TLogbook>(path)),
      pageRows_(std::max(1, pageRows)),
      pages_(std::make_unique<LogbookReader>(logbook_->path())),
      tasks_(std::make_unique<LogbookReader>(logbook_->path())) {
    // Starts reading the first page and the count, and fills the lists of choices.
    restart();
    requestChoices();
}

LogbookModel::~LogbookModel() {
    // The readers' threads end first: no job of theirs touches the model any more.
    pages_.reset();
    // From here on, no job can post a call that reaches this model.
    tasks_.reset();
    // The stack deletes its commands quietly: a window that listens is on its way out too.
    undo_.blockSignals(true);
}

// ---- filter, order, columns

void LogbookModel::setFilter(const TLogbookFilter& filter) {
    // If checkFilter throws, filter_ and the rows shown are left as they were.
    verdimet::checkFilter(filter);
    filter_ = filter;
    restart();
}

void LogbookModel::setOrder(const TLogbookOrder& order) {
    order_ = order;
    restart();
}

// The same names change nothing. Otherwise, an order by a parameter that is no longer shown falls
// back to the default order, since comesBefore looks that parameter up in parameters_.
void LogbookModel::setParameters(const std::vector<std::string>& names) {
    if (names == parameters_) return;
    beginResetModel();
    parameters_ = names;
    if (order_.column == TLogbookColumn::parameter &&
        std::find(names.begin(), names.end(), order_.parameter) == names.end())
        order_ = TLogbookOrder();
    endResetModel();
    restart();
}

void LogbookModel::refresh() {
    restart();
    requestChoices();
}

void LogbookModel::sort(int column, Qt::SortOrder sortOrder) {
    TLogbookOrder order;
    order.descending = sortOrder == Qt::DescendingOrder;
    static const TLogbookColumn kFixed[] = {TLogbookColumn::time,     TLogbookColumn::instrument,
                                            TLogbookColumn::protocol, TLogbookColumn::description,
                                            TLogbookColumn::group,    TLogbookColumn::flagged};
    // The column is checked before it indexes kFixed or parameters_; kFixed follows the fixed
    // columns, as the titles in headerData do.
    if (column < 0 || column >= columnCount()) return;
    if (column < firstParameterColumn) {
        order.column = kFixed[column];
    } else {
        order.column = TLogbookColumn::parameter;
        order.parameter = parameters_[size_t(column - firstParameterColumn)];
    }
    // Asking again for the current order keeps the loaded rows rather than reading them again.
    if (order.column == order_.column && order.descending == order_.descending &&
        order.parameter == order_.parameter)
        return;
    setOrder(order);
}

// ---- reading

void LogbookModel::postHere(std::function<void()> call) {
    // Queued, so the call runs later on this model's thread, even when posted from a reader's
    // thread.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void LogbookModel::post(LogbookReader& reader, Tag tag, uint64_t generation,
                        std::function<void(TLogbook&)> job) {
    // A failure comes back with its tag and generation, so readFailed can ignore a read that has
    // since been superseded.
    reader.post(tag, std::move(job), [this, tag, generation](const std::string& error) {
        postHere([this, tag, generation, message = QString::fromLocal8Bit(error.c_str())] {
            readFailed(tag, generation, message);
        });
    });
}

// The old rows stay until the first page of the new filter or order replaces them.
void LogbookModel::restart() {
    // Bumping the generation makes takePage and readFailed ignore any page posted before now.
    ++generation_;
    pages_->cancel(pageTag);
    // Cleared without a signal: if a page was in flight, requestPage's setReading(true) then
    // changes nothing, and views see no flicker.
    reading_ = false;
    // The next page replaces every row instead of being appended.
    resetting_ = true;
    endReached_ = false;
    requestPage();
    requestCount(true);
}

void LogbookModel::setReading(bool reading) {
    if (reading == reading_) return;
    reading_ = reading;
    emit readingChanged(reading);
}

LogbookModel::RowChange::RowChange(LogbookModel& model) : model_(model) {
    model_.changingRows_ = true;
}

LogbookModel::RowChange::~RowChange() {
    model_.changingRows_ = false;
    if (model_.pageWanted_) {
        model_.pageWanted_ = false;
        model_.requestPage();
    }
}

void LogbookModel::requestPage() {
    // Only one page is read at a time; the page in flight asks for more, if needed, once its rows
    // are in.
    if (reading_) return;
    if (changingRows_) {
        pageWanted_ = true;  // asked for from the rows so far, it would repeat the ones to come
        return;
    }
    TLogbookPage page;
    page.limit = pageRows_;
    page.parameters = parameters_;
    // After 300 rows, an order by a parameter asks from offset 300. Any other order asks for the
    // rows after rows_.back().
    if (!resetting_ && !rows_.empty()) {
        // An order by a parameter pages by offset; the others from the last row on.
        if (order_.column == TLogbookColumn::parameter)
            page.offset = int64_t(rows_.size());
        else
            page.after = rows_.back();
    }
    const uint64_t generation = generation_;
    setReading(true);
    post(*pages_, pageTag, generation,
         [this, generation, filter = filter_, order = order_, page](TLogbook& logbook) {
             // The rows are read on the reader's thread, then handed back to this model's thread.
             postHere([this, generation, rows = logbook.rows(filter, order, page)]() mutable {
                 takePage(generation, std::move(rows));
             });
         });
}

void LogbookModel::takePage(uint64_t generation, std::vector<TLogbookEntry> page) {
    if (generation != generation_) return;  // asked for before the filter, order or rows changed
    // With 100 rows a page, a page of 37 rows is the last. A final page of exactly 100 leaves
    // endReached_ false, and the next, empty page sets it.
    const bool last = int(page.size()) < pageRows_;
    {
        // Views may ask for the next page while they hear of these rows: it follows them.
        const RowChange change(*this);
        if (resetting_) {
            beginResetModel();
            rows_ = std::move(page);
            resetting_ = false;
            endReached_ = last;
            endResetModel();
        } else if (!page.empty()) {
            const int first = int(rows_.size());
            beginInsertRows({}, first, first + int(page.size()) - 1);
            rows_.insert(rows_.end(), std::make_move_iterator(page.begin()),
                         std::make_move_iterator(page.end()));
            endReached_ = last;
            endInsertRows();
        } else {
            endReached_ = true;
        }
        // This runs inside the RowChange, so a page asked for by a listener is deferred until the
        // rows are settled.
        setReading(false);
    }
}

void LogbookModel::requestCount(bool forget) {
    // The count has its own generation, because an edit recounts without restarting the pages.
    tasks_->cancel(countTag);
    const uint64_t generation = ++countGeneration_;
    // A new filter shows "Counting measurements…" until its count arrives. An edit passes false
    // and keeps the old number.
    if (forget && count_) {
        count_.reset();
        emit countChanged();
    }
    post(*tasks_, countTag, generation, [this, generation, filter = filter_](TLogbook& logbook) {
        postHere([this, generation, n = logbook.count(filter)] {
            if (generation != countGeneration_) return;
            count_ = n;
            emit countChanged();
        });
    });
}

void LogbookModel::requestChoices() {
    tasks_->cancel(choicesTag);
    // Generation 0, because choices are not tied to a filter; cancelling the earlier request is
    // what keeps only the latest.
    post(*tasks_, choicesTag, 0, [this](TLogbook& logbook) {
        std::map<TLogbookColumn, std::vector<std::string>> read;
        for (TLogbookColumn column : {TLogbookColumn::instrument, TLogbookColumn::protocol,
                                      TLogbookColumn::group, TLogbookColumn::parameter})
            read[column] = logbook.choices(column);
        postHere([this, read = std::move(read)] {
            choices_ = read;
            emit choicesChanged();
        });
    });
}

// A failed first page clears the old rows, so the rows of the previous filter are not shown under
// the new one.
void LogbookModel::readFailed(Tag tag, uint64_t generation, const QString& message) {
    if (tag == pageTag) {
        if (generation != generation_) return;
        setReading(false);
        // No more pages of this filter are asked for: the next filter or refresh tries again.
        endReached_ = true;
        if (resetting_) {
            beginResetModel();
            rows_.clear();
            resetting_ = false;
            endResetModel();
        }
    }
    // A failed count that has been superseded is dropped. Failures of choices or exports are
    // always reported.
    if (tag == countTag && generation != countGeneration_) return;
    emit failed(message);
}

void LogbookModel::exportTable(const std::string& path) {
    // The export takes the filter in force when it is asked for; it is never cancelled.
    post(*tasks_, exportTag, 0, [this, filter = filter_, path](TLogbook& logbook) {
        const verdimet::TTableExport written = verdimet::exportLogbookTable(logbook, filter, path);
        postHere([this, path, written] { emit exported(QString::fromStdString(path), written); });
    });
}

// 1 gives "1 measurement", 3 gives "3 measurements".
QString LogbookModel::measurementCount(int64_t n) {
    return n == 1 ? QString("1 measurement") : QString("%1 measurements").arg(n);
}

QString LogbookModel::countText() const {
    return count_ ? measurementCount(*count_) : QString("Counting measurements…");
}

std::vector<int64_t> LogbookModel::ids(const QModelIndexList& indexes) const {
    // A std::set merges several cells of one row and sorts them: cells in rows 4, 2 and 4 give the
    // ids of rows 2 and 4.
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < rowCount()) rows.insert(index.row());
    std::vector<int64_t> found;
    for (int row : rows)
        found.push_back(rows_[size_t(row)].id);
    return found;
}

std::vector<std::string> LogbookModel::choices(TLogbookColumn column) const {
    const auto found = choices_.find(column);
    // The list is empty until the first choices arrive.
    return found == choices_.end() ? std::vector<std::string>() : found->second;
}

// ---- edits

bool LogbookModel::setDescription(const std::vector<int64_t>& ids, const QString& text) {
    return pushEdit(
        "Edit Description", ids,
        [text = text.toStdString()](TLogbook& logbook, const std::vector<int64_t>& ids) {
            return logbook.setDescription(ids, text);
        });
}

// The group is trimmed here and in setData, so that both compare the same text.
bool LogbookModel::setGroup(const std::vector<int64_t>& ids, const QString& group) {
    return pushEdit("Set Group", ids,
                    [group = group.trimmed().toStdString()](TLogbook& logbook,
                                                            const std::vector<int64_t>& ids) {
                        return logbook.setGroup(ids, group);
                    });
}

bool LogbookModel::flag(const std::vector<int64_t>& ids, const QString& reason) {
    return pushEdit("Flag", ids,
                    [reason = reason.trimmed().toStdString()](TLogbook& logbook,
                                                              const std::vector<int64_t>& ids) {
                        return logbook.flag(ids, reason);
                    });
}

bool LogbookModel::unflag(const std::vector<int64_t>& ids) {
    return pushEdit("Unflag", ids, [](TLogbook& logbook, const std::vector<int64_t>& ids) {
        return logbook.unflag(ids);
    });
}

// Nothing is pushed when there are no ids or the edit fails, so the undo stack holds only edits
// that the logbook took.
bool LogbookModel::pushEdit(const QString& text, const std::vector<int64_t>& ids, Change change) {
    if (ids.empty()) return false;
    std::vector<TMeasurementMarks> before;
    if (!editMarks(ids, [&](TLogbook& logbook) { before = change(logbook, ids); })) return false;
    undo_.push(new MarksCommand(*this, text, ids, std::move(change), std::move(before)));
    return true;
}

// Runs the edit on the model's own logbook, on the calling thread. It then brings the loaded rows
// and the count up to date.
bool LogbookModel::editMarks(const std::vector<int64_t>& ids, const MarksEdit& edit) {
    try {
        edit(*logbook_);
    } catch (const std::exception& e) {
        emit failed(QString::fromLocal8Bit(e.what()));
        return false;
    }
    // A page on its way was read before the edit: it is asked for again.
    ++generation_;
    pages_->cancel(pageTag);
    // If a page was in flight, it is asked for again once the rows are settled, since it no longer
    // matches the edited rows.
    const bool wasReading = reading_;
    setReading(false);
    // The rows are about to be replaced anyway, so only the first page is read again.
    if (resetting_) {
        requestPage();
    } else {
        const RowChange change(*this);
        pageWanted_ = wasReading;
        // The edited measurements as the filter now takes them, with the page's columns.
        TLogbookFilter taken = filter_;
        taken.ids = ids;
        // Only edited ids that the filter's own id list holds remain: filter ids {3, 5} and edited
        // {5, 7} leave {5}.
        if (!filter_.ids.empty())
            std::erase_if(taken.ids, [this](int64_t id) {
                return std::find(filter_.ids.begin(), filter_.ids.end(), id) == filter_.ids.end();
            });
        TLogbookOrder byId;
        byId.column = TLogbookColumn::id;
        TLogbookPage page;
        // A limit of one row per edited id is enough for them all.
        page.limit = int(ids.size());
        page.parameters = parameters_;
        try {
            // If no id remains, every edited row leaves. If reading fails, the rows are read again
            // from the start.
            placeEdited(taken.ids.empty() ? std::vector<TLogbookEntry>()
                                          : logbook_->rows(taken, byId, page),
                        ids);
        } catch (const std::exception& e) {
            emit failed(QString::fromLocal8Bit(e.what()));
            restart();
        }
    }
    requestCount(false);  // the count shown stays until the new one comes
    requestChoices();     // a group may be new
    return true;
}

// Rows the filter still takes get their new marks in place; rows it no longer takes leave; rows
// whose sort key changed leave and come back where the order puts them. The rows stay the first
// ones of the filter in the order, as pages continue them.
void LogbookModel::placeEdited(std::vector<TLogbookEntry> fresh, const std::vector<int64_t>& ids) {
    // Fresh rows by id; any left in it after the first pass are new to the loaded rows.
    std::map<int64_t, TLogbookEntry> placing;
    for (TLogbookEntry& entry : fresh)
        placing.emplace(entry.id, std::move(entry));
    const std::set<int64_t> edited(ids.begin(), ids.end());

    std::vector<int> leaving;
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (!edited.count(rows_[row].id)) continue;
        const auto found = placing.find(rows_[row].id);
        // An edited row that did not come back is no longer taken by the filter.
        if (found == placing.end()) {
            leaving.push_back(int(row));
            continue;
        }
        rows_[row] = std::move(found->second);
        placing.erase(found);
        emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
    }
    // leaving is built in ascending order, as dropRows needs.
    dropRows(leaving);

    // An edited row out of order with a neighbour leaves; its leaving may show another.
    for (;;) {
        std::vector<int> misplaced;
        for (size_t row = 0; row < rows_.size(); ++row) {
            if (!edited.count(rows_[row].id)) continue;
            if ((row > 0 && !comesBefore(rows_[row - 1], rows_[row])) ||
                (row + 1 < rows_.size() && !comesBefore(rows_[row], rows_[row + 1])))
                misplaced.push_back(int(row));
        }
        if (misplaced.empty()) break;
        for (int row : misplaced)
            placing.emplace(rows_[size_t(row)].id, rows_[size_t(row)]);
        dropRows(misplaced);
    }

    // Past the last row read, a later page brings them.
    for (auto& [id, entry] : placing) {
        // The loop above left rows_ sorted by comesBefore, which lower_bound needs.
        const auto at = std::lower_bound(
            rows_.begin(), rows_.end(), entry,
            [this](const TLogbookEntry& a, const TLogbookEntry& b) { return comesBefore(a, b); });
        // A row that would go past the loaded rows, while more pages remain, is skipped so as not
        // to fill a gap in the order.
        if (at == rows_.end() && !endReached_) continue;
        const int row = int(at - rows_.begin());
        beginInsertRows({}, row, row);
        rows_.insert(at, std::move(entry));
        endInsertRows();
    }
}

// Rows in ascending order; removed a run at a time from the last.
void LogbookModel::dropRows(const std::vector<int>& rows) {
    // Rows {2, 3, 5} are removed as 5, then 2–3. Going from the last keeps the lower indexes
    // valid.
    for (size_t end = rows.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        beginRemoveRows({}, rows[begin], rows[end - 1]);
        rows_.erase(rows_.begin() + rows[begin], rows_.begin() + rows[end - 1] + 1);
        endRemoveRows();
        end = begin;
    }
}

// The order of TLogbook::rows: the sort column (texts byte by byte, as SQLite's BINARY collation
// compares them; a parameter that is missing or not a number, NULL in SQL, first), then the id;
// both reversed when descending.
bool LogbookModel::comesBefore(const TLogbookEntry& a, const TLogbookEntry& b) const {
    int c = 0;
    switch (order_.column) {
        // Ordered by id, c stays 0 and the id below decides.
        case TLogbookColumn::id:
            break;
        case TLogbookColumn::time:
            c = a.time.compare(b.time);
            break;
        case TLogbookColumn::instrument:
            c = a.instrument.compare(b.instrument);
            break;
        case TLogbookColumn::kind:
            c = a.kind.compare(b.kind);
            break;
        case TLogbookColumn::protocol:
            c = a.protocol.compare(b.protocol);
            break;
        case TLogbookColumn::description:
            c = a.description.compare(b.description);
            break;
        case TLogbookColumn::group:
            c = a.group.compare(b.group);
            break;
        case TLogbookColumn::flagged:
            c = int(a.flagged) - int(b.flagged);
            break;
        case TLogbookColumn::parameter: {
            // A parameter not in parameters_ gives a slot past every entry's values, so all
            // compare as missing and the id decides.
            const size_t slot =
                size_t(std::find(parameters_.begin(), parameters_.end(), order_.parameter) -
                       parameters_.begin());
            auto value = [slot](const TLogbookEntry& e) -> std::optional<double> {
                if (slot >= e.parameters.size() || !e.parameters[slot]) return std::nullopt;
                return e.parameters[slot]->value;
            };
            const std::optional<double> x = value(a), y = value(b);
            // A missing value comes first: it is equal to another missing one and below any
            // number.
            c = !x ? (y ? -1 : 0) : !y ? 1 : (*x < *y ? -1 : *x > *y ? 1 : 0);
            break;
        }
    }
    // compare may return any magnitude, and the flagged difference any int; only the sign is kept.
    c = sign(c);
    // Ids are unique, so ties are broken and the order is total.
    if (c == 0) c = sign(a.id - b.id);
    return order_.descending ? c > 0 : c < 0;
}

// ---- the table

int LogbookModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int LogbookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : firstParameterColumn + int(parameters_.size());
}

QVariant LogbookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const TLogbookEntry& e = rows_[size_t(index.row())];
    // Parameter values are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= firstParameterColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
        case timeColumn:
            return QString::fromStdString(e.time);
        case instrumentColumn:
            return QString::fromStdString(e.instrument);
        case protocolColumn:
            return QString::fromStdString(e.protocol);
        case descriptionColumn:
            return QString::fromStdString(e.description);
        case groupColumn:
            return QString::fromStdString(e.group);
        case flaggedColumn:
            if (!e.flagged) return QString();
            // A flagged row shows "Yes", or "Yes: " followed by its reason.
            return e.flagReason.empty() ? QString("Yes")
                                        : "Yes: " + QString::fromStdString(e.flagReason);
        default: {
            // Rows of the columns before a change, until their new page comes, have fewer.
            const size_t slot = size_t(index.column() - firstParameterColumn);
            // Missing values and slots show as empty text.
            if (slot >= e.parameters.size() || !e.parameters[slot]) return QString();
            return QString::fromStdString(e.parameters[slot]->text);
        }
    }
}

QVariant LogbookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const kTitles[] = {"Time",        "Instrument", "Protocol",
                                          "Description", "Group",      "Flagged"};
    if (section < 0 || section >= columnCount()) return {};
    if (section < firstParameterColumn) return QString(kTitles[section]);
    return QString::fromStdString(parameters_[size_t(section - firstParameterColumn)]);
}

Qt::ItemFlags LogbookModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only description and group are editable in place; flags change through flag and unflag.
    if (index.isValid() && (index.column() == descriptionColumn || index.column() == groupColumn))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool LogbookModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
    const TLogbookEntry& e = rows_[size_t(index.row())];
    const QString text = value.toString();
    if (index.column() == descriptionColumn)
        return text.toStdString() == e.description || setDescription({e.id}, text);
    if (index.column() == groupColumn)
        return text.trimmed().toStdString() == e.group || setGroup({e.id}, text);
    return false;
}

bool LogbookModel::canFetchMore(const QModelIndex& parent) const {
    // Not while the first page of a filter is on its way, nor after the last page.
    return !parent.isValid() && !resetting_ && !endReached_;
}

void LogbookModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) requestPage();
}
