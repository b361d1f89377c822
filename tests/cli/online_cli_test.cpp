// verdimet-cli online end to end: the built program against the simulated instrument, each
// action checked in what it prints and in the frames the instrument received.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/instrument_cli_fixture.h"

using testing_support::CliRun;
using testing_support::InstrumentCliTest;
using testing_support::readFile;

namespace verdimet {
namespace {

using Lines = std::vector<std::string>;

// The fixture runs the built program against the simulated instrument; these helpers add the
// "online" command and read back what the instrument received.
class OnlineCliTest : public InstrumentCliTest {
  protected:
    // Puts "online" before the arguments through the fixture's cli.
    CliRun online(std::vector<std::string> args) { return cli("online", std::move(args)); }
    // The on-line frames the instrument received (the search's and the poll's left out).
    Lines frames() const {
        Lines result;
        // The simulator's transcript in the test directory, one received frame per line.
        const std::string all = readFile(dir.file("transcript.txt"));
        // Splits on '\n'; a last line without one is not read.
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = all.substr(at, end - at);
            // rfind(m, 0) == 0 is a prefix test; lines of all other frames are dropped, so the
            // lists below hold only these four kinds.
            for (const char* m : {"DI", "GP", "DS", "RP"})
                if (line.rfind(m, 0) == 0) result.push_back(line);
        }
        return result;
    }
    // The line of the output that begins with the text.
    static std::string lineStarting(const std::string& text, const std::string& start) {
        // Returns the first matching line without its '\n'.
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            if (text.compare(at, start.size(), start) == 0) return text.substr(at, end - at);
        // A marker no output line equals, so EXPECT_NE against it asserts that such a line exists.
        return "<none>";
    }
};

}  // namespace

