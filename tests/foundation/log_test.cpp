#include "foundation/log.h"

#include <gtest/gtest.h>

#include <regex>

#include "foundation/fileinfo.h"
#include "foundation/version.h"
#include "support/test_support.h"

using testing_support::errorText;
using testing_support::readFile;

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
