/*
 * Finds the instrument on a search thread by trying each candidate port with both line modes, then
 * polls it with the identity command on a poll thread. Both threads share one stop event: it is
 * set before a thread is dropped, so its waits end, and reset before the next thread starts. Each
 * state change goes through handOver, which runs handleState on the UI thread and waits for it.
 * connection_, foundDevice_ and the search's lists are kept under mutex_ for readers on any
 * thread, while pauses and pollWanted_ live on the UI thread and decide when the poll runs.
 */
#include "device/serial_device.h"

#include <algorithm>
#include <cstdlib>

#include "device/port_list.h"
#include "device/replies.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "foundation/synchronize.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

const char* const kSection = "Config";
// A port counts as found only when the first '-' separated token of its identity reply is one of
// these; each maps to a factory in deviceKinds_.
const char* const kKinds[] = {"Verdimet", "Brewlux", "Stemlux", "Cultiva", "Doslo",
                              "Kelto",    "Rivano",  "Azotic",  "Glimmer", "ZR512"};

// Polls a newly connected instrument may miss before it counts as gone, and after it has
// answered normally once.
constexpr int kFirstMisses = 10;
// misses counts identity replies that did not match since the last normal answer: a new instrument
// is dropped on the tenth, one that has answered before on the fifth.
constexpr int kLaterMisses = 5;

}  // namespace

// TimeOut is normalised and written back before it becomes the process-wide reply wait, so a
// stored 0 becomes 1 in both places.
TSerialDevice::TSerialDevice() : portLister_([] { return enumeratePorts(); }) {
    setDeviceFactory(nullptr);
    ko::TSettingsStore& settings = ko::settingsStore();
    int timeOut = settings.readInteger(ko::kSettingsKey, kSection, "TimeOut", 1);
    if (timeOut < 1) timeOut = 1;
    settings.writeInteger(ko::kSettingsKey, kSection, "TimeOut", timeOut);
    setReplyTimeOut(timeOut);
    connection_.device = ko::TRef<TVmDevice>::adopt(new TVmDevice(nullptr, ""));
}

// The stop event is set before the threads are dropped, so their waits for the port lock and for
// replies end instead of holding up the reset.
TSerialDevice::~TSerialDevice() {
    stop_.set();
    searchThread_.reset();
    pollThread_.reset();
}

void TSerialDevice::setDeviceFactory(TFactory factory) {
    if (!factory)
        factory = [](TSerial* port, const std::string& ident, const std::string&) {
            return new TVmDevice(port, ident);
        };
    for (const char* kind : kKinds)
        deviceKinds_[kind] = factory;
}

TConnection TSerialDevice::snapshot() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return connection_;
}

// Order matters: the poll ends, the stop event ends the old search's waits, the old thread is
// waited for, and only then is the event reset; a new search started with it still set would see
// its waits end at once.
void TSerialDevice::startSearch() {
    disconnect();
    stop_.set();
    auto old = std::move(searchThread_);
    old.reset();  // waits for it, serving its hand-overs meanwhile
    stop_.reset();
    identifyCommand_ = "WH";  // now that no poll or search reads it
    {
        std::lock_guard<std::mutex> guard(mutex_);
        foundDevice_.reset();  // found by a search that was cut short
    }
    searchThread_ = std::make_unique<ko::TThread>();
    searchThread_->body = [this](ko::TThread& thread) { searchBody(thread); };
    searchThread_->resume();
}

TSerialDevice::TPollPause::TPollPause(TSerialDevice* channel) : channel_(channel) {
    if (channel_->pauses_++ == 0) channel_->endPoll();
}

TSerialDevice::TPollPause& TSerialDevice::TPollPause::operator=(TPollPause&& other) noexcept {
    if (this != &other) {
        release();
        channel_ = std::exchange(other.channel_, nullptr);
    }
    return *this;
}

// exchange makes a second release do nothing; the poll restarts only when the last pause goes and
// an instrument is still wanted.
void TSerialDevice::TPollPause::release() {
    TSerialDevice* channel = std::exchange(channel_, nullptr);
    if (channel && --channel->pauses_ == 0 && channel->pollWanted_) channel->runPoll();
}

void TSerialDevice::stopPolling() {
    pollWanted_ = false;
    endPoll();
}

void TSerialDevice::startPolling() {
    pollWanted_ = true;
    if (pauses_ == 0) runPoll();
}

// polling_ is set before the thread starts and cleared by the body when its loop ends, or here
// when resume fails, so a call while the loop runs does nothing.
void TSerialDevice::runPoll() {
    if (polling_) return;
    pollThread_.reset();  // one whose loop has ended by itself
    polling_ = true;
    pollThread_ = std::make_unique<ko::TThread>();
    pollThread_->body = [this](ko::TThread& thread) {
        pollBody(thread);
        polling_ = false;
    };
    if (pollThread_->resume() < 0) polling_ = false;
}

