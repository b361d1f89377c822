/*
 * Refuses input that is not Latin-1 at each way in: the validator for line edits, and, for the
 * notes editor, typed keys, input-method commits and pasted or dropped data. Each refusal shows
 * the tooltip hint under the editor instead of inserting the text.
 */
#include "widgets/latin1_edit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QToolTip>

#include "widgets/latin1.h"

void showLatin1Hint(QWidget* editor) {
    QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), kLatin1Hint, editor);
}

Latin1Validator::Latin1Validator(QWidget* editor) : QValidator(editor), editor_(editor) {}

QValidator::State Latin1Validator::validate(QString& input, int&) const {
    if (isLatin1(input)) return Acceptable;
    showLatin1Hint(editor_);
    return Invalid;
}

void NotesEdit::keyPressEvent(QKeyEvent* event) {
    if (!isLatin1(event->text())) {
        showLatin1Hint(this);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NotesEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!isLatin1(event->commitString())) {
        showLatin1Hint(this);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

// Any text is accepted here, so that insertFromMimeData can refuse it with the hint. A drop or
// paste without text is refused outright.
bool NotesEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void NotesEdit::insertFromMimeData(const QMimeData* source) {
    if (!isLatin1(source->text())) {
        showLatin1Hint(this);
        return;
    }
    // Inserted as plain text, so any formatting in the source is dropped.
    insertPlainText(source->text());
}
