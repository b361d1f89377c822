// The desktop program's start-up and shut-down. Start-up, once the QApplication exists: numbers
// with a full stop, the log (ko::defaultLogFile() unless named), the formula engine's self-test,
// the UI-thread service with its wake-up pump, the class factory, the threads, the stored record
// classes, the settings store and the options in force; then the main window, the device manager,
// the document manager, the about box and the settings dialog. Shut-down frees them in an order
// where nothing is used after it is gone.
#pragma once

#include <memory>
#include <string>

class RequestPump;
class TData;
class TfmAbout;
class TfmGeneral;
class TfmMain;
namespace verdimet {
class TDevice;
}

class DemoInstrument;

class Program {
  public:
    // With demo, a simulated instrument is started and searched for at once (demo_instrument.h).
    // The log goes to logFile, by default to its place in the user's state folder.
    explicit Program(bool demo = false, const std::string& logFile = "");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    TfmMain& mainWindow() { return *main_; }
    verdimet::TDevice& device() { return *device_; }

  private:
    void startDemo();

    bool factory_ = false;
    std::unique_ptr<RequestPump> pump_;
    std::unique_ptr<TfmMain> main_;
    std::unique_ptr<verdimet::TDevice> device_;
    std::unique_ptr<TData> data_;
    std::unique_ptr<TfmAbout> about_;
    std::unique_ptr<TfmGeneral> general_;
    std::unique_ptr<DemoInstrument> demo_;
};

// Numbers are written and read with a full stop whatever the desktop's language. Called once
// the QApplication exists (it sets the C library's locale from the environment).
void useFullStopForNumbers();