void TSerialDevice::endPoll() {
    if (!pollThread_) return;  // a running search is left alone
    // The poll's waits, for the port lock and for replies, all end at the stop event.
    stop_.set();
    auto old = std::move(pollThread_);
    old.reset();
    stop_.reset();
    polling_ = false;
}

void TSerialDevice::disconnect() {
    stopPolling();
    found_ = false;
    setDevice(dsDisconnected, new TVmDevice(port_, ""));
}

void TSerialDevice::setDevice(int32_t state, TVmDevice* device) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        connection_.device = ko::TRef<TVmDevice>::adopt(device);
    }
    state_ = state;
    if (onState) onState(state);
    if (state == dsConnected) startPolling();
}

std::string TSerialDevice::ask(const char* command, const char* before, const char* after) {
    if (!port_) return std::string();
    // With the stop handle, a stop set while another thread holds the port abandons the exchange
    // and gives an empty reply.
    TPortLock lock(*port_, stop_.handle());
    if (!lock.held()) return std::string();
    ko::logMessage("%s", before);
    // Bytes left from an earlier exchange are dropped so they are not read as this reply; only the
    // two command letters are written.
    port_->purge();
    port_->write(command, 2);
    const std::string reply = readText(*port_, stop_.handle());
    ko::logMessage(after, reply.c_str());
    return reply;
}

std::string TSerialDevice::identify() {
    return ask(identifyCommand_.c_str(), "WH\n", "WH: %s\n");
}

std::string TSerialDevice::getVersion() {
    return ask("VE", "VER\n", "VE: %s\n");
}

// The kind is the text before the first '-', so an identity "A-B" looks up "A"; an unknown kind
// still gets a generic object, and either object is given the ident and version.
TVmDevice* TSerialDevice::makeDevice(const std::string& ident, const std::string& version) const {
    auto kind = deviceKinds_.find(ko::getToken(ident, 1, "-"));
    TVmDevice* device = kind != deviceKinds_.end() ? kind->second(port_, ident, version)
                                                   : new TVmDevice(port_, ident);
    device->setIdent(ident);
    device->setVersion(version);
    return device;
}

// state_ is stored on the calling thread before handleState runs, so state() already shows it
// while the call waits for the UI thread.
void TSerialDevice::handOver(int32_t state) {
    state_ = state;
    ko::synchronize(
        this, [this, state](ko::TBase*) { handleState(state); }, true);
}

// The object, with any exchanges its factory makes, is built before mutex_ is taken, and the lock
// is held only for the store.
void TSerialDevice::connectFound(const std::string& ident, const std::string& version) {
    ko::logMessage("id:%s\n", ko::getToken(ident, 1, "-").c_str());
    auto device = ko::TRef<TVmDevice>::adopt(makeDevice(ident, version));
    std::lock_guard<std::mutex> guard(mutex_);
    foundDevice_ = std::move(device);
}

void TSerialDevice::handleState(int32_t state) {
    if (state == dsConnected) {
        found_ = true;
        ko::TRef<TVmDevice> device;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Moved out, so a later dsConnected without a new find falls back to a generic object.
            device = std::move(foundDevice_);
        }
        // Made by the search; a generic object should the search have been cut short.
        setDevice(dsConnected, device ? device.detach() : new TVmDevice(port_, snapshot().ident));
    } else if (state == dsDisconnected) {
        found_ = false;
        pollWanted_ = false;  // the poll that reported it ends by itself
        setDevice(dsDisconnected, new TVmDevice(port_, ""));
    } else if (onState) {
        onState(state);
    }
}

bool TSerialDevice::tryPort(const std::string& path, const std::string& mode) {
    if (!port_) return false;
    if (!port_->open(path, mode)) {
        std::lock_guard<std::mutex> guard(mutex_);
        // One entry per path: the same port failing again in the second mode or as a repeated
        // candidate adds nothing.
        auto seen = std::find_if(openFailures_.begin(), openFailures_.end(),
                                 [&](const TPortError& e) { return e.path == path; });
        if (seen == openFailures_.end()) openFailures_.push_back(port_->openError());
        return false;
    }
    ko::logMessage("port: %s\n", path.c_str());
    const std::string reply = identify();
    const std::string kind = ko::getToken(reply, 1, "-");
    ko::logMessage("id:%s\n", kind.c_str());
    if (!deviceKinds_.count(kind)) return false;  // the port stays open until the next try
    const std::string version = getVersion();
    std::lock_guard<std::mutex> guard(mutex_);
    // A trial port is never stored as Port or Mode, so the next start does not look for it first.
    if (path != trialPort_) {
        ko::TSettingsStore& settings = ko::settingsStore();
        settings.writeString(ko::kSettingsKey, kSection, "Port", path);
        settings.writeString(ko::kSettingsKey, kSection, "Mode", mode);
    }
    connection_.ident = reply;
    connection_.version = version;
    return true;
}

