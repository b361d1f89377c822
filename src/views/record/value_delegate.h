// Paints the record grid's cells: a value cell is drawn by the value itself from its cell
// contents (the same figures the command line prints), the GPS line as two halves, the rest
// as centred text; descriptions are edited with a Latin-1 line edit.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;
class RecordModel;
class ViewState;

class ValueDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    // The results of measurement cells are scrolled as the shared state says.
    ValueDelegate(RecordModel& model, QAbstractItemView& view, const ViewState& state);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

  private:
    void paintValue(QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const;
    void paintGps(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const;

    RecordModel& model_;
    QAbstractItemView& view_;
    const ViewState& state_;
};
