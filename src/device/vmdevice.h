// The instrument object the command channel holds for the connected instrument. This generic
// one, used while no known instrument is connected, does nothing; each known kind of
// instrument derives its own.
#pragma once

#include <atomic>
#include <string>

#include "foundation/base.h"

namespace verdimet {

class TSerial;

class TVmDevice : public virtual ko::TBase {
  public:
    // The identity reply decides whether the boot loader runs and whether the instrument is
    // busy (the tokens "Boot" and "Busy", separated by "-" or a blank).
    TVmDevice(TSerial* port, const std::string& ident);
    ~TVmDevice() override = default;

    // Rereads what the instrument changes by itself while it is connected (the poll thread
    // calls it after every normal answer). Nothing here.
    virtual void refresh() {}

    bool isBoot() const { return boot_; }
    // Set and cleared by the poll thread, read by the UI thread.
    bool isBusy() const { return busy_.load(); }
    void setBusy(bool busy) { busy_.store(busy); }
    TSerial* port() const { return port_; }
    const std::string& ident() const { return ident_; }
    const std::string& version() const { return version_; }
    void setIdent(const std::string& ident) { ident_ = ident; }
    void setVersion(const std::string& version) { version_ = version; }

  private:
    bool boot_;
    std::atomic<bool> busy_;
    TSerial* port_;
    std::string ident_;
    std::string version_;
};

}  // namespace verdimet
