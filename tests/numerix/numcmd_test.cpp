/*
 * Checks two things. The first is formatWithIndex, which puts an index into the integer
 * conversions of printf-like text. The second is TNumCmd::create, which reads the groups under a
 * top-level NUMERIX element into parallel per-formula vectors and appends each formula's
 * identifier to the caller's list of names. Conditions (EXIST, NOEXIST) inside a group are checked
 * against that growing list, so earlier formulas affect later groups. The fixture opens
 * logfile.log before each test and compares what create logged after the log's two header lines.
 */
#include "numerix/numcmd.h"

#include <gtest/gtest.h>

#include "numerix/indexformat.h"
#include "support/test_support.h"
#include "xml/xml_test_support.h"

namespace ko {
namespace {

using Names = std::vector<std::string>;

// Only integer conversions take the index 26: "%x" gives 1a, "%o" gives 32 and "%#x" gives 0x1a,
// while "%s", "%f", "%*d" and "%ld" stay as written.
TEST(IndexFormatTest, OnlyIntegerConversionsReceiveTheIndex) {
    std::string seventeen, sixteenTimes26;
    // Seventeen conversions against a limit of 16: the first sixteen become "26" and the
    // seventeenth stays "%d".
    for (int i = 0; i < 17; ++i)
        seventeen += "%d";
    for (int i = 0; i < 16; ++i)
        sixteenTimes26 += "26";
    // 4093 zeros plus "26" is 4095 characters, the same cap that cuts 5000 letters down to 4095; a
    // huge width or precision is held to it rather than failing.
    const std::string widest = std::string(4093, '0') + "26";  // held to the longest text
    const struct {
        std::string text;
        int maxConversions;
        std::string expected;
    } cases[] = {
        {"F%d", 16, "F26"},
        {"%04d|%-4d|%+d|% d|%.3i", 16, "0026|26  |+26| 26|026"},
        {"%x %X %#x %o %u", 16, "1a 1A 0x1a 32 26"},
        {"100%% of %d", 16, "100% of 26"},
        {"%s %n %f %c %p %*d %ld %", 16, "%s %n %f %c %p %*d %ld %"},
        {"%-%d", 16, "%-26"},     // a broken conversion stays; the next one still counts
        {"T%d_%d", 1, "T26_%d"},  // a condition's name takes the index once
        {seventeen, 16, sixteenTimes26 + "%d"},
        {"%099999999999d", 16, widest},
        {"%.99999999999d", 16, widest},
        {std::string(5000, 'a') + "%d", 16, std::string(4095, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatWithIndex(c.text, 26, c.maxConversions), c.expected) << c.text;
}

// Each operator or bracket byte becomes a letter: '/' L, '-' M, '+' P, '*' K, both '(' and ')' Z
// and a blank '_'; letters and the apostrophe stay.
TEST(NumCmdTest, VariableNames) {
    EXPECT_EQ(TNumCmd::variableName("Fv/Fm"), "FvLFm");
    EXPECT_EQ(TNumCmd::variableName("a-b+c*(d) e'"), "aMbPcKZdZ_e'");
}

class NumCmdDocumentTest : public ::testing::Test {
  protected:
    // Any log left open is detached first; the ASSERT ends the test if the log cannot be opened,
    // because every log comparison depends on it.
    void SetUp() override {
        logDetach();
        ASSERT_TRUE(logOpen("logfile.log"));
    }
    void TearDown() override { logDetach(); }

    // Reads the formulas of a document whose NUMERIX element holds the given groups.
    TNumCmd read(const std::string& groups, Names& names) {
        TXmlTree tree;
        xml_testing::loadText(tree, "<?xml version=\"1.0\"?><NUMERIX>" + groups + "</NUMERIX>");
        TNumCmd set;
        // create also appends each kept formula's identifier to names, which the tests inspect
        // afterwards.
        set.create(names, tree);
        return set;
    }
    // The log after its two header lines.
    std::string logBody() {
        std::string log = testing_support::readLog();
        // Skips past the second newline: the text after the first two lines is returned, or the
        // whole log minus those lines if more follow.
        return log.substr(log.find('\n', log.find('\n') + 1) + 1);
    }

    testing_support::TempDir dir;
};

TEST_F(NumCmdDocumentTest, ADocumentWithoutNumerixGivesAnEmptySetQuietly) {
    TXmlTree tree;
    // NUMERIX nested under another root is not read, so names and the log stay untouched.
    xml_testing::loadText(tree, "<OTHER><NUMERIX/></OTHER>");  // only a top-level one counts
    TNumCmd set;
    Names names{"x"};
    set.create(names, tree);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(names, Names{"x"});
    EXPECT_EQ(logBody(), "");
}

// In G, EXIST absent fails, so B is dropped and G stops. In H, C is kept and its "%d" stays
// literal because the group is not indexed; then NOEXIST FvLFm fails, because FvLFm was just
// added, which drops D. In I, NOEXIST Fv/Fm holds because names hold identifiers, not var texts;
// OTHER is ignored and E is kept.
TEST_F(NumCmdDocumentTest, PlainGroupsStopAtAFailingCondition) {
    Names names{"Fm"};
    TNumCmd set = read(
        "<G type=\"none\">"
        "  <FORMULA var=\"Fv/Fm\" term=\"(Fm-Fo)/Fm\"/>"
        "  <EXIST name=\"absent\"/><FORMULA var=\"B\" term=\"2\"/>"
        "</G>"
        "<!-- between groups -->"
        "<H type=\"none\"><EXIST name=\"Fm\"/><!-- c --><FORMULA var=\"C\" term=\"%d\"/>"
        "  <NOEXIST name=\"FvLFm\"/><FORMULA var=\"D\" term=\"4\"/></H>"
        "<I type=\"none\"><NOEXIST name=\"Fv/Fm\"/><OTHER/><FORMULA var=\"E\" term=\"5\"/></I>",
        names);
    EXPECT_EQ(set.formulas(), (Names{"Fv/Fm=(Fm-Fo)/Fm", "C=%d", "E=5"}));
    // a later group's conditions see the earlier formulas by identifier
    EXPECT_EQ(names, (Names{"Fm", "FvLFm", "C", "E"}));
    EXPECT_EQ(logBody(), "");
}

// G runs for indices 1 to 3 and stops at 4, where T4 is absent. H at index 1 keeps P1 and Q01. At
// index 2 it keeps P2, then NOEXIST skip2 fails and H stops; the formula before the failing
// condition stays. "%s" is not an integer conversion and stays.
TEST_F(NumCmdDocumentTest, IndexedGroupsRepeatWhileTheirConditionsHold) {
    Names names{"T1", "T2", "T3", "skip2"};
    TNumCmd set = read(
        "<G type=\"index\"><EXIST name=\"T%d\"/><FORMULA var=\"F%d\" term=\"F{T%d}\"/></G>"
        "<H type=\"index\"><FORMULA var=\"P%d\" term=\"%s%d\"/><NOEXIST name=\"skip%d\"/>"
        "  <FORMULA var=\"Q%02d\" term=\"%d+%d\"/></H>",
        names);
    EXPECT_EQ(set.formulas(),
              (Names{"F1=F{T1}", "F2=F{T2}", "F3=F{T3}", "P1=%s1", "Q01=1+1", "P2=%s2"}));
    EXPECT_EQ(names, (Names{"T1", "T2", "T3", "skip2", "F1", "F2", "F3", "P1", "Q01", "P2"}));
}

// With no condition the group runs for indices 1 to 999, giving 999 formulas, and logs the stop at
// 1000.
TEST_F(NumCmdDocumentTest, AnIndexedGroupWithoutAnEndStopsAtItsLimit) {
    Names names;
    TNumCmd set = read("<G type=\"index\"><FORMULA var=\"A%d\" term=\"%d\"/></G>", names);
    ASSERT_EQ(set.count(), TNumCmd::kIndexLimit - 1);
    EXPECT_EQ(set.formulas().back(), "A999=999");
    EXPECT_EQ(logBody(), "TNumCmd::create -> group G stopped at 1000\n");
}

// Absent attributes give accuracy 3, visible true, export false and group -1. An empty accuracy
// reads as 0 and " -4x" as -4, and group "x" as 0. Only "yes" or "true" in any case switch visible
// or export on; "1" and "on" do not, and for visible they turn the default true off.
TEST_F(NumCmdDocumentTest, AttributesAndTheirDefaults) {
    Names names;
    TNumCmd set = read(
        "<G type=\"none\">"
        "<FORMULA var=\"a\" term=\"1\"/>"
        "<FORMULA var=\"b\" term=\"1\" visible=\"yes\" export=\"TRUE\" accuracy=\"2.5\" "
        "group=\"7\"/>"
        "<FORMULA var=\"c\" term=\"1\" visible=\"True\" export=\"1\" accuracy=\"\"/>"
        "<FORMULA var=\"d\" term=\"1\" visible=\"1\" export=\"yes\" accuracy=\" -4x\"/>"
        "<FORMULA var=\"e\" term=\"1\" visible=\"on\" group=\"x\"/>"
        "</G>",
        names);
    EXPECT_EQ(set.accuracy(), (std::vector<int32_t>{3, 2, 0, -4, 3}));
    EXPECT_EQ(set.visible(), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(set.exported(), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(set.group(), (std::vector<int32_t>{-1, 7, -1, -1, 0}));
}

// Each required attribute (term, type, name, var) is tried missing. Every vector ends empty, but
// names added before the failure remain; only a missing var leaves names empty. The log holds the
// attribute error, the refusal, then the error repeated after "TNumCmd::create -> ".
TEST_F(NumCmdDocumentTest, AMissingAttributeEmptiesTheWholeSet) {
    const struct {
        const char* groups;
        const char* missing;
    } cases[] = {
        {"<G type=\"none\"><FORMULA var=\"A\" term=\"1\"/><FORMULA var=\"B\"/></G>", "term"},
        {"<G type=\"none\"><FORMULA var=\"A\" term=\"1\"/></G><H/>", "type"},
        {"<G type=\"i\"><FORMULA var=\"A\" term=\"1\"/><EXIST nme=\"x\"/></G>", "name"},
        {"<G type=\"i\"><FORMULA term=\"1\"/></G>", "var"},
    };
    for (const auto& c : cases) {
        // The log is reopened for each case so that each case's expected log is compared on its
        // own.
        ASSERT_TRUE(logOpen("logfile.log"));
        Names names;
        TNumCmd set = read(c.groups, names);
        EXPECT_EQ(set.count(), 0) << c.groups;
        EXPECT_EQ(set.formulas().size() + set.accuracy().size() + set.visible().size() +
                      set.exported().size() + set.group().size(),
                  0u);
        EXPECT_EQ(names.empty(), c.missing == std::string("var")) << c.groups;
        const std::string why =
            "TXmlAttrList::operator[] attr: " + std::string(c.missing) + " not exist\n";
        EXPECT_EQ(logBody(),
                  why + "TNumCmd::create can not create numerix command\nTNumCmd::create -> " + why)
            << c.groups;
    }
}

// Eleven formulas for each of up to 999 indices makes 10989, above the limit of 10000, so nothing
// is kept; ten would make 9990.
TEST_F(NumCmdDocumentTest, ADocumentAskingForTooManyFormulasIsRefused) {
    std::string formulas;
    for (int i = 0; i < 11; ++i)
        formulas += "<FORMULA var=\"V" + std::to_string(i) + "_%d\" term=\"1\"/>";
    Names names;
    TNumCmd set = read("<G type=\"index\">" + formulas + "</G>", names);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(logBody(),
              "TNumCmd::create -> more than 10000 formulas\n"
              "TNumCmd::create can not create numerix command\n"
              "TNumCmd::create -> TNumCmd::create -> more than 10000 formulas\n");
}

// Conditions are checked against every name known so far, up to 999 times each in an indexed
// group: with a long list of names a look-up must not walk the list.
TEST_F(NumCmdDocumentTest, ManyConditionsOverALongListOfNames) {
    // 5000 plain formulas, then an indexed group with no formula that checks V%d and 2000 NOEXIST
    // conditions at each of indices 1 to 999. V1 to V999 all exist, so the group runs to its
    // limit, about two million look-ups over a list of 5001 names.
    std::string groups = "<G type=\"none\">";
    for (int i = 0; i < 5000; ++i)
        groups += "<FORMULA var=\"V" + std::to_string(i) + "\" term=\"1\"/>";
    groups += "</G><H type=\"index\"><EXIST name=\"V%d\"/>";
    for (int i = 0; i < 2000; ++i)
        groups += "<NOEXIST name=\"absent\"/>";
    groups += "</H>";
    Names names{"T1"};
    TNumCmd set = read(groups, names);
    ASSERT_EQ(set.count(), 5000);
    EXPECT_EQ(set.formulas().back(), "V4999=1");
    EXPECT_EQ(names.size(), 5001u);
    EXPECT_EQ(logBody(), "TNumCmd::create -> group H stopped at 1000\n");
}

// Creating from a tree without NUMERIX leaves an empty set, not the earlier formula.
TEST_F(NumCmdDocumentTest, CreatingAgainReplacesTheSet) {
    Names names;
    TNumCmd set = read("<G type=\"none\"><FORMULA var=\"A\" term=\"1\"/></G>", names);
    TXmlTree empty;
    set.create(names, empty);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.accuracy().size(), 0u);
}

}  // namespace
}  // namespace ko
