// On-line control over the port: asks the instrument for its lists of controls and protocols
// and reads them, and sends the commands that set a control, set its clock or start a
// protocol. Every exchange holds the port lock, so the poll thread's requests wait between
// them; every wait for a byte ends after the reply time-out, so an instrument that falls
// silent in the middle of a list leaves the items read so far and a line in the log.
//
//     TSerialStream stream(&port);
//     TOnlineLists lists = stream.readLists();     // "DI", then "GP"
//     stream.send(setControlFrame("SN", 1));       // purged first, nothing read back
#pragma once

#include <vector>

#include "device/online_frames.h"
#include "device/serial.h"
#include "foundation/sync.h"

namespace verdimet {

struct TControlList {
    std::vector<TControlItem> items;
    TListEnd end = TListEnd::complete;
};

struct TProtocolList {
    std::vector<SProtocol> items;
    TListEnd end = TListEnd::complete;
};

struct TOnlineLists {
    TControlList controls;
    TProtocolList protocols;
};

class TSerialStream {
  public:
    // The waits end early when stop is signalled (a window closing, the program ending).
    explicit TSerialStream(TSerial* port, ko::THandle stop = ko::kNoHandle)
        : port_(port), stop_(stop) {}

    // Received bytes waiting; -1 when the port is closed.
    int available();
    void lock();
    void unlock();
    // Writes "DI\n" (or "GP\n") to the log, purges, and sends the request with its zero byte.
    void requestControls();
    void requestProtocols();

    // A request and its list, under the port lock. A list that does not end writes "Error in
    // DI\n" (or "Error in GP\n") and a line saying why to the log.
    TControlList readControls();
    TProtocolList readProtocols();
    // Both lists under one hold of the port lock, as the control window fills itself.
    TOnlineLists readLists();

    // Sends a frame under the port lock, after a purge when purgeFirst; nothing is read back.
    // False, with a line in the log, when the port is closed or took fewer bytes, or stop came
    // before the port lock.
    bool send(const std::string& frame, bool purgeFirst = true);
    // The control window's commands.
    bool setControl(const TControlCode& code, int value);
    bool setClock(const TTimeFields& time);
    bool startProtocol(uint8_t id);
    // The OJIP dialog's command for firmware 1.1: "RP" with the digit of protocol 0, 1 or 2,
    // sent without purging what the instrument has sent.
    bool startOjipProtocol(int index);

  private:
    // Feeds the parser with what the port receives until the list ends, the port stays silent
    // for the reply time-out, or stop is signalled.
    TListEnd receive(TListParser& parser);
    void logEnd(const char* list, TListEnd end, size_t items);

    TSerial* port_;
    ko::THandle stop_;
};

}  // namespace verdimet
