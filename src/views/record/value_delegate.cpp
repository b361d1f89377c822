/*
 * Paints the record grid by row: model.lineOf chooses the value row, drawn by the value itself
 * onto a QtCanvas with the shared parameter scroll; the GPS row, drawn as two centred half-height
 * lines; or any other row, left to the standard delegate. Every editor it makes is a centred line
 * edit with a Latin-1 validator; the model allows editing only on the Description row.
 */
#include "views/record/value_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "views/record/qt_canvas.h"
#include "views/record/record_model.h"
#include "views/record/view_state.h"
#include "widgets/latin1_edit.h"

// Parented to the view, so it is deleted with it.
ValueDelegate::ValueDelegate(RecordModel& model, QAbstractItemView& view, const ViewState& state)
    : QStyledItemDelegate(&view), model_(model), view_(view), state_(state) {}

void ValueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    switch (model_.lineOf(index.row())) {
        case RecordModel::lineValue:
            paintValue(painter, option, index);
            break;
        case RecordModel::lineGps:
            paintGps(painter, option, index);
            break;
        default:
            QStyledItemDelegate::paint(painter, option, index);
    }
}

void ValueDelegate::paintValue(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The value paints over a plain base; a selection gets only a light tint so its figures stay
    // visible.
    painter->fillRect(option.rect, option.palette.base());
    if (option.state & QStyle::State_Selected) {  // tinted: the figures stay readable
        QColor tint = option.palette.color(QPalette::Highlight);
        tint.setAlpha(48);
        painter->fillRect(option.rect, tint);
    }
    verdimet::TAnyValue* value = model_.valueAt(index.column());
    // A column without a value shows its background only, without a focus frame.
    if (!value) return;
    // Saved and restored around the value's own drawing so pen or font changes made through the
    // canvas do not reach later cells.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    QtCanvas canvas(*painter);
    try {
        // The scroll comes from the shared state, so every open view shows the same part of the
        // parameter lists.
        value->paint(canvas, QtCanvas::toTRect(option.rect), state_.parameterScroll());
    } catch (const std::exception& e) {
        // A nitrogen reading without its calibration: the fault instead of figures.
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextWordWrap,
                          QString::fromLocal8Bit(e.what()));
    }
    painter->restore();
    // The value cell of the current column carries the focus frame.
    if (option.state & QStyle::State_HasFocus || view_.currentIndex().column() == index.column()) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        // Inset one pixel on each side, inside the cell's border.
        focus.rect = option.rect.adjusted(1, 1, -1, -1);
        focus.backgroundColor = option.palette.color(QPalette::Base);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
    }
}

void ValueDelegate::paintGps(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // Text is taken out before drawControl, so the style paints only the background and selection,
    // and the two halves are drawn on top.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QStringList halves = plain.text.split('\n');
    plain.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter);
    painter->save();
    painter->setFont(plain.font);
    painter->setPen(option.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    QRect upper = option.rect, lower = option.rect;
    // A cell 40 pixels high with its top at 0 gets an upper half of 0 to 19 and a lower half of 20
    // to 39.
    upper.setBottom(option.rect.top() + option.rect.height() / 2 - 1);
    lower.setTop(option.rect.top() + option.rect.height() / 2);
    if (!halves.isEmpty()) painter->drawText(upper, Qt::AlignCenter, halves.value(0));
    // The second line goes in the lower half; any further lines are not drawn.
    if (halves.size() > 1) painter->drawText(lower, Qt::AlignCenter, halves.value(1));
    painter->restore();
}

QWidget* ValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
    // The same editor is made for any index.
    auto* editor = new QLineEdit(parent);
    editor->setObjectName("DescriptionEditor");
    editor->setValidator(new Latin1Validator(editor));
    editor->setAlignment(Qt::AlignCenter);
    return editor;
}
