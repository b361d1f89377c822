// Editors of texts that a data file keeps (descriptions, notes): input that the file's code page
// (Windows Latin-1, see latin1.h) cannot hold is refused as it is typed or pasted, with a hint
// beside the editor, never stored as "?".
#pragma once

#include <QPlainTextEdit>
#include <QValidator>

class Latin1Validator : public QValidator {
    Q_OBJECT
  public:
    explicit Latin1Validator(QWidget* editor);
    State validate(QString& input, int& position) const override;

  private:
    QWidget* editor_;
};

// The Notes page: plain text; every change is handed on through notesChanged.
class NotesEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// Shows the Latin-1 hint under the editor.
void showLatin1Hint(QWidget* editor);
