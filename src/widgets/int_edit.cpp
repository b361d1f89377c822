/*
 * Clamps a line edit's whole number to [minimum, maximum] whenever the value is read and when the
 * edit loses focus. Typed characters that are not signs, digits, the point or control characters
 * are refused with a beep. On focus-in, the clamped number is kept as the fallback for text that
 * is not a number; before the first focus, that fallback is minimum.
 */
#include "widgets/int_edit.h"

#include <QApplication>
#include <QKeyEvent>

IntEdit::IntEdit(int minimum, int maximum, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), maximum_(maximum), focusValue_(minimum) {}

int IntEdit::value() {
    bool isNumber = false;
    const int number = text().trimmed().toInt(&isNumber);
    if (!isNumber) return focusValue_;
    const int clamped = std::clamp(number, minimum_, maximum_);
    // The text is rewritten to the clamped number, e.g. with range 1 to 60, "75" becomes "60".
    if (clamped != number) setText(QString::number(clamped));
    return clamped;
}

void IntEdit::setValue(int value) {
    setText(QString::number(std::clamp(value, minimum_, maximum_)));
}

void IntEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    for (QChar c : typed) {
        // A typed '.' is let through, but toInt rejects "1.5", so such text falls back to the
        // value the edit had at focus-in.
        const bool allowed = c == '+' || c == '-' || (c >= '0' && c <= '9') || c == '.' ||
                             (c.category() == QChar::Other_Control && c != '\r');
        if (!allowed) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void IntEdit::focusInEvent(QFocusEvent* event) {
    bool isNumber = false;
    const int number = text().trimmed().toInt(&isNumber);
    focusValue_ = isNumber ? std::clamp(number, minimum_, maximum_) : minimum_;
    QLineEdit::focusInEvent(event);
}

void IntEdit::focusOutEvent(QFocusEvent* event) {
    setText(QString::number(value()));
    QLineEdit::focusOutEvent(event);
}
