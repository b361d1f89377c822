// The instrument's N-table reply: the fuzzer's bytes are what an instrument sends after "CT",
// delivered through a pseudo-terminal to the real port and read by the instrument object. The
// line's waits are made short, so that a reply that stops early costs milliseconds.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "device/serial.h"
#include "device/verdimet.h"
#include "fuzz_support.h"

using namespace verdimet;

namespace {

// The instrument's end of the line: a pseudo-terminal master.
int openMaster(std::string& slavePath) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    slavePath = ptsname(master);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

struct Line {
    int master = -1;
    TSerial port;
    std::unique_ptr<TVerdimet> device;

    Line() {
        std::string path;
        master = openMaster(path);
        if (!port.open(path, kMode9600)) std::abort();
        TLinkTiming& t = port.timing();
        t.interByteMs = 2;
        t.perByteMs = 1;
        t.extraMs = 5;
        t.testMs = 1;
        t.statusTests = 5;
        device = std::make_unique<TVerdimet>(&port, "Verdimet-1", "1.4.1.4");
    }
};

// Waits (briefly) for the host's "CT", then sends the reply; what the line cannot take is
// dropped, as bytes an instrument sends to nobody.
void answerTable(int master, const uint8_t* reply, size_t size) {
    std::string heard;
    while (heard.find("CT") == std::string::npos) {
        pollfd readable{master, POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0) return;
        char buffer[64];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        heard.append(buffer, size_t(n));
    }
    while (size > 0) {
        const ssize_t n = write(master, reply, size);
        if (n <= 0) return;
        reply += n;
        size -= size_t(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    static Line line;
    std::thread instrument(answerTable, line.master, data, size);
    line.device->readTable();
    instrument.join();
    for (const auto& [id, entry] : line.device->nTable().entries())
        if (id != entry.ID) std::abort();
    return 0;
}
