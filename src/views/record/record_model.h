// The record view's grid as a model over the record's walk: a column per measured value, a row
// per line (Index, Time, GPS when the view has it, ID, Value, Description), the titles in the
// vertical header. Model column c shows grid column c + 1, value c.
//
// The walk adds values one by one; the model tells its views once per walk (one column insert
// at the walk's end), so a record of thousands of values does not redraw thousands of times.
#pragma once

#include <QAbstractTableModel>

#include "data/record_walk.h"

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Line { lineIndex, lineTime, lineGps, lineId, lineValue, lineDescription };

    // Installs itself on the walk's start and end hooks; the walk must outlive the model.
    explicit RecordModel(verdimet::TRecordWalk& walk, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display and accessible texts of every cell (a value cell: its big figure, then each
    // line, also as its tool tip), the Description for editing, centred alignment.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stores an edited description in the value and the record, and marks the record modified.
    // Refuses text that the file's code page (Windows Latin-1) cannot hold.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    Line lineOf(int row) const;
    int rowOf(Line line) const;
    verdimet::TAnyValue* valueAt(int column) const;
    // The text a value cell gives screen readers and tests.
    static QString valueText(const verdimet::TAnyValue& value);
    // Every value's GPS line changed (positions attached).
    void gpsChanged();
    // Every value cell changed (the parameter lists scrolled).
    void valuesChanged();

  signals:
    // A description was edited in model column `column`.
    void descriptionEdited(int column, const QString& text);

  private:
    void walkEnded();

    verdimet::TRecordWalk& walk_;
    int shown_ = 0;  // the values the views know of
};
