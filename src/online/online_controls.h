// The controls of the on-line window, each built from one item of the instrument's lists. A
// control only reports what the user did (a signal with its control code and the new value);
// the window turns that into the command. A value the program sets (building the control,
// the edit box moving the slider) reports nothing.
#pragma once

#include <QGroupBox>
#include <QPushButton>
#include <QWidget>

#include "device/online_frames.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

// A radio group for a switch (alternatives 0 and 1) or a choice (its labels), keeping the
// item's control code.
class TRadioGroupOnline : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroupOnline(const std::string& caption, const std::vector<std::string>& labels,
                      int selected, const verdimet::TControlCode& code, QWidget* parent = nullptr);
    static TRadioGroupOnline* forSwitch(const verdimet::SSwitch& item, QWidget* parent);
    static TRadioGroupOnline* forChoice(const verdimet::SChoice& item, QWidget* parent);

    const verdimet::TControlCode& code() const { return code_; }
    // The selected label's index, -1 when none is.
    int selected() const;
    // The width its caption and labels need in its font.
    int textWidth() const;

  signals:
    void clicked(const verdimet::TControlCode& code, int index);

  private:
    verdimet::TControlCode code_;
    QButtonGroup* buttons_;
};

// Two arrow buttons that step a position between a minimum and a maximum: the spin control of
// a value with a range of at most 20 steps.
class SpinArrows : public QWidget {
    Q_OBJECT
  public:
    SpinArrows(int minimum, int maximum, int position, QWidget* parent = nullptr);
    int position() const { return position_; }
    void setPosition(int position);

  signals:
    // Only from a click, with the position it gave.
    void stepped(int position);

  private:
    void step(int direction);
    int minimum_, maximum_, position_;
    QToolButton* up_;
    QToolButton* down_;
};

// The edit box of a value item with its range label and either a spin control or a slider
// whose position runs the other way, so that larger values sit higher.
class TExtraLE : public QGroupBox {
    Q_OBJECT
  public:
    TExtraLE(const verdimet::SValue& item, QWidget* parent = nullptr);

    const verdimet::TControlCode& code() const { return item_.code; }
    QLineEdit* edit() const { return edit_; }
    QSlider* slider() const { return slider_; }  // null with a spin control
    SpinArrows* spin() const { return spin_; }   // null with a slider
    QLabel* rangeLabel() const { return range_; }

  signals:
    void changed(const verdimet::TControlCode& code, int value);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The user has moved the slider.
    void sliderMoved(int position);
    // The edit box was left: the typed value, kept within the range, moves the slider or spin
    // control and is sent. An empty box shows the last value again and sends nothing.
    void editDone();
    void showValue(int value);
    // The slider's accessible description: the value shown, which its position runs against.
    void describeSlider();
    // Why the value sent is not the one typed, as the edit box's tool tip, shown at once; ""
    // once a value is sent as typed.
    void setClampNote(const QString& note);

    verdimet::SValue item_;
    int value_;
    QLineEdit* edit_;
    QLabel* range_;
    QSlider* slider_ = nullptr;
    SpinArrows* spin_ = nullptr;
    bool programmatic_ = false;
};

// A button that starts one of the instrument's protocols, keeping its id.
class TButtonOnline : public QPushButton {
    Q_OBJECT
  public:
    TButtonOnline(const verdimet::SProtocol& protocol, QWidget* parent = nullptr);
    uint8_t id() const { return id_; }

  signals:
    void start(uint8_t id);

  private:
    uint8_t id_;
};

// An instrument text (Windows Latin-1) for the screen.
QString instrumentText(const std::string& text);
