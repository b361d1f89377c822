#include "foundation/log.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_F(LogTest, ANewRunStartsAfreshAndKeepsThePreviousLogOnce) {
    for (const char* run : {"first run\n", "second run\n", "third run\n"}) {
        ASSERT_TRUE(ko::logOpen("logfile.log"));
        ko::logMessage("%s", run);
    }
    ko::logClose();
    EXPECT_EQ(body(readFile("logfile.log")), "third run\nLogFile terminated");
    EXPECT_EQ(body(readFile("logfile.log.1")), "second run\n");
    EXPECT_EQ(ko::logFile(), "");  // closed: standard output
}

// A second program started beside a running one (the desktop program twice, or the command
// line in the same folder) must neither shrink nor replace the first one's log: the first writes
// through a mapping of the file, and a file cut under it kills it.
TEST_F(LogTest, ALogThatAnotherProgramWritesIsLeftAloneAndTheSecondWritesItsOwn) {
    const std::string path = dir.file("logfile.log");
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ko::logOpen(path.c_str());
        ko::logMessage("first program\n");
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        (void)!read(go[0], &byte, 1);
        logLines(2 * ko::TMappedLog::kFirstStep);  // on into a second step of the mapping
        ko::logClose();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    ASSERT_TRUE(ko::logOpen(path.c_str()));
    ko::logMessage("second program\n");
    const std::string own = dir.file("logfile-" + std::to_string(getpid()) + ".log");
    EXPECT_EQ(ko::logFile(), own);
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ko::logClose();

    const std::string firstLog = body(readFile(path));
    EXPECT_EQ(firstLog.rfind("first program\nline 0 xxx", 0), 0u) << firstLog.substr(0, 80);
    EXPECT_EQ(firstLog.substr(firstLog.size() - 18), "LogFile terminated");
    EXPECT_EQ(body(readFile(own)), "second program\nLogFile terminated");
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));  // nothing of the first was moved
}

TEST_F(LogTest, TheLogLivesInTheUsersStateFolder) {
    testing_support::ScopedEnvironment state("XDG_STATE_HOME", dir.file("state").c_str());
    EXPECT_EQ(ko::defaultLogFile(), dir.file("state/verdimet/logfile.log"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("state/verdimet")));
    ASSERT_TRUE(ko::logOpen(ko::defaultLogFile().c_str()));
    EXPECT_EQ(ko::logFile(), dir.file("state/verdimet/logfile.log"));
    EXPECT_FALSE(std::filesystem::exists("logfile.log"));  // nothing in the working folder
}

TEST_F(LogTest, ADeviceTakesTheLogToo) {
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(ko::logOpen("/dev/null"));
        ko::logMessage("dropped by the device\n");
        EXPECT_TRUE(ko::logIsOpen());
        EXPECT_EQ(ko::logFile(), "/dev/null");
    }
    EXPECT_TRUE(std::filesystem::exists("/dev/null"));  // never moved aside as a previous log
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
