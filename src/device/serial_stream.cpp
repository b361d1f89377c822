/*
 * Carries the on-line list requests and single commands over a TSerial, holding the port lock for
 * each exchange. readControls and readProtocols purge the port and send a request frame. receive
 * then feeds the incoming bytes to a list parser until the list ends, the port stays silent too
 * long, or stop_ is signalled. The result pairs the items parsed so far with a TListEnd that says
 * how the list ended. readLists takes the lock once around both reads, and each read takes it
 * again inside that hold. send writes one frame, reads no reply, and reports whether the port took
 * the whole frame.
 */
#include "device/serial_stream.h"

#include <algorithm>

#include "device/replies.h"
#include "foundation/log.h"

namespace verdimet {

int TSerialStream::available() {
    // -1 marks a missing port. receive also treats a negative inQueue() as the port being gone.
    return port_ ? port_->inQueue() : -1;
}

// Needs a port: port_ is used without a check here and in unlock.
void TSerialStream::lock() {
    port_->lock();
}

void TSerialStream::unlock() {
    port_->unlock();
}

void TSerialStream::requestControls() {
    ko::logMessage("DI\n");
    // Purging first drops any bytes still queued, so the parser sees only the reply to this
    // request.
    port_->purge();
    const std::string frame = controlsRequestFrame();
    port_->write(frame.data(), int(frame.size()));
}

void TSerialStream::requestProtocols() {
    ko::logMessage("GP\n");
    port_->purge();
    const std::string frame = protocolsRequestFrame();
    port_->write(frame.data(), int(frame.size()));
}

TListEnd TSerialStream::receive(TListParser& parser) {
    const TLinkTiming& timing = port_->timing();
    // The silence budget is counted in idle rounds. Each round waits until a byte comes or testMs
    // passes. Example: replyTimeOut() 3 allows 30 rounds.
    const int tests = replyTimeOut() * 10;
    uint8_t buffer[256];
    for (int idle = 0; !parser.finished();) {
        const int waiting = port_->inQueue();
        if (waiting < 0) return TListEnd::noPort;
        if (waiting > 0) {
            // At most 256 bytes are read per round even when more are waiting; the rest is taken
            // on the next round, and any byte read resets idle.
            const int n = port_->read(buffer, std::min<int>(waiting, sizeof buffer));
            if (n > 0) {
                parser.feed(buffer, size_t(n));
                idle = 0;
                continue;
            }
        }
        // Post-increment: with tests 30, the 31st empty round in a row returns, after 30 waits.
        // Silence counts as stopped, not as an error of its own.
        if (idle++ == tests) return TListEnd::stopped;
        ko::logMessage("size %d\n", waiting);
        const ko::WaitResult result = waitForByte(*port_, stop_, timing.testMs);
        if (result == ko::wrStopped) return TListEnd::stopped;
        // A failed wait on a port that is still open counts as stopped; only a closed port becomes
        // noPort.
        if (result == ko::wrFailed) return port_->isOpen() ? TListEnd::stopped : TListEnd::noPort;
    }
    // A parser that finished after overflowing reports tooLong, and the caller still takes its
    // items.
    return parser.overflowed() ? TListEnd::tooLong : TListEnd::complete;
}

void TSerialStream::logEnd(const char* list, TListEnd end, size_t items) {
    // Only a complete list logs its item count; any other end logs two lines, the second with the
    // text from listEndText.
    if (end == TListEnd::complete) {
        ko::logMessage("%s: %zu items\n", list, items);
        return;
    }
    ko::logMessage("Error in %s\n", list);
    ko::logMessage("%s -> %s\n", list, listEndText(end, items).c_str());
}

TControlList TSerialStream::readControls() {
    if (!port_ || !port_->isOpen()) return {{}, TListEnd::noPort};
    TPortLock hold(*port_);
    requestControls();
    TControlListParser parser;
    const TListEnd end = receive(parser);
    if (parser.skippedItems() > 0)
        ko::logMessage("DI: %d items of unknown types skipped\n", parser.skippedItems());
    // Items parsed before a time-out or a stop are kept together with end, so the caller may
    // receive a partial list.
    TControlList list{parser.takeItems(), end};
    logEnd("DI", end, list.items.size());
    return list;
}

TProtocolList TSerialStream::readProtocols() {
    if (!port_ || !port_->isOpen()) return {{}, TListEnd::noPort};
    TPortLock hold(*port_);
    requestProtocols();
    TProtocolListParser parser;
    const TListEnd end = receive(parser);
    TProtocolList list{parser.takeItems(), end};
    logEnd("GP", end, list.items.size());
    return list;
}

TOnlineLists TSerialStream::readLists() {
    TOnlineLists lists;
    if (!port_ || !port_->isOpen()) {
        // Both lists report noPort with no items, and the port is not touched.
        lists.controls.end = lists.protocols.end = TListEnd::noPort;
        return lists;
    }
    // One hold across both requests means no other holder of the port lock gets a turn between DI
    // and GP.
    TPortLock hold(*port_);
    ko::logMessage("UpdateControls....\n");
    lists.controls = readControls();
    lists.protocols = readProtocols();
    ko::logMessage("UpdateControl...Finish\n");
    return lists;
}

bool TSerialStream::send(const std::string& frame, bool purgeFirst) {
    const std::string text = frameText(frame);
    if (!port_) {
        ko::logMessage("%s not sent: the port is not open\n", text.c_str());
        return false;
    }
    // This hold also gives up when stop_ is signalled, so a busy port does not hold up the caller.
    // If the lock was not obtained, nothing is sent.
    TPortLock hold(*port_, stop_);
    if (!hold.held()) {
        ko::logMessage("%s not sent: stopped while the port was in use\n", text.c_str());
        return false;
    }
    // isOpen is checked only once the lock is held.
    if (!port_->isOpen()) {
        ko::logMessage("%s not sent: the port is not open\n", text.c_str());
        return false;
    }
    if (purgeFirst) port_->purge();
    ko::logMessage("%s\n", text.c_str());
    // Success requires write to return the full frame size; a short write counts as failure.
    if (port_->write(frame.data(), int(frame.size())) == int(frame.size())) return true;
    ko::logMessage("%s not sent: the port did not take it\n", text.c_str());
    return false;
}

bool TSerialStream::setControl(const TControlCode& code, int value) {
    return send(setControlFrame(code, value));
}

bool TSerialStream::setClock(const TTimeFields& time) {
    return send(clockFrame(time));
}

bool TSerialStream::startProtocol(uint8_t id) {
    return send(startProtocolFrame(id));
}

bool TSerialStream::startOjipProtocol(int index) {
    // Only indexes 0 to 2 exist: any other index raises instead of returning false.
    if (index < 0 || index > 2)
        ko::raiseError("TSerialStream::startOjipProtocol -> no OJIP protocol %d (0 to 2)", index);
    // The id is the ASCII digit, so index 1 sends '1'. Because purgeFirst is false, bytes the
    // instrument already sent stay in the queue.
    return send(startProtocolFrame(uint8_t('0' + index)), false);
}

}  // namespace verdimet