TEST_F(OnlineCliTest, ControlsAndProtocolsArePrintedAsTablesOrJson) {
    startSim({}, 0);
    CliRun run = online({"controls"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The columns are padded to fixed widths, so whole lines can be compared.
    EXPECT_EQ(lineStarting(run.out, "KIND"),
              "KIND    CODE  CAPTION        SETTING              TAKES");
    EXPECT_EQ(lineStarting(run.out, "switch  SN"),
              "switch  SN    Sound          1 On                 0 Off | 1 On");
    EXPECT_EQ(lineStarting(run.out, "value   PL"),
              "value   PL    Pulse length   800                  200 - 2000 [ms]");
    EXPECT_EQ(lineStarting(run.out, "choice  MM"),
              "choice  MM    Memory full    0 Stop               0 Stop | 1 Overwrite | 2 Ask");
    EXPECT_NE(lineStarting(run.out, "clock"), "<none>");
    // Listing the controls costs exactly one DI frame.
    EXPECT_EQ(frames(), Lines{"DI"});

    run = online({"controls", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_TRUE(json["complete"].get<bool>());
    // Eight: the seven settable codes the set test's error names, plus the clock at index 5.
    ASSERT_EQ(json["controls"].size(), 8u);
    EXPECT_EQ(json["controls"][2]["kind"], "value");
    EXPECT_EQ(json["controls"][2]["unit"], "%");
    EXPECT_EQ(json["controls"][5]["kind"], "clock");
    EXPECT_TRUE(json["controls"][5]["valid"].get<bool>());
    EXPECT_EQ(json["controls"][7]["labels"].size(), 12u);

    run = online({"protocols"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lineStarting(run.out, "ID"), "ID   NAME");
    // "1 " picks the row of protocol id 1 and no row whose id merely starts with 1.
    EXPECT_EQ(lineStarting(run.out, "1 "), "1    LC1");
    run = online({"protocols", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["protocols"][0]["name"], "LC1");
}

TEST_F(OnlineCliTest, SetSendsOneFrameOnlyForAControlAndSettingTheInstrumentHas) {
    startSim({}, 0);
    struct Case {
        Lines args;
        int status;
        const char* said;  // on stdout for 0, on stderr otherwise
        const char* sent;  // "" when nothing may be sent
    };
    for (const Case& c : {
             Case{{"SN", "0"}, 0, "set Sound (SN) to 0 Off\n", "DSSN0"},
             Case{{"AL", "75"}, 0, "set Actinic light (AL) to 75\n", "DSAL75"},
             Case{{"LS", "11"}, 0, "set Leaf species (LS) to 11 Other\n", "DSLS11"},
             Case{{"AL", "101"},
                  1,
                  "online set -> Actinic light (AL) takes 0 to 100, not '101'",
                  ""},
             Case{{"SN", "2"}, 1, "online set -> Sound (SN) takes 0 Off | 1 On, not '2'", ""},
             Case{{"GN", "x"}, 1, "online set -> Detector gain (GN) takes 1 to 8, not 'x'", ""},
             Case{{"XX", "1"},
                  1,
                  "online set -> the instrument has no control XX; it has SN, BL, AL, GN, PL, "
                  "MM, LS",
                  ""},
             Case{{"SNX", "1"}, 1, "online set -> 'SNX' is no control code", ""},
         }) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Lines args{"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Frames counted before the run, so only this run's frames are compared.
        const size_t before = frames().size();
        const CliRun run = online(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0)
            EXPECT_EQ(run.out, c.said);
        else
            EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        const Lines all = frames();
        // long() turns the count into the iterator's difference type.
        const Lines sent(all.begin() + long(before), all.end());
        // The code is checked against the instrument's list, so every run but SNX first sends DI;
        // an accepted setting then adds DS with code and value, a refused one nothing.
        Lines expected{"DI"};
        // *c.sent is false for "", so a refused setting expects no DS frame.
        if (*c.sent) expected.push_back(c.sent);
        if (c.args[0] == "SNX") expected.clear();  // refused before asking
        EXPECT_EQ(sent, expected);
    }
}

TEST_F(OnlineCliTest, ClockAndStartSendTheirFrames) {
    startSim({}, 0);
    // Twelve digits read as YYMMDDhhmmss: "240517093005" is printed as 2024-05-17 09:30:05 and
    // sent after "DSTM".
    CliRun run = online({"clock", "240517093005"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "set the instrument's clock to 2024-05-17 09:30:05\n");
    run = online({"clock"});  // the computer's time
    ASSERT_EQ(run.status, 0) << run.err;
    // Month 13 is refused before any frame goes out.
    run = online({"clock", "241317093005"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("online clock -> '241317093005' is no date and time"),
              std::string::npos);

    // A protocol can be named by its id or by its name.
    run = online({"start", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = online({"start", "OJIP-B"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = online({"start", "Nothing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("online start -> the instrument has no protocol 'Nothing'; it has 1 LC1"),
        std::string::npos)
        << run.err;

    // 7 = two clock frames, GP and RP for each of the two starts, and the lone GP of the failed
    // start.
    const Lines sent = frames();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0], "DSTM240517093005");
    EXPECT_EQ(sent[1].size(), 16u);  // "DSTM" and twelve digits
    EXPECT_EQ(sent[1].find_first_not_of("0123456789", 4), std::string::npos);
    // Each start first asks for the protocol list (GP); id 2 goes out as RP with an escaped byte
    // in the transcript, and the named start's frame is only checked for its RP prefix below.
    EXPECT_EQ(Lines(sent.begin() + 2, sent.end()), (Lines{"GP", "RP\\x02", "GP", sent[5], "GP"}));
    EXPECT_EQ(sent[5].substr(0, 2), "RP");
}

TEST_F(OnlineCliTest, AListCutShortIsPrintedAsFarAsItCameAndFails) {
    // The simulator's fault option ends the control list after 3 items, as the error below states.
    startSim({"--fault", "di:3"}, 0);
    CliRun run = online({"controls"});
    EXPECT_EQ(run.status, 1);
    // AL, the third control, is printed; GN, the fourth, is not.
    EXPECT_NE(lineStarting(run.out, "value   AL"), "<none>");
    EXPECT_EQ(lineStarting(run.out, "value   GN"), "<none>");
    EXPECT_NE(run.err.find("online controls -> the list is incomplete: the instrument stopped "
                           "sending after 3 items"),
              std::string::npos)
        << run.err;
    // This run receives the same cut list, and PL is not among its 3 items.
    run = online({"set", "PL", "500"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("online set -> no control PL among the 3 that came"), std::string::npos)
        << run.err;
}

TEST_F(OnlineCliTest, FirmwareOneOneStartsOnlyItsThreeOjipProtocols) {
    startSim({"--version", "1.1.1.1"}, 0);
    CliRun run = online({"protocols"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Exact output: these three are the only protocols listed.
    EXPECT_EQ(run.out, "ID   NAME\n0    OJIP\n1    OJIP-R\n2    OJIP-B\n");
    run = online({"start", "OJIP-R"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "started OJIP-R (id 1)\n");
    run = online({"controls"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("has only its OJIP protocols on line"), std::string::npos) << run.err;
    // Across listing, starting and the refused controls, the only DI, GP, DS or RP frame is RP1,
    // with the id that the list gives OJIP-R.
    EXPECT_EQ(frames(), Lines{"RP1"});

    // The simulator started again with an older version, which the CLI refuses to drive.
    startSim({"--version", "1.0.1.0"}, 0);
    run = online({"protocols"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot be driven on line"), std::string::npos) << run.err;
}

TEST_F(OnlineCliTest, AnActionIsRequiredAndSetTakesCodeAndValue) {
    startSim({}, 0);
    // No action, set with a code but no value, and an unknown action are command-line errors,
    // status 2.
    for (const Lines& args : {Lines{}, Lines{"set", "SN"}, Lines{"dance"}}) {
        SCOPED_TRACE(args.empty() ? "<none>" : args[0]);
        EXPECT_EQ(online(args).status, 2);
    }
    // None of them sent a DI, GP, DS or RP frame.
    EXPECT_TRUE(frames().empty());
}

}  // namespace verdimet
