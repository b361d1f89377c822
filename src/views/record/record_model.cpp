/*
 * Presents the walk's values as table columns and the record's lines as rows, dropping the GPS row
 * while the walk hides GPS; lineOf and rowOf translate between the two numberings. Columns reach
 * the views only when the walk ends: shown_ counts the values already announced, and walkEnded
 * inserts the rest in one go. Only the Description row is editable; an accepted edit goes into the
 * walk and the record, marks the record modified and emits descriptionEdited. gpsChanged and
 * valuesChanged repaint one whole row.
 */
#include "views/record/record_model.h"

#include <QFont>

#include "widgets/latin1.h"

using namespace verdimet;

RecordModel::RecordModel(TRecordWalk& walk, QObject* parent)
    : QAbstractTableModel(parent), walk_(walk) {
    // The hook already installed is kept and still runs before this model's, so other listeners on
    // the walk's end are not lost.
    auto previous = walk_.onWalkEnd;
    walk_.onWalkEnd = [this, previous] {
        if (previous) previous();
        walkEnded();
    };
    // Values that exist before the model does count as already known, so no insert is made for
    // them.
    shown_ = int(walk_.values().size());
}

void RecordModel::walkEnded() {
    const int count = int(walk_.values().size());
    // Only growth is reported: with shown_ 3 and 10 values, columns 3 to 9 are inserted; a count
    // that has not grown changes nothing.
    if (count <= shown_) return;
    beginInsertColumns({}, shown_, count - 1);
    shown_ = count;
    endInsertColumns();
}

int RecordModel::rowCount(const QModelIndex& parent) const {
    // Six rows with the GPS line, five without it; a valid parent has no children, as in any flat
    // table.
    return parent.isValid() ? 0 : walk_.gpsVisible() ? 6 : 5;
}

int RecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

RecordModel::Line RecordModel::lineOf(int row) const {
    // With GPS hidden, every row from the GPS position on shifts one line down: row 2 gives
    // lineId, row 4 gives lineDescription.
    if (!walk_.gpsVisible() && row >= lineGps) ++row;
    return Line(row);
}

int RecordModel::rowOf(Line line) const {
    // The inverse of lineOf: the GPS line has no row (-1) while hidden, and later lines move up
    // one, so lineValue becomes row 3.
    if (line == lineGps) return walk_.gpsVisible() ? int(lineGps) : -1;
    return !walk_.gpsVisible() && line > lineGps ? int(line) - 1 : int(line);
}

TAnyValue* RecordModel::valueAt(int column) const {
    // Model column c is the walk's value c + 1; a value the walk has added but the views have not
    // yet been told of gives null.
    return column < shown_ ? walk_.valueAt(column + 1) : nullptr;
}

QString RecordModel::valueText(const TAnyValue& value) {
    QStringList lines;
    try {
        const TCellContent cell = value.cellContent();
        const QString big = fromLatin1Bytes(cell.bigText());
        if (!big.isEmpty()) lines << big;
        // Only reading, result and split items are written as label and text; centred items add
        // their text when it is non-empty, and any other kind is left out.
        for (const TCellItem& item : cell.items)
            if (item.kind == TCellItem::reading || item.kind == TCellItem::result ||
                item.kind == TCellItem::split)
                lines << fromLatin1Bytes(item.label) + " " + fromLatin1Bytes(item.text);
            else if (item.kind == TCellItem::centred && !item.text.empty())
                lines << fromLatin1Bytes(item.text);
    } catch (const std::exception& e) {
        // A nitrogen reading whose calibration the record lacks names the fault.
        lines << QString::fromLocal8Bit(e.what());
    }
    // Big figure first, then one item per line, in cell order.
    return lines.join('\n');
}

QVariant RecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Alignment and the 8-point font are given for every cell, whatever its row or value.
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::FontRole) {
        QFont font;
        font.setPointSize(8);
        return font;
    }
    const Line line = lineOf(index.row());
    // A value cell shows the first lines of its lists; its tool tip, every line.
    const bool tip = role == Qt::ToolTipRole && line == lineValue;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::EditRole && !tip)
        return {};
    const TAnyValue* value = valueAt(index.column());
    // A column with no value shows empty text rather than no data.
    if (!value) return QString();
    // Only the Description cell has an edit text; all others give an invalid variant.
    if (role == Qt::EditRole)
        return line == lineDescription ? fromLatin1Bytes(value->description) : QVariant();
    if (line == lineValue) return valueText(*value);
    if (line == lineDescription) return fromLatin1Bytes(value->description);
    // Index, Time, GPS and ID come formatted by the walk.
    const TColumnText text = walk_.columnText(*value);
    switch (line) {
        case lineIndex:
            return QString::fromStdString(text.index);
        case lineTime:
            return fromLatin1Bytes(text.time);
        case lineGps:
            return fromLatin1Bytes(text.gps);
        default:
            return fromLatin1Bytes(text.id);
    }
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    if (orientation == Qt::Horizontal) return QString::number(section + 1);
    // Indexed by Line, so the order must match the enum; lineOf skips the GPS title while that row
    // is hidden.
    static const char* const titles[] = {"Index", "Time", "GPS", "ID", "Value", "Description"};
    return QString(titles[lineOf(section)]);
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Editable only on the Description row of a column that has a value.
    if (index.isValid() && lineOf(index.row()) == lineDescription && valueAt(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RecordModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString text = value.toString();
    // Rejected before anything changes, so a failed edit leaves value and record as they were.
    if (!isLatin1(text)) return false;
    if (!walk_.setDescription(index.column() + 1, toLatin1Bytes(text))) return false;
    // The description is stored with the record: closing it should offer to save.
    walk_.record().setModified(true);
    emit dataChanged(index, index);
    // Lets the view rename the value's curve on its graph page.
    emit descriptionEdited(index.column(), text);
    return true;
}

void RecordModel::gpsChanged() {
    const int row = rowOf(lineGps);
    // Nothing is sent while the GPS row is hidden or there are no columns.
    if (row >= 0 && shown_ > 0) emit dataChanged(index(row, 0), index(row, shown_ - 1));
}

void RecordModel::valuesChanged() {
    const int row = rowOf(lineValue);
    if (shown_ > 0) emit dataChanged(index(row, 0), index(row, shown_ - 1));
}