std::vector<TPortError> TSerialDevice::openFailures() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return openFailures_;
}

// With /dev/ttyS0 and /dev/ttyUSB0 tried, the first line is "No instrument answered on /dev/ttyS0,
// /dev/ttyUSB0."; failures with error 0 add no line.
std::string searchFailureText(const std::vector<std::string>& tried,
                              const std::vector<TPortError>& failures) {
    std::string text = "No instrument answered";
    for (size_t i = 0; i < tried.size(); ++i)
        text += (i == 0 ? " on " : ", ") + tried[i];
    text += tried.empty() ? ": there is no serial port to try." : ".";
    for (const TPortError& failure : failures)
        if (failure.error != 0) text += "\n" + failure.text();
    return text;
}

std::vector<std::string> TSerialDevice::triedPorts() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return triedPorts_;
}

void TSerialDevice::setTrialPort(std::string path) {
    std::lock_guard<std::mutex> guard(mutex_);
    trialPort_ = std::move(path);
}

std::vector<std::string> TSerialDevice::candidatePorts() const {
    const std::string first =
        ko::settingsStore().readString(ko::kSettingsKey, kSection, "Port", kDefaultPort);
    std::vector<std::string> candidates;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!trialPort_.empty()) candidates.push_back(trialPort_);
    }
    // With no trial port, a Port setting of /dev/ttyUSB0 and a listed /dev/ttyS0, the list is
    // ttyUSB0, ttyUSB0, ttyS0, so up to six tries across both modes.
    candidates.insert(candidates.end(), {first, first});
    for (auto& path : portLister_())
        candidates.push_back(std::move(path));
    return candidates;
}

void TSerialDevice::searchBody(ko::TThread& thread) {
    const std::vector<std::string> candidates = candidatePorts();
    found_ = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        openFailures_.clear();
        triedPorts_.clear();
    }
    for (const auto& path : candidates) {
        for (const char* mode : {kMode9600, kMode19200}) {
            if (thread.terminated()) return;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                if (std::find(triedPorts_.begin(), triedPorts_.end(), path) == triedPorts_.end())
                    triedPorts_.push_back(path);
                connection_.port = path;
                connection_.mode = mode;
                // getToken splits on space and '=', so token 2 of "baud=9600 parity=N data=8
                // stop=1" is "9600".
                connection_.baud = std::atoi(ko::getToken(mode, 2, " =").c_str());
            }
            handOver(dsSearching);
            if (tryPort(path, mode) && !thread.terminated()) {
                found_ = true;
                // The object is built before the hand-over; a search terminated in between leaves
                // it in foundDevice_, which the next startSearch clears.
                const TConnection found = snapshot();
                connectFound(found.ident, found.version);
                if (!thread.terminated()) handOver(dsConnected);
                return;
            }
        }
    }
    // A terminated search reports nothing; only one that went through every candidate reports
    // dsIdle.
    if (!thread.terminated()) handOver(dsIdle);
}

void TSerialDevice::pollBody(ko::TThread& thread) {
    int misses = kFirstMisses;
    const int pause = port_ ? port_->timing().pollPauseMs : 1000;
    for (;;) {
        // The stop event, a failed wait or termination ends the loop; only a time-out leads on to
        // the next poll.
        if (ko::waitForAny({stop_.handle()}, uint32_t(pause)) != ko::kWaitTimeout ||
            thread.terminated())
            return;
        const std::string reply = identify();
        // Busy is checked before found_ and the ident; dsBusy is handed over only on the change
        // from not busy, and misses stay as they are.
        const bool busy = ko::hasToken(reply, "Busy", "- ");
        const TConnection connection = snapshot();
        TVmDevice* device = connection.device.get();  // held by the snapshot
        if (busy) {
            if (!device->isBusy()) {
                device->setBusy(true);
                handOver(dsBusy);
            }
        } else if (!found_) {
            handOver(dsDisconnected);
            return;
        } else if (reply == connection.ident) {
            device->setBusy(false);
            device->refresh(stop_.handle());
            misses = kLaterMisses;
            handOver(dsIdle);
        } else if (--misses == 0) {
            handOver(dsDisconnected);
            return;
        }
    }
}

}  // namespace verdimet
