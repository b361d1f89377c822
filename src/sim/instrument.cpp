/*
 * Simulates the instrument's serial side. receive() buffers incoming bytes, stores any protocol
 * run whose busy time has passed, and answers each complete two-letter command in turn until the
 * input runs out or a restart is requested. Commands run in two modes: the normal firmware serves
 * memory, controls, protocols, the N-table and the clock, and the boot loader takes firmware pages
 * into a buffer that PC writes out. Faults configured in TFaults cut replies short, spoil
 * checksums or refuse pages. Memory starts as the configured image and grows by runs that the
 * generator appends.
 */
#include "sim/instrument.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>

#include "device/online_frames.h"
#include "foundation/text.h"
#include "sim/protocol_run.h"

namespace verdimet::sim {

namespace {

constexpr int kDefaultMemorySize = 512 * 1024;
// A page packet is a page-number byte, 256 data bytes and one byte that brings the sum of all 258
// to zero.
constexpr int kPagePacket = 258;
constexpr int kPageSize = 256;
// A command with a text payload longer than this is line noise.
constexpr size_t kMaxCommandText = 64;
// The largest memory block the instrument sends at once.
constexpr int kMaxBlock = 4096;
// A protocol started on line keeps the instrument busy for its run, but at most this long.
constexpr int64_t kMaxBusyMs = 3000;

// Texts go out zero-terminated; putStatus below writes its two characters with no terminator.
void putText(TBytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void putStatus(TBytes& out, const char* status) {
    out.push_back(uint8_t(status[0]));
    out.push_back(uint8_t(status[1]));
}

// A decimal number made of digits only, or -1.
long long parseDecimal(const std::string& text) {
    if (text.empty() || text.size() > 9) return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// These commands carry a payload that runs up to a zero byte. The other known commands are two
// letters alone.
bool isTerminated(const std::string& mnemonic) {
    return mnemonic == "MR" || mnemonic == "DI" || mnemonic == "GP" || mnemonic == "DS" ||
           mnemonic == "RP";
}

bool isPlain(const std::string& mnemonic) {
    static const char* const kPlain[] = {"WH", "VE", "MS", "ML", "OK", "ME",
                                         "CT", "RB", "PE", "PW", "PC", "RN"};
    for (const char* m : kPlain)
        if (mnemonic == m) return true;
    return false;
}

}  // namespace

// One adjustable control of the instrument ("DI" lists them, "DS" sets them).
struct TInstrument::TControl {
    int type;  // 1 switch, 2 value, 4 choice
    std::string code;
    std::string caption;
    std::vector<std::string> labels;  // switch: alternative 1, alternative 0; choice: items
    std::string unit;
    int value;
    // Only type 2 uses this range. Switches allow 0 and 1, and choices allow indexes below their
    // label count.
    int minimum = 0, maximum = 1;
};

// Takes "silent" or "kind:n" with n of at least 1. For example, "stall:3" sets stallBlock to 3. An
// unknown kind, a missing colon, or n that is 0 or not digits gives false.
bool TFaults::add(const std::string& text) {
    // The assignment yields true, so this both sets the flag and reports success.
    if (text == "silent") return silent = true;
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = text.substr(0, colon);
    const long long n = parseDecimal(text.substr(colon + 1));
    if (n < 1) return false;
    if (kind == "checksum")
        badChecksumEvery = int(n);
    else if (kind == "stall")
        stallBlock = int(n);
    else if (kind == "short")
        shortBlock = int(n);
    else if (kind == "ew")
        writeErrorPage = int(n);
    else if (kind == "mute")
        mutePage = int(n);
    else if (kind == "table")
        tableTexts = int(n);
    else if (kind == "di")
        controlItems = int(n);
    else if (kind == "gp")
        protocolEntries = int(n);
    else
        return false;
    return true;
}

TInstrument::TInstrument(TInstrumentConfig config)
    : config_(std::move(config)),
      bootLoader_(config_.bootLoader),
      generator_(config_.protocols, config_.seed) {
    // The N-table the instrument's nitrogen readings (kinds 1 to 3) refer to.
    const char* const plants[] = {"Wheat", "Maize", "Rape"};
    for (int id = 1; id <= 3; ++id) {
        TNTable::DATA entry;
        entry.ID = uint8_t(id);
        entry.PlantName = plants[id - 1];
        entry.PartName = "Leaf";
        entry.ResultName = "N [%]";
        entry.SourceName = "NDVI";
        entry.Version = "1.2";
        entry.DataType = 1;
        // The first two coefficients depend on the id: for id 2 they are 1.2 and 5.1, followed by
        // 1.2 and 3.0.
        const float koef[4] = {0.8f + 0.2f * id, 4.5f + 0.3f * id, 1.2f, 3.0f};
        std::memcpy(entry.Koef, koef, sizeof koef);
        nTable_.set(entry);
    }
    // Fields in order: type, code, caption, labels, unit, value, then the minimum and maximum for
    // value controls.
    controls_ = {
        {1, "SN", "Sound", {"On", "Off"}, "", 1},
        {1, "BL", "Backlight", {"On", "Off"}, "", 0},
        {2, "AL", "Actinic light", {}, "%", 40, 0, 100},
        {2, "GN", "Detector gain", {}, "", 3, 1, 8},
        {2, "PL", "Pulse length", {}, "ms", 800, 200, 2000},
        {4, "MM", "Memory full", {"Stop", "Overwrite", "Ask"}, "", 0, 0, 2},
        {4,
         "LS",
         "Leaf species",
         {"Wheat", "Barley", "Maize", "Rape", "Sugar beet", "Potato", "Soybean", "Sunflower",
          "Rice", "Grapevine", "Apple", "Other"},
         "",
         0},
    };
}

TInstrument::~TInstrument() = default;

int TInstrument::memorySize() const {
    const int used = int(config_.memory.size());
    // Doubles the configured size, or the default, until the image fits. With the default 524288
    // and 600000 bytes used, it reports 1048576.
    int size = config_.memorySize > 0 ? config_.memorySize : kDefaultMemorySize;
    while (size < used)
        size *= 2;
    return size;
}

TInstrument::Restart TInstrument::takeRestart() {
    // Hands the pending restart over once and resets it, so each restart is seen a single time.
    return std::exchange(restart_, Restart::none);
}

void TInstrument::receive(const uint8_t* bytes, size_t count, int64_t nowMs, TBytes& reply) {
    // A silent instrument neither buffers nor answers anything.
    if (config_.faults.silent) return;
    // Runs first, so a protocol whose time has passed is already in memory when this batch's ML or
    // MR is answered.
    tick(nowMs);
    input_.insert(input_.end(), bytes, bytes + count);
    while (restart_ == Restart::none && handleCommand(nowMs, reply)) {
    }
    // Bytes that arrived after a restart command are dropped along with it.
    if (restart_ != Restart::none) input_.clear();
}

// Takes one complete command off the input and answers it; false when the input holds no
// complete command yet.
bool TInstrument::handleCommand(int64_t nowMs, TBytes& reply) {
    if (awaitingPage_) {
        // After PW, the next 258 bytes are a page whatever they contain, and nothing else is
        // parsed until they are all in.
        if (input_.size() < size_t(kPagePacket)) return false;
        record("page " + std::to_string(input_[0]));
        writePage(reply);
        input_.erase(input_.begin(), input_.begin() + kPagePacket);
        awaitingPage_ = false;
        return true;
    }
    if (input_.size() < 2) return false;
    const std::string mnemonic(input_.begin(), input_.begin() + 2);
    if (isTerminated(mnemonic)) {
        auto zero = std::find(input_.begin() + 2, input_.end(), uint8_t(0));
        if (zero == input_.end()) {
            // Still coming, unless it is far too long to be a command: then skip a byte.
            if (input_.size() <= kMaxCommandText) return false;
            input_.erase(input_.begin());
            return true;
        }
        const std::string payload(input_.begin() + 2, zero);
        // The terminator is removed with the command, so the next parse starts on the following
        // byte.
        input_.erase(input_.begin(), zero + 1);
        record(frameText(mnemonic + payload));
        if (bootLoader_) return true;  // the boot loader knows none of these
        if (mnemonic == "MR")
            readMemory(payload, reply);
        else if (mnemonic == "DI")
            sendControls(reply);
        else if (mnemonic == "GP")
            sendProtocols(reply);
        else if (mnemonic == "DS")
            payload.rfind("TM", 0) == 0 ? setClock(payload.substr(2)) : setControl(payload);
        else
            startProtocol(payload, nowMs);
        return true;
    }
    if (!isPlain(mnemonic)) {  // line noise or a command cut short: find the next one
        // Dropping a single byte lets a command that starts one byte later still be found.
        input_.erase(input_.begin());
        return true;
    }
    input_.erase(input_.begin(), input_.begin() + 2);
    record(mnemonic);

    // WH, VE and RB are answered in both modes.
    if (mnemonic == "WH") return identify(reply), true;
    if (mnemonic == "VE") return putText(reply, config_.version), true;
    if (mnemonic == "RB") {
        // The restart ends receive()'s loop, and the caller collects it through takeRestart().
        restart_ = Restart::bootLoader;
        bootLoader_ = true;
        return true;
    }
    // In the boot loader, PE clears the page buffer, PW awaits a packet, PC saves the buffer and
    // RN returns to normal. Other plain commands get no reply.
    if (bootLoader_) {
        if (mnemonic == "PE") {
            firmware_.clear();
            pagesWritten_ = 0;
            putStatus(reply, "OK");
        } else if (mnemonic == "PW") {
            awaitingPage_ = true;
        } else if (mnemonic == "PC") {
            finishProgramming(reply);
        } else if (mnemonic == "RN") {
            restart_ = Restart::normal;
            bootLoader_ = false;
        }
        return true;
    }
    if (mnemonic == "MS") {
        putText(reply, std::to_string(memorySize()));
    } else if (mnemonic == "ML") {
        putText(reply, std::to_string(config_.memory.size()));
    } else if (mnemonic == "OK") {
        // Counted only. Nothing is sent back.
        ++acknowledged_;
    } else if (mnemonic == "ME") {
        config_.memory.clear();
        putStatus(reply, "OK");
    } else if (mnemonic == "CT") {
        sendNTable(reply);
    } else if (mnemonic == "PW") {
        // writePage answers ER outside the boot loader, so the packet is read in full and then
        // rejected.
        awaitingPage_ = true;  // its packet is swallowed and refused
    } else if (mnemonic == "PE" || mnemonic == "PC") {
        putStatus(reply, "ER");
    }
    return true;
}

void TInstrument::identify(TBytes& reply) const {
    // The boot loader reports the first dash-separated token of the ident with "-Boot" appended.
    // While a protocol runs, "-Busy" is added.
    if (bootLoader_)
        putText(reply, ko::getToken(config_.ident, 0, "-") + "-Boot");
    else if (busy())
        putText(reply, config_.ident + "-Busy");
    else
        putText(reply, config_.ident);
}

void TInstrument::readMemory(const std::string& range, TBytes& reply) {
    const auto colon = range.find(':');
    if (colon == std::string::npos) return;
    const long long start = parseDecimal(range.substr(0, colon));
    const long long end = parseDecimal(range.substr(colon + 1));
    // Wants "start:end" in decimal. A malformed range, end not above start, end past the memory
    // size, or more than 4096 bytes gets no reply at all.
    if (start < 0 || end <= start || end > memorySize() || end - start > kMaxBlock) return;

    const TFaults& faults = config_.faults;
    // Counts only requests that pass the checks above, and the fault block numbers refer to this
    // count.
    const int block = ++blocksSent_;
    int count = int(end - start);
    if (block == faults.shortBlock) count -= 1;
    uint8_t sum = 0;
    for (long long i = start; i < start + count; ++i) {
        // Memory past the last measurement is erased flash.
        const uint8_t byte =
            i < (long long)config_.memory.size() ? config_.memory[size_t(i)] : 0xFF;
        reply.push_back(byte);
        sum = uint8_t(sum + byte);
        // At the stall block the reply stops after half its bytes, with no checksum. For 100 bytes
        // it stops after 50.
        if (block == faults.stallBlock && i - start + 1 == count / 2) return;
    }
    // Negating the sum makes all bytes plus the check add to zero mod 256: bytes 0x10 and 0x20 sum
    // to 0x30, and the check is 0xD0.
    uint8_t check = uint8_t(-sum);
    // On every n-th block the check is altered, so the reader sees a checksum mismatch.
    if (faults.badChecksumEvery > 0 && block % faults.badChecksumEvery == 0) check ^= 0x5A;
    reply.push_back(check);
}

void TInstrument::record(const std::string& command) const {
    if (config_.onCommand) config_.onCommand(command);
}

void TInstrument::sendNTable(TBytes& reply) const {
    int texts = 0;
    // Each entry: the id byte, five zero-terminated texts, the data-type byte and four
    // little-endian floats. A zero byte ends the list.
    for (const auto& [id, entry] : nTable_.entries()) {
        reply.push_back(uint8_t(id));
        for (const std::string* text : {&entry.PlantName, &entry.PartName, &entry.ResultName,
                                        &entry.SourceName, &entry.Version}) {
            putText(reply, *text);
            // The text count runs across entries, so "table:7" stops after the second text of the
            // second entry.
            if (++texts == config_.faults.tableTexts) return;  // the reply breaks off
        }
        reply.push_back(entry.DataType);
        for (float k : entry.Koef)
            putFloatLE(reply, k);
    }
    reply.push_back(0);
}

void TInstrument::sendControls(TBytes& reply) const {
    auto putCode = [&](const std::string& code) {
        reply.insert(reply.end(), code.begin(), code.end());
    };
    auto putItem = [&](const TControl& c) {
        // Every item starts with its type byte and a zero byte. Then a switch sends its value byte
        // and a value control a 16-bit value. A choice sends its index byte.
        reply.push_back(uint8_t(c.type));
        reply.push_back(0);
        if (c.type == 1) {
            reply.push_back(uint8_t(c.value));
            putCode(c.code);
            putText(reply, c.caption);
            putText(reply, c.labels[0]);
            putText(reply, c.labels[1]);
        } else if (c.type == 2) {
            putBE16(reply, c.value);
            putCode(c.code);
            putText(reply, c.caption);
            putText(reply, c.unit);
            putBE16(reply, c.minimum);
            putBE16(reply, c.maximum);
        } else {
            reply.push_back(uint8_t(c.value));
            putCode(c.code);
            putText(reply, c.caption);
            reply.push_back(uint8_t(c.labels.size()));
            for (const auto& label : c.labels)
                putText(reply, label);
        }
    };
    auto putClock = [&] {
        const std::time_t now = std::time(nullptr) + clockOffset_;
        std::tm local{};
        localtime_r(&now, &local);
        // The clock item has type 3, three zero bytes, then two-digit year, month, day, hour,
        // minute and second, each as one byte.
        for (int v : {3, 0, 0, 0, local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec})
            reply.push_back(uint8_t(v));
    };
    // Switches and values, the clock, then the choices.
    int items = 0;
    const int cutAfter = config_.faults.controlItems;
    for (const auto& c : controls_) {
        if (c.type == 4) continue;
        putItem(c);
        // The clock counts as an item too, so "di:5" sends the four switches and values plus the
        // clock.
        if (++items == cutAfter) return;  // the list breaks off
    }
    putClock();
    if (++items == cutAfter) return;
    for (const auto& c : controls_) {
        if (c.type != 4) continue;
        putItem(c);
        if (++items == cutAfter) return;
    }
    reply.push_back(0);
}

void TInstrument::sendProtocols(TBytes& reply) const {
    // Ids run from 1 and stop at 254, so each fits one byte and none is zero, the byte that ends
    // the list.
    for (size_t i = 0; i < config_.protocols.size() && i < 254; ++i) {
        reply.push_back(uint8_t(i + 1));
        putText(reply, config_.protocols[i].displayName());
        if (int(i) + 1 == config_.faults.protocolEntries) return;  // the list breaks off
    }
    reply.push_back(0);
}

void TInstrument::setControl(const std::string& payload) {
    if (payload.size() < 3) return;
    const std::string code = payload.substr(0, 2);
    // Not digits gives -1, and the loop then changes no control.
    const long long value = parseDecimal(payload.substr(2));
    for (auto& c : controls_) {
        if (c.code != code || value < 0) continue;
        if (c.type == 2)
            c.value = int(std::clamp<long long>(value, c.minimum, c.maximum));
        else if (value < (long long)(c.type == 1 ? 2 : c.labels.size()))
            c.value = int(value);
    }
}

void TInstrument::setClock(const std::string& digits) {
    // The digits are checked in halves because parseDecimal accepts at most nine. The twelve
    // digits read as YYMMDDhhmmss, with the years counted from 2000.
    if (digits.size() != 12 || parseDecimal(digits.substr(0, 6)) < 0 ||
        parseDecimal(digits.substr(6)) < 0)
        return;
    auto field = [&](int i) { return int(parseDecimal(digits.substr(size_t(i) * 2, 2))); };
    std::tm set{};
    set.tm_year = 100 + field(0);
    set.tm_mon = field(1) - 1;
    set.tm_mday = field(2);
    set.tm_hour = field(3);
    set.tm_min = field(4);
    set.tm_sec = field(5);
    // A value of -1 lets mktime decide daylight saving for the local date.
    set.tm_isdst = -1;
    const std::time_t when = std::mktime(&set);
    // Keeps only the difference from the host clock, so the instrument's clock keeps running with
    // real time afterwards.
    if (when != std::time_t(-1)) clockOffset_ = int64_t(when) - int64_t(std::time(nullptr));
}

void TInstrument::startProtocol(const std::string& payload, int64_t nowMs) {
    if (payload.empty() || busy()) return;
    const uint8_t id = uint8_t(payload[0]);
    // The list's ids count from 1; the older OJIP dialog sends the digits "0", "1", "2".
    const size_t index = id >= '0' && id <= '9' ? size_t(id - '0') : size_t(id) - 1;
    if (index >= config_.protocols.size()) return;
    running_ = &config_.protocols[index];
    const int64_t runMs = protocolDuration(*running_) / 1000;
    // The run time is divided by 1000 to get milliseconds and held between 1 ms and 3 s, so a
    // 12-second protocol keeps the instrument busy for 3000 ms.
    busyUntilMs_ = nowMs + std::clamp<int64_t>(runMs, 1, kMaxBusyMs);
}

// The instrument's clock at now + seconds, as its time stamps carry it.
TPackedTime TInstrument::clockStamp(int64_t seconds) const {
    const std::time_t now = std::time(nullptr) + clockOffset_ + seconds;
    std::tm local{};
    localtime_r(&now, &local);
    return packTime(TTimeFields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec});
}

void TInstrument::store(const TProtocol& protocol, TPackedTime stamp) {
    TBytes run;
    generator_.appendProtocolRun(run, protocol, stamp);
    // A run that would overflow the reported memory size is dropped whole.
    if (config_.memory.size() + run.size() <= size_t(memorySize()))
        config_.memory.insert(config_.memory.end(), run.begin(), run.end());
}

void TInstrument::tick(int64_t nowMs) {
    // A negative busyUntilMs_ means no protocol is running.
    if (busyUntilMs_ < 0 || nowMs < busyUntilMs_) return;
    busyUntilMs_ = -1;
    // The run is stored under the instrument's clock at the moment it finishes, not when it
    // started.
    store(*running_, clockStamp(0));
    running_ = nullptr;
}

size_t TInstrument::grow(int count) {
    // Without protocols nothing is added, and the current size is returned.
    if (config_.protocols.empty()) return config_.memory.size();
    for (int i = 0; i < count; ++i)
        store(config_.protocols[size_t(i) % config_.protocols.size()], clockStamp(i * 60));
    return config_.memory.size();
}

void TInstrument::writePage(TBytes& reply) {
    if (!bootLoader_) return putStatus(reply, "ER");
    // Counts every packet, while pagesWritten_ counts only accepted ones. The write-error fault
    // fires once, and the mute fault silences every packet from then on.
    ++pagesReceived_;
    if (pagesReceived_ == config_.faults.writeErrorPage) return putStatus(reply, "EW");
    if (config_.faults.mutePage > 0 && pagesReceived_ >= config_.faults.mutePage) return;
    uint8_t sum = 0;
    for (int i = 0; i < kPagePacket; ++i)
        sum = uint8_t(sum + input_[size_t(i)]);
    // The first byte must equal the low byte of the number of pages already accepted. A page
    // resent after an error is therefore taken again, and one sent twice after success is refused.
    if (sum != 0 || input_[0] != uint8_t(pagesWritten_)) return putStatus(reply, "ER");
    firmware_.insert(firmware_.end(), input_.begin() + 1, input_.begin() + 1 + kPageSize);
    ++pagesWritten_;
    putStatus(reply, "OK");
}

void TInstrument::finishProgramming(TBytes& reply) {
    if (!config_.firmwareOut.empty()) {
        std::ofstream out(config_.firmwareOut, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(firmware_.data()),
                  std::streamsize(firmware_.size()));
        // Answers EW when the file cannot be written. With no output path set, PC simply answers
        // OK.
        if (!out) return putStatus(reply, "EW");
    }
    putStatus(reply, "OK");
}

}  // namespace verdimet::sim
