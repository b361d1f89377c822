// online: the on-line control of the instrument without a window. Lists its controls and
// protocols, sets a control or its clock, starts a protocol, with the frames the control
// window sends.
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/instrument_commands.h"
#include "cli/instrument_session.h"
#include "cli/terminal_text.h"
#include "data/calendar.h"
#include "device/online_layout.h"
#include "device/serial_stream.h"
#include "foundation/log.h"

namespace verdimet::cli {

namespace {

using Json = nlohmann::ordered_json;

// The three protocols of an instrument of firmware 1.1, which lists none.
const char* const kOjipProtocols[] = {"OJIP", "OJIP-R", "OJIP-B"};

// An instrument's text for the terminal: UTF-8, control characters shown as '?'.
std::string shown(const std::string& latin1) {
    // Converts first, so the test below sees UTF-8. Every byte of a multi-byte sequence is 0x80 or
    // above and is left alone; each byte below 0x20 and the DEL byte become '?'.
    std::string text = latin1ToUtf8(latin1);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// A control code as printed and as given to set: printable characters as they are, other
// bytes as \xNN.
std::string codeText(const TControlCode& code) {
    return frameText(code);
}

// Reverses codeText. Each \xNN with two hex digits becomes one byte, and every other character is
// taken as it is. The result must be exactly two bytes. For example, 'A\x05' gives 'A' and the
// byte 5. '\x5' lacks a second hex digit, so its characters stay literal and the size check
// raises.
TControlCode codeFromText(const std::string& text) {
    TControlCode code;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            code += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // Together with the loop's own step, this skips the four characters of the escape.
            i += 3;
        } else {
            code += text[i];
        }
    }
    if (code.size() != 2)
        ko::raiseError(
            "online set -> '%s' is no control code: a code is two characters as `online "
            "controls` prints it",
            text.c_str());
    return code;
}

// A whole number of at most digits digits, or -1.
long decimal(const std::string& text, size_t digits) {
    // Empty text, text longer than digits and any non-digit character all give -1, so a sign or a
    // blank is refused. With digits 3, '007' gives 7 and '1234' gives -1. The length limit keeps
    // the value far from overflowing a long.
    if (text.empty() || text.size() > digits) return -1;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Zero-padded YYYY-MM-DD hh:mm:ss, the form used by the clock row, the JSON and the confirmation
// that setClock prints.
std::string timeText(const TTimeFields& t) {
    return ko::formatText("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
}

// "0 Off | 1 On": the numbers set takes, with their labels.
std::string numberedLabels(const std::vector<std::string>& labels) {
    std::string text;
    for (size_t i = 0; i < labels.size(); ++i)
        text += (i ? " | " : "") + std::to_string(i) + " " + shown(labels[i]);
    return text;
}

// The labels of a switch in the order of its alternatives, 0 first.
std::vector<std::string> switchLabels(const SSwitch& s) {
    return {s.label0, s.label1};
}

// One row of the controls table: kind, code, caption, setting, what set takes.
using Row = std::array<std::string, 5>;

// Builds one table row per control kind through std::visit. A clock has no code, and its TAKES
// column names the two forms that online clock accepts.
Row row(const TControlItem& item) {
    struct {
        Row operator()(const SSwitch& s) {
            const auto labels = switchLabels(s);
            // A state other than 0 or 1 is printed as its number alone, since only those two have
            // labels. State 1 of Off/On shows as '1 On'.
            const std::string label = s.state == 0 || s.state == 1 ? shown(labels[s.state]) : "";
            return {"switch", codeText(s.code), shown(s.caption),
                    std::to_string(s.state) + " " + label, numberedLabels(labels)};
        }
        Row operator()(const SValue& v) {
            return {"value", codeText(v.code), shown(v.caption), std::to_string(v.value),
                    shown(valueRangeText(v))};
        }
        Row operator()(const SClock& c) {
            const std::string time = timeText(clockItemTime(c));
            return {"clock", "", "Device Time", clockItemValid(c) ? time : time + " (invalid)",
                    "online clock now|yymmddhhnnss"};
        }
        Row operator()(const SChoice& c) {
            // A selection outside the labels, a negative one included, is printed without a label,
            // so the vector is never indexed out of range.
            const bool known = c.selected >= 0 && size_t(c.selected) < c.labels.size();
            return {"choice", codeText(c.code), shown(c.caption),
                    std::to_string(c.selected) + (known ? " " + shown(c.labels[c.selected]) : ""),
                    numberedLabels(c.labels)};
        }
    } visitor;
    return std::visit(visitor, item);
}

// The JSON form of a control has the same kinds as row, but holds the raw numbers (state,
// selected, minimum, maximum) as fields instead of joined text.
Json json(const TControlItem& item) {
    struct {
        Json labels(const std::vector<std::string>& texts) {
            Json list = Json::array();
            for (const auto& t : texts)
                list.push_back(shown(t));
            return list;
        }
        Json operator()(const SSwitch& s) {
            return {{"kind", "switch"},
                    {"code", codeText(s.code)},
                    {"caption", shown(s.caption)},
                    {"state", s.state},
                    {"labels", labels(switchLabels(s))}};
        }
        Json operator()(const SValue& v) {
            return {
                {"kind", "value"},      {"code", codeText(v.code)}, {"caption", shown(v.caption)},
                {"value", v.value},     {"minimum", v.minimum},     {"maximum", v.maximum},
                {"unit", shown(v.unit)}};
        }
        // A clock carries no code or caption, and its validity is a separate boolean rather than a
        // suffix on the time.
        Json operator()(const SClock& c) {
            return {{"kind", "clock"},
                    {"time", timeText(clockItemTime(c))},
                    {"valid", clockItemValid(c)}};
        }
        Json operator()(const SChoice& c) {
            return {{"kind", "choice"},
                    {"code", codeText(c.code)},
                    {"caption", shown(c.caption)},
                    {"selected", c.selected},
                    {"labels", labels(c.labels)}};
        }
    } visitor;
    return std::visit(visitor, item);
}

// Pads each column but the last to its widest cell plus two. Widths are counted by displayWidth,
// so UTF-8 captions line up. The last column is printed unpadded.
void printRows(const std::vector<Row>& rows) {
    std::array<int, 5> widths{};
    for (const Row& r : rows)
        for (size_t i = 0; i < r.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(r[i]) + 2);
    for (const Row& r : rows) {
        std::string line;
        for (size_t i = 0; i + 1 < r.size(); ++i)
            line += padded(r[i], widths[i]);
        std::cout << line << r.back() << "\n";
    }
}

// Raises after a list that did not end, so that what was printed is known to be in part.
void checkComplete(const char* action, TListEnd end, size_t items) {
    // listEndText receives the item count, so the message can say how many items arrived before
    // the list stopped.
    if (end != TListEnd::complete)
        ko::raiseError("online %s -> the list is incomplete: %s", action,
                       listEndText(end, items).c_str());
}

void printControls(const TControlList& list, bool asJson) {
    if (asJson) {
        Json controls = Json::array();
        for (const auto& item : list.items)
            controls.push_back(json(item));
        // The complete flag goes out with the list, so a JSON reader sees that the list is partial
        // even though the command then raises.
        std::cout
            << Json{{"complete", list.end == TListEnd::complete}, {"controls", controls}}.dump(2)
            << "\n";
    } else {
        std::vector<Row> rows{{"KIND", "CODE", "CAPTION", "SETTING", "TAKES"}};
        for (const auto& item : list.items)
            rows.push_back(row(item));
        printRows(rows);
    }
    // This is checked after printing, so the user still gets whatever items arrived before the
    // error.
    checkComplete("controls", list.end, list.items.size());
}

void printProtocols(const TProtocolList& list, bool asJson) {
    if (asJson) {
        Json protocols = Json::array();
        for (const auto& p : list.items)
            protocols.push_back({{"id", p.id}, {"name", shown(p.name)}});
        std::cout
            << Json{{"complete", list.end == TListEnd::complete}, {"protocols", protocols}}.dump(2)
            << "\n";
    } else {
        std::cout << "ID   NAME\n";
        for (const auto& p : list.items)
            std::cout << padded(std::to_string(p.id), 5) << shown(p.name) << "\n";
    }
    checkComplete("protocols", list.end, list.items.size());
}

// The three protocols of firmware 1.1 in the form of a list, their ids the digits sent.
TProtocolList ojipProtocols() {
    // Ids 0, 1 and 2 follow the array's order. They are the numbers that online start takes for
    // this firmware.
    TProtocolList list;
    for (int i = 0; i < 3; ++i)
        list.items.push_back({uint8_t(i), kOjipProtocols[i]});
    return list;
}

// Raises when a command did not leave the computer. Closing the port discards what it has not
// sent yet, so the command is followed by an identity request: its answer shows that the
// instrument has taken everything before it.
void confirmSent(TDevice& device, const char* action, bool sent) {
    if (!sent)
        ko::raiseError("online %s -> the command did not reach the instrument; %s", action,
                       seeTheLog().c_str());
    // An empty identity is taken as no answer.
    if (device.channel().identify().empty())
        ko::raiseError(
            "online %s -> the instrument did not answer after the command; it may not have "
            "taken it (%s)",
            action, seeTheLog().c_str());
}

// The largest number a control takes, and what it is, for the item with the code.
struct TTarget {
    std::string name;  // caption and code, as the message shows it
    long maximum = 0;
    long minimum = 0;
    std::vector<std::string> labels;  // of a switch or choice
};

// Finds the first control with the code and gives its range: a switch takes 0 to 1, a choice takes
// 0 to its label count minus one, and a value takes its own minimum to maximum. While scanning, it
// collects every printed code, so that a miss can list what the instrument has.
TTarget targetOf(const TControlList& list, const TControlCode& code) {
    std::string known;
    for (const auto& item : list.items) {
        const Row r = row(item);
        // Clock rows have an empty code and are left out of the list of known codes.
        if (!r[1].empty()) known += (known.empty() ? "" : ", ") + r[1];
        TTarget t;
        if (const auto* s = std::get_if<SSwitch>(&item); s && s->code == code)
            t = {shown(s->caption), 1, 0, switchLabels(*s)};
        else if (const auto* v = std::get_if<SValue>(&item); v && v->code == code)
            t = {shown(v->caption), v->maximum, v->minimum, {}};
        else if (const auto* c = std::get_if<SChoice>(&item); c && c->code == code)
            t = {shown(c->caption), long(c->labels.size()) - 1, 0, c->labels};
        else
            continue;
        t.name += " (" + codeText(code) + ")";
        return t;
    }
    // This is reached only when no item matched. If the list stopped early, the control may lie
    // beyond the part received, so the message says how far the list came instead of calling the
    // control absent.
    if (list.end != TListEnd::complete)
        ko::raiseError("online set -> no control %s among the %zu that came (%s)",
                       codeText(code).c_str(), list.items.size(),
                       listEndText(list.end, list.items.size()).c_str());
    ko::raiseError("online set -> the instrument has no control %s; it has %s",
                   codeText(code).c_str(), known.empty() ? "none" : known.c_str());
}

void setControl(TDevice& device, TSerialStream& stream, const OnlineOptions& options) {
    // The code is parsed before the instrument is asked, so a malformed code fails without any
    // traffic.
    const TControlCode code = codeFromText(options.code);
    // The controls are read anew on each call, so the accepted range is the instrument's current
    // one.
    const TTarget target = targetOf(stream.readControls(), code);
    // At most five decimal digits are read. Any other text gives -1, which then goes through the
    // same range test.
    const long value = decimal(options.value, 5);
    // Switches and choices report their numbered labels, and values report their numeric range.
    // For example, a switch given '2' raises, naming its labels such as '0 Off | 1 On'.
    if (value < target.minimum || value > target.maximum)
        ko::raiseError("online set -> %s takes %s, not '%s'", target.name.c_str(),
                       target.labels.empty()
                           ? ko::formatText("%ld to %ld", target.minimum, target.maximum).c_str()
                           : numberedLabels(target.labels).c_str(),
                       options.value.c_str());
    // The range test and the five-digit limit keep the value small enough to fit an int.
    confirmSent(device, "set", stream.setControl(code, int(value)));
    // For a switch or choice, the test above keeps value between 0 and labels.size() - 1, so the
    // index into labels is in range.
    std::printf("set %s to %ld%s\n", target.name.c_str(), value,
                target.labels.empty() ? "" : (" " + shown(target.labels[size_t(value)])).c_str());
}

TTimeFields clockTime(const std::string& text) {
    if (text == "now") {
        // now is the computer's local time, taken through POSIX localtime_r. The tm struct counts
        // years from 1900 and months from 0.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour,        local.tm_min,     local.tm_sec};
    }
    std::array<long, 6> f{};
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = text.size() == 12 ? decimal(text.substr(i * 2, 2), 2) : -1;
    // The two-digit year is read as 2000 plus its value, so text input always lands in 2000 to
    // 2099.
    const TTimeFields time{2000 + int(f[0]), int(f[1]), int(f[2]), int(f[3]), int(f[4]), int(f[5])};
    // A field of -1 fails isValidDateTime through month, day, hour, minute or second. The year
    // needs its own test, because -1 yields 1999, which the calendar accepts.
    if (f[0] < 0 || !isValidDateTime(time))
        ko::raiseError(
            "online clock -> '%s' is no date and time: give now or yymmddhhnnss, e.g. "
            "240517093005 for 2024-05-17 09:30:05",
            text.c_str());
    return time;
}

void setClock(TDevice& device, TSerialStream& stream, const OnlineOptions& options) {
    const TTimeFields time = clockTime(options.time);
    // Only the now path can fall outside this range, since parsed text always gives 2000 plus two
    // digits.
    if (time.year < 2000 || time.year > 2099)
        ko::raiseError(
            "online clock -> the instrument's clock takes the years 2000 to 2099, not %d",
            time.year);
    confirmSent(device, "clock", stream.setClock(time));
    std::printf("set the instrument's clock to %s\n", timeText(time).c_str());
}

// The protocol of the list that the text names by id or by name.
SProtocol protocolNamed(const TProtocolList& list, const std::string& text) {
    // Text of up to three digits is also tried as an id. Names are compared after the same
    // conversion the listing prints, so the user can type what online protocols shows.
    const long id = decimal(text, 3);
    for (const SProtocol& p : list.items)
        if (p.id == id || shown(p.name) == text) return p;
    std::string known;
    for (const SProtocol& p : list.items)
        known += (known.empty() ? "" : ", ") + std::to_string(p.id) + " " + shown(p.name);
    // As in targetOf, when the list stopped early the message says how far it came rather than
    // that the protocol is absent.
    if (list.end != TListEnd::complete)
        ko::raiseError("online start -> no protocol '%s' among the %zu that came (%s)",
                       text.c_str(), list.items.size(),
                       listEndText(list.end, list.items.size()).c_str());
    ko::raiseError("online start -> the instrument has no protocol '%s'; it has %s", text.c_str(),
                   known.empty() ? "none" : known.c_str());
}

void startProtocol(TDevice& device, TSerialStream& stream, bool ojipOnly,
                   const OnlineOptions& options) {
    // Firmware 1.1 lists no protocols, so the three fixed ones are used and are started through
    // the OJIP command.
    const TProtocolList list = ojipOnly ? ojipProtocols() : stream.readProtocols();
    const SProtocol protocol = protocolNamed(list, options.protocol);
    confirmSent(
        device, "start",
        ojipOnly ? stream.startOjipProtocol(protocol.id) : stream.startProtocol(protocol.id));
    std::printf("started %s (id %d)\n", shown(protocol.name).c_str(), protocol.id);
}

}  // namespace

int runOnline(const OnlineOptions& options) {
    using Action = OnlineOptions::Action;
    // Connects before anything else asks the device for its state.
    TInstrumentSession session(options.port);
    session.connect();
    TDevice& device = session.device();
    // An instrument in its boot loader is refused before its on-line window is asked for.
    refuseBootLoader(device, "online");
    const TOnlineWindowKind kind = device.onlineWindowKind();
    // Every action needs an on-line window, so this is checked before any action is dispatched.
    if (kind == TOnlineWindowKind::none)
        ko::raiseError(
            "online -> the instrument (version %s) cannot be driven on line; that takes firmware "
            "1.1 or later",
            device.instrumentVersion().c_str());
    // Firmware 1.1 knows only the three OJIP starts.
    const bool ojipOnly = kind == TOnlineWindowKind::ojipDialog;
    // Listing and starting are the only actions that work from the fixed OJIP list. Controls, set
    // and clock raise here, before polling is paused.
    if (ojipOnly && options.action != Action::start && options.action != Action::protocols)
        ko::raiseError(
            "online -> the instrument (version %s) has only its OJIP protocols on line: "
            "online start 0|1|2",
            device.instrumentVersion().c_str());

    // Nothing else talks to the instrument meanwhile.
    const TDevice::TPollPause pause = device.pausePolling();
    // The stream is built after the pause, so its first frame goes out with polling already
    // paused.
    TSerialStream stream(&device.serial());
    switch (options.action) {
        case Action::controls:
            printControls(stream.readControls(), options.json);
            break;
        case Action::protocols:
            printProtocols(ojipOnly ? ojipProtocols() : stream.readProtocols(), options.json);
            break;
        case Action::set:
            setControl(device, stream, options);
            break;
        case Action::clock:
            setClock(device, stream, options);
            break;
        case Action::start:
            startProtocol(device, stream, ojipOnly, options);
            break;
    }
    // Every failure raises, so reaching this return means the action completed.
    return 0;
}

}  // namespace verdimet::cli
