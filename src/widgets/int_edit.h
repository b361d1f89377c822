// A whole-number edit with a range, as the settings' time-out needs: it takes only signs,
// digits, the decimal point and control keys (other keys beep), and its value is forced into
// the range.
#pragma once

#include <QLineEdit>

class IntEdit : public QLineEdit {
    Q_OBJECT
  public:
    IntEdit(int minimum, int maximum, QWidget* parent = nullptr);

    // The text as a whole number forced into the range (the text is rewritten when it was
    // outside); for a text that is no number, the value the edit had when it got the focus.
    int value();
    void setValue(int value);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    const int minimum_, maximum_;
    int focusValue_;
};
