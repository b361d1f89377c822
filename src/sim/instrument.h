// The simulated instrument's side of the serial protocol: takes the host's bytes, answers as
// the instrument does. No I/O and no clock of its own, so it can be driven byte by byte.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ntable.h"
#include "data/protocol.h"
#include "sim/image_generator.h"
#include "sim/image_writer.h"

namespace verdimet::sim {

// Faults to inject, as given with --fault.
struct TFaults {
    int badChecksumEvery = 0;  // every Nth memory block has a wrong check sum
    int stallBlock = 0;        // the Nth memory block stops half-way
    int shortBlock = 0;        // the Nth memory block lacks its last data byte
    int writeErrorPage = 0;    // the Nth firmware page is answered "EW"
    int mutePage = 0;          // from the Nth firmware page on, pages are not answered
    int tableTexts = 0;        // the N-table reply stops after its Nth text
    int controlItems = 0;      // the list of controls stops after its Nth item
    int protocolEntries = 0;   // the list of protocols stops after its Nth entry
    bool silent = false;       // nothing is ever answered

    // Adds one "KIND:N" or "silent"; false when the text names no fault.
    bool add(const std::string& text);
};

struct TInstrumentConfig {
    std::string ident = "Verdimet-10452";
    std::string version = "1.4.1.4";
    bool bootLoader = false;
    bool busy = false;   // reports busy whatever it does
    int memorySize = 0;  // 0: 512 KiB, or more when the image is larger
    TBytes memory;       // the measurement memory in use
    std::vector<TProtocol> protocols;
    TFaults faults;
    std::string firmwareOut;  // where programmed pages are written ("" keeps them in memory)
    // Told every command taken from the line: "MR0:256", "OK", "page 3" for a page packet,
    // "RP\x01" (bytes that are not printable as \xNN).
    std::function<void(const std::string& command)> onCommand;
    uint64_t seed = 1;  // for the measurements of protocols started on line
};

class TInstrument {
  public:
    enum class Restart { none, bootLoader, normal };

    explicit TInstrument(TInstrumentConfig config);
    ~TInstrument();

    // Bytes from the host at the time (milliseconds on any steady clock); what the
    // instrument sends back is appended to reply.
    void receive(const uint8_t* bytes, size_t count, int64_t nowMs, TBytes& reply);
    // Lets the time pass: a protocol started on line finishes and stores its measurement.
    void tick(int64_t nowMs);
    // When tick next has something to do, or -1.
    int64_t nextEventMs() const { return busyUntilMs_; }
    // Measures `count` more times, as a user in the field would between two downloads: protocol
    // runs stamped by the instrument's clock, appended while the memory has room. Returns the
    // memory in use.
    size_t grow(int count);
    // A restart asked for by "RB" or "RN" (cleared by the call). The line goes down and comes
    // back; the instrument forgets any half-received command.
    Restart takeRestart();

    bool inBootLoader() const { return bootLoader_; }
    bool busy() const { return config_.busy || busyUntilMs_ >= 0; }
    const TBytes& memory() const { return config_.memory; }
    int memorySize() const;
    int acknowledgedBlocks() const { return acknowledged_; }
    const TBytes& firmware() const { return firmware_; }
    const TNTable& nTable() const { return nTable_; }
    // Seconds the instrument's clock is ahead of the computer's.
    int64_t clockOffset() const { return clockOffset_; }

  private:
    struct TControl;

    bool handleCommand(int64_t nowMs, TBytes& reply);
    void identify(TBytes& reply) const;
    void readMemory(const std::string& range, TBytes& reply);
    void sendNTable(TBytes& reply) const;
    void sendControls(TBytes& reply) const;
    void sendProtocols(TBytes& reply) const;
    void setControl(const std::string& payload);
    void setClock(const std::string& digits);
    void startProtocol(const std::string& payload, int64_t nowMs);
    void writePage(TBytes& reply);
    TPackedTime clockStamp(int64_t seconds) const;
    // Appends a run of the protocol, when the memory has room for it.
    void store(const TProtocol& protocol, TPackedTime stamp);
    void finishProgramming(TBytes& reply);
    void record(const std::string& command) const;

    TInstrumentConfig config_;
    TBytes input_;
    bool bootLoader_;
    bool awaitingPage_ = false;
    Restart restart_ = Restart::none;
    int blocksSent_ = 0;
    int acknowledged_ = 0;
    int pagesReceived_ = 0;  // pages the boot loader was sent, for the fault count
    TBytes firmware_;
    int pagesWritten_ = 0;
    int64_t busyUntilMs_ = -1;
    const TProtocol* running_ = nullptr;
    int64_t clockOffset_ = 0;
    TNTable nTable_;
    std::vector<TControl> controls_;
    TImageGenerator generator_;
};

}  // namespace verdimet::sim
