// The instrument object the command channel holds for the connected instrument. This generic
// one, used while no known instrument is connected, does nothing and can do nothing; each known
// kind of instrument derives its own (TVerdimet).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "data/ntable.h"
#include "data/vmdata.h"
#include "device/failure.h"
#include "device/progress.h"
#include "foundation/base.h"
#include "foundation/stream.h"
#include "foundation/sync.h"

namespace verdimet {

class TSerial;

// What the program may ask of the connected instrument (supports).
enum TCapability {
    cfDownload = 0,  // its memory holds measurements that can be downloaded
    cfFirmware = 1,  // its firmware can be replaced
    cfErase = 2,     // its memory holds measurements that can be erased
    cfOnline = 3,    // it can be driven on line
    cfTable = 4,     // it keeps an N-table that is read when it connects
};

// The on-line window that suits the instrument's firmware.
enum class TOnlineWindowKind {
    none,
    ojipDialog,     // firmware 1.1: the dialog that starts the three OJIP protocols
    controlWindow,  // firmware 1.2 and later: the window that lists and sets its controls
};

class TVmDevice : public virtual ko::TBase {
  public:
    // The identity reply decides whether the boot loader runs and whether the instrument is
    // busy (the tokens "Boot" and "Busy", separated by "-" or a blank).
    TVmDevice(TSerial* port, const std::string& ident);
    ~TVmDevice() override = default;

    // Rereads what the instrument changes by itself while it is connected (the poll thread
    // calls it after every normal answer); its waits end early when stop is signalled. Nothing
    // here.
    virtual void refresh(ko::THandle /*stop*/ = ko::kNoHandle) {}
    virtual bool supports(int /*capability*/) { return false; }
    // Why a download would fail before a byte is exchanged (no instrument, its boot loader, an
    // image format without a record, an empty memory); ok when it may be tried.
    virtual TResult checkDownload() const { return notConnected(); }
    // The instrument's measurement memory as a record of the class its image format asks for,
    // or why there is none. Progress may be reported from the thread that downloads.
    virtual TDownloadResult download(const TProgress& /*progress*/) { return notConnected(); }
    // Writes new firmware into the instrument, or tells why it did not complete.
    virtual TResult programFirmwareFile(const TProgress& /*progress*/,
                                        const std::string& /*path*/) {
        return notConnected();
    }
    virtual TResult programFirmware(const TProgress& /*progress*/, ko::TStream& /*image*/) {
        return notConnected();
    }
    // Erases the measurement memory, or tells why the instrument did not confirm it.
    virtual TResult eraseMemory() { return notConnected(); }
    // Erases the memory after a download of `downloaded` bytes, but only when the instrument,
    // asked again under the same hold of the port, is not measuring and holds just those bytes:
    // otherwise a measurement taken since the download would be erased unread (memoryChanged).
    virtual TResult eraseAfterDownload(int32_t /*downloaded*/) { return notConnected(); }
    // Which on-line window suits this instrument; the GUI creates it.
    virtual TOnlineWindowKind onlineWindowKind() const { return TOnlineWindowKind::none; }
    // Reads the instrument's N-table; the table stays empty unless it came whole.
    virtual TResult readTable() { return notConnected(); }
    virtual int32_t memorySize() const { return 0; }
    virtual int32_t memoryUsed() const { return 0; }

    bool isBoot() const { return boot_; }
    // Set and cleared by the poll thread, read by the UI thread.
    bool isBusy() const { return busy_.load(); }
    void setBusy(bool busy) { busy_.store(busy); }
    TSerial* port() const { return port_; }
    const std::string& ident() const { return ident_; }
    const std::string& version() const { return version_; }
    void setIdent(const std::string& ident) { ident_ = ident; }
    void setVersion(const std::string& version) { version_ = version; }
    const TNTable& nTable() const { return nTable_; }

    // Asks a running download to stop, from any thread: it ends with TFailure::cancelled at
    // its next wait. Stays asked until clearCancel(), which the one who starts an operation
    // calls first.
    void cancel() { cancel_.set(); }
    void clearCancel() { cancel_.reset(); }
    bool cancelRequested() const { return cancel_.isSet(); }

  protected:
    static TDownloadResult notConnected() { return {TResult::failed(TFailure::noInstrument), {}}; }
    // Signalled by cancel(); the download's waits watch it.
    ko::THandle cancelHandle() const { return cancel_.handle(); }

    // Reply waits of this object watch it; it is never signalled, so a wait on it is a pause
    // that ends early when a byte arrives (and serves UI-thread requests on the UI thread).
    ko::THandle waitHandle() const { return wait_.handle(); }

    TNTable nTable_;

  private:
    bool boot_;
    std::atomic<bool> busy_;
    TSerial* port_;
    ko::TEvent wait_;
    ko::TEvent cancel_;
    std::string ident_;
    std::string version_;
};

}  // namespace verdimet
