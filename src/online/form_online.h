// The "Online" tool window: the instrument's controls and protocols, read from the instrument
// when the window opens and laid out in up to four tabs, in the order their first item came.
// Every change the user makes is sent to the instrument at once; what the program sets itself
// (building the controls, the clock running on) sends nothing.
//
//     auto* window = new TFormOnLine(mainWindow, &device.serial());
//     connect(window, &TFormOnLine::controlsRead, [&] { pause.release(); });
//     window->updateControls();      // reads on a worker, shows the window when done
//
// The commands go out from a worker too (TFrameSender): the window never waits for the port.
//
// The window docks at the main window's right edge, along its bottom or near its top, and
// follows it when asked to place itself.
#pragma once

#include <QWidget>
#include <memory>

#include "device/frame_sender.h"
#include "device/online_layout.h"
#include "device/serial_stream.h"

class QLabel;
class QTabWidget;
class OnlineListReader;
class TBaseTab;
class TProtocolTab;
class TSwitchTab;
class TTimeTab;
class TValueTab;

class TFormOnLine : public QWidget {
    Q_OBJECT
  public:
    // Hidden, without tabs, docked along the bottom of mainWindow.
    TFormOnLine(QWidget* mainWindow, verdimet::TSerial* port);
    ~TFormOnLine() override;

    // Reads both lists on a worker thread; when they come, builds the controls and shows the
    // window (buildControls). A closed port shows the window at once, without controls.
    void updateControls();
    // Builds the tabs and controls from the lists and shows the window.
    void buildControls(const verdimet::TOnlineLists& lists);
    bool reading() const;

    // Enables or disables every control, creating the tabs that do not exist yet. While the
    // lists are being read it is kept for when they have come.
    void enableControls(bool enabled);
    // Puts the window at the main window's right edge, at its dock position.
    void place();
    verdimet::TDockPosition dockPosition() const { return dock_; }

    // Commands the user gave that have not yet gone out.
    int commandsPending() const { return sender_.pending(); }

    QTabWidget* pages() const { return pages_; }
    // The line that says a list broke off (hidden when both came whole).
    QLabel* listEndLabel() const { return listEnd_; }

  signals:
    // The lists have been read (whole or not) and the window shows them.
    void controlsRead();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TSwitchTab* switchTab();
    TValueTab* valueTab();
    TTimeTab* timeTab();
    TProtocolTab* protocolTab();
    template <class Tab>
    Tab* tab(Tab*& field);
    void addControl(const verdimet::TControlItem& item);
    void showListEnds(const verdimet::TOnlineLists& lists);
    // The client area for the largest tab, so that the window does not change its size when
    // another tab is chosen.
    void fitToTabs();
    // Each user action sends through this; nothing while the window is being filled. Frames of
    // the same key replace each other while they wait.
    void send(const std::string& key, std::string frame);

    QWidget* main_;
    verdimet::TSerial* port_;
    verdimet::TFrameSender sender_;
    QTabWidget* pages_;
    QLabel* listEnd_;
    TSwitchTab* switches_ = nullptr;
    TValueTab* values_ = nullptr;
    TTimeTab* clock_ = nullptr;
    TProtocolTab* protocols_ = nullptr;
    OnlineListReader* reader_ = nullptr;
    bool updating_ = false;
    bool placed_ = false;
    bool placing_ = false;
    verdimet::TDockPosition dock_ = verdimet::dockBottom;
    int pendingEnable_ = -1;  // enableControls while reading: 0 or 1
};
