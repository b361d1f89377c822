#include "foundation/log.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <regex>

#include "foundation/fileinfo.h"
#include "foundation/mapped_log.h"
#include "foundation/version.h"
#include "support/test_support.h"

using testing_support::errorText;
using testing_support::readFile;
using testing_support::readLog;

namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override { ko::logDetach(); }
    void TearDown() override { ko::logDetach(); }
    testing_support::TempDir dir;
};

TEST_F(LogTest, WithoutANameAndNoStreamNothingOpens) {
    EXPECT_FALSE(ko::logOpen(nullptr));
    EXPECT_FALSE(ko::logIsOpen());
    ko::logMessage("dropped\n");  // nothing to write to, nothing written
    EXPECT_FALSE(std::filesystem::exists("logfile.log"));
}

TEST_F(LogTest, AFolderThatCannotHoldTheFileLeavesLoggingOff) {
    EXPECT_FALSE(ko::logOpen("no-such-folder/logfile.log"));
    EXPECT_EQ(errorText([] { ko::raiseError("still %s", "thrown"); }), "still thrown");
}

TEST_F(LogTest, AWholeRunWritesHeadersMessagesErrorsAndTheTerminator) {
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    ko::logMessage("memSize:%d\n", 4096);
    ko::logMessage("no newline ");
    ko::logMessage("continues\n");
    try {
        ko::raiseError("TSerialIO::read -> %s", "The handle is invalid");
    } catch (const ko::Exception&) {
        // caught and ignored: the log keeps it all the same
    }
    ko::logClose();

    std::string log = readFile("logfile.log");
    std::regex expected(
        "LogFile created: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
        "Program: test_foundation    Version: " VERDIMET_VERSION
        "\n"
        "memSize:4096\n"
        "no newline continues\n"
        "TSerialIO::read -> The handle is invalid\n"
        "LogFile terminated");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

// Lines of rising numbers, some longer than a formatted text may be, until there are at least
// `bytes` of them; returns what was logged.
std::string logLines(size_t bytes) {
    std::string written;
    const std::string longTail(5000, 'x');
    for (int i = 0; written.size() < bytes; ++i) {
        const std::string line = i % 97 == 0 ? "line " + std::to_string(i) + " " + longTail + "\n"
                                             : "line " + std::to_string(i) + "\n";
        ko::logMessage("%s", line.c_str());
        written += line;
    }
    return written;
}

// The log after its two header lines.
std::string body(const std::string& log) {
    return log.substr(log.find('\n', log.find('\n') + 1) + 1);
}

TEST_F(LogTest, EachMessageIsInTheFileForOtherReadersWhenTheCallReturns) {
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    ko::logMessage("memSize:%d\n", 4096);
    EXPECT_EQ(body(readLog()), "memSize:4096\n");
    ko::logMessage("WH: %s\n", "Verdimet-1");
    EXPECT_EQ(body(readLog()), "memSize:4096\nWH: Verdimet-1\n");
}

// The lines an opening writes by the thousand, as printf would write them with %s and %d.
TEST_F(LogTest, ALineOfTextsAndNumbersIsWrittenAsPrintfWouldWriteIt) {
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    const std::string withZero("Fv\0hidden", 9);
    ko::logLine({"cmd: ", 13, " offs: ", -2147483647 - 1, " ", withZero, "\n"});
    const std::string longText(5000, 'x');
    ko::logLine({longText, "\n"});
    EXPECT_EQ(body(readLog()), "cmd: 13 offs: -2147483648 Fv\n" + longText + "\n");
}

TEST_F(LogTest, ALogOfManyStepsIsWholeAndCutToItsLengthAtClose) {
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    const std::string written = logLines(3 * ko::TMappedLog::kFirstStep + 12345);
    EXPECT_EQ(body(readLog()), written);  // while open, as a viewer sees it
    ko::logClose();
    EXPECT_EQ(body(readFile("logfile.log")), written + "LogFile terminated");
}

TEST_F(LogTest, OpeningTheOpenLogAgainStartsItAfresh) {
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    ko::logMessage("first run\n");
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    ko::logMessage("second run\n");
    ko::logClose();
    EXPECT_EQ(body(readFile("logfile.log")), "second run\nLogFile terminated");
}

TEST_F(LogTest, ADeviceTakesTheLogToo) {
    ASSERT_TRUE(ko::logOpen("/dev/null"));
    ko::logMessage("dropped by the device\n");
    EXPECT_TRUE(ko::logIsOpen());
}

// A program that ends without closing its log leaves the file at the length of its text.
TEST_F(LogTest, AnExitWithTheLogOpenLeavesNoReservedSpace) {
    const std::string path = dir.file("exit.log");
    EXPECT_EXIT(
        {
            ko::logOpen(path.c_str());
            ko::logMessage("last words\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(body(readFile(path)), "last words\n");
}

// With no room to grow (a full disk, here a file size limit) the messages that fit stay, the
// file holds no reserved space, and the program goes on.
TEST_F(LogTest, AFileThatCannotGrowKeepsWhatFitsAndTheProgramGoesOn) {
    const std::string path = dir.file("full.log");
    const size_t limit = ko::TMappedLog::kFirstStep + 100000;
    auto fillTheLog = [&] {
        signal(SIGXFSZ, SIG_IGN);  // a failed write is enough
        struct rlimit size = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        ko::logOpen(path.c_str());
        logLines(2 * limit);
        ko::logClose();
        std::exit(0);
    };
    EXPECT_EXIT(fillTheLog(), ::testing::ExitedWithCode(0), "");
    const std::string kept = body(readFile(path));
    const std::string meant = logLines(2 * limit);  // the log is detached here: nothing written
    EXPECT_GT(kept.size(), ko::TMappedLog::kFirstStep / 2);
    EXPECT_LT(kept.size(), limit);
    EXPECT_EQ(kept, meant.substr(0, kept.size()));
}

TEST(LogDateTest, ClassicLayout) {
    struct tm when {};
    when.tm_year = 113;
    when.tm_mon = 11;
    when.tm_mday = 14;
    when.tm_wday = 6;
    when.tm_hour = 11;
    when.tm_min = 24;
    when.tm_sec = 5;
    EXPECT_EQ(ko::classicDateText(when), "Sat Dec 14 11:24:05 2013\n");
    when.tm_mday = 4;
    EXPECT_EQ(ko::classicDateText(when), "Sat Dec  4 11:24:05 2013\n");
}

TEST(FormatTextTest, CutsAt4095Characters) {
    std::string longText(5000, 'x');
    EXPECT_EQ(ko::formatText("%s", longText.c_str()).size(), 4095u);
    EXPECT_EQ(ko::formatText("%d:%02d", 7, 5), "7:05");
}

TEST(FileInfoTest, TranslationKeyAndStrings) {
    auto block = std::make_unique<ko::TVersionBlock>();
    block->language = 0x0409;
    block->codePage = 1252;
    block->strings["\\StringFileInfo\\040904E4\\FileVersion"] = "1.2.3.4";
    ko::TFileInfo info(std::move(block));
    EXPECT_EQ(info.translationKey(), "040904E4");
    EXPECT_EQ(info.getString("FileVersion"), "1.2.3.4");
    EXPECT_EQ(info.getString("ProductName"), "");

    ko::TFileInfo none(nullptr);
    EXPECT_EQ(none.getString("FileVersion"), "");

    EXPECT_EQ(ko::TFileInfo().getString("FileVersion"), VERDIMET_VERSION);
}

}  // namespace
