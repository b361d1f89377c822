/*
 * Shows message boxes, or answers them without a window. In test mode, or while answers are
 * queued, each box is recorded in the history and answered with the next queued button, else with
 * its default button or Ok. setNextAnswers replaces the queue, and answers are used from the
 * front. Otherwise a modal QMessageBox titled with the application name runs, and the button it
 * returns is passed on.
 */
#include "widgets/message_box.h"

#include <QApplication>

#include "foundation/fileinfo.h"

namespace {
bool testMode = false;
std::vector<MessageBox::Shown>& shownBoxes() {
    static std::vector<MessageBox::Shown> shown;
    return shown;
}
}  // namespace

std::deque<MessageBox::Button>& MessageBox::answers() {
    static std::deque<Button> queued;
    return queued;
}

MessageBox::Button MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                    Buttons buttons, Button defaultButton, const QString& detail) {
    // Queued answers alone switch to recording, even while test mode is off.
    if (testMode || !answers().empty()) {
        shownBoxes().push_back({icon, text, detail});
        if (answers().empty())
            return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
        const Button answer = answers().front();
        answers().pop_front();
        return answer;
    }
    QMessageBox box(icon, QApplication::applicationName(), text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    if (!detail.isEmpty()) box.setInformativeText(detail);
    // exec returns the standard button that was clicked.
    return Button(box.exec());
}

void MessageBox::warning(QWidget* parent, const QString& text, const QString& detail) {
    show(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::NoButton, detail);
}

void MessageBox::error(QWidget* parent, const QString& text, const QString& detail) {
    show(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::NoButton, detail);
}

void MessageBox::information(QWidget* parent, const QString& text) {
    show(parent, QMessageBox::Information, text);
}

void MessageBox::setNextAnswers(std::vector<Button> next) {
    answers().assign(next.begin(), next.end());
}

void MessageBox::setTestMode(bool on) {
    testMode = on;
}

const std::vector<MessageBox::Shown>& MessageBox::history() {
    return shownBoxes();
}

void MessageBox::clearHistory() {
    shownBoxes().clear();
}
