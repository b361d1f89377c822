// The instrument's list of controls: the fuzzer's bytes are what an instrument sends after
// "DI", delivered through a pseudo-terminal to the real port and read as the control window
// reads them. What came must be what the list parser makes of the same bytes at once, and every
// item must lay out and make its command.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "device/online_layout.h"
#include "device/serial_stream.h"
#include "fuzz_support.h"
#include "pty_peer.h"

using namespace verdimet;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void use(const TControlItem& item) {
    if (const auto* s = std::get_if<SSwitch>(&item)) {
        check(s->code.size() == 2 && s->caption.size() <= kMaxItemText);
        setControlFrame(s->code, s->state);
    } else if (const auto* v = std::get_if<SValue>(&item)) {
        check(v->value >= 0 && v->value <= 0xFFFF && v->minimum <= 0xFFFF && v->maximum <= 0xFFFF);
        if (valueControlKind(*v) == TValueControl::slider)
            check(sliderPosition(*v, sliderPosition(*v, v->value)) == v->value);
        valueRangeText(*v);
        setControlFrame(v->code, v->value);
    } else if (const auto* c = std::get_if<SChoice>(&item)) {
        check(c->labels.size() <= 255);
        for (const auto& label : c->labels)
            check(label.size() <= kMaxItemText);
        setControlFrame(c->code, c->selected);
    } else if (const auto* k = std::get_if<SClock>(&item); k && clockItemValid(*k)) {
        clockFrame(clockItemTime(*k));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    static fuzz::TPtyPeer line;
    TSerialStream stream(&line.port());
    std::thread instrument([&] { line.answer("DI", data, size); });
    const TControlList list = stream.readControls();
    instrument.join();

    TControlListParser parser;
    parser.feed(data, size);
    // The port may have given up waiting before the bytes came (the machine is busy): what
    // came is then the parser's first items.
    check(list.items.size() <= parser.items().size());
    check(std::equal(list.items.begin(), list.items.end(), parser.items().begin()));
    if (list.end == TListEnd::complete)
        check(parser.finished() && !parser.overflowed() &&
              list.items.size() == parser.items().size());
    for (const TControlItem& item : list.items)
        use(item);
    const TCellLayout grid = gridLayout(int(list.items.size()), 90, 145);
    check(grid.box.width >= 200 && grid.box.width <= 700);
    return 0;
}
