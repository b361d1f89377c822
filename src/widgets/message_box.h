// The program's message boxes, in one place so that tests can answer them: with answers
// queued (setNextAnswers) or in test mode, no box is shown and every question asked is kept
// in history() for the test to read.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

class MessageBox {
  public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    struct Shown {
        QMessageBox::Icon icon;
        QString text;
        QString detail;
    };

    // A modal box with the program's name as its title; returns the button pressed.
    static Button show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                       Buttons buttons = QMessageBox::Ok,
                       Button defaultButton = QMessageBox::NoButton,
                       const QString& detail = QString());
    static void warning(QWidget* parent, const QString& text, const QString& detail = QString());
    static void error(QWidget* parent, const QString& text, const QString& detail = QString());
    static void information(QWidget* parent, const QString& text);

    // For tests: the answers the next boxes give, in order; a box asked for with no answer
    // queued, in test mode, gives its default button (or Ok).
    static void setNextAnswers(std::vector<Button> answers);
    static void setTestMode(bool on);
    static const std::vector<Shown>& history();
    static void clearHistory();

  private:
    static std::deque<Button>& answers();
};
