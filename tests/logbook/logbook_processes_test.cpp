// Two programs on one logbook, a program killed in the middle of an add, a disk that fills up:
// the logbook is either as before or as after an add, never in between, and never "locked".
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "logbook/logbook.h"
#include "logbook/logbook_fixture.h"

namespace verdimet {
namespace {

using testing_support::errorText;
using testing_support::fieldRecord;
using testing_support::kFieldValues;
using testing_support::LogbookTest;

class LogbookProcessesTest : public LogbookTest {
  protected:
    // Runs body in a child process; its exit status is 0 when body returned, 1 when it threw
    // (the error on stderr).
    pid_t inChild(const std::function<void()>& body) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        int status = 0;
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            status = 1;
        }
        _exit(status);
    }
    static int exitStatus(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int64_t measurements() {
        TLogbook logbook(path, false);
        TLogbookFilter all;
        all.flagged = TFlaggedRows::shown;
        return logbook.count(all);
    }

    std::string path = dir.file("logbook.sqlite");
};

TEST_F(LogbookProcessesTest, AnAddKilledHalfwayLeavesTheLogbookAsItWas) {
    {
        TLogbook logbook(path);
        auto first = fieldRecord(1);
        add(logbook, first);
    }
    int halfway[2];
    ASSERT_EQ(pipe(halfway), 0);
    const pid_t child = inChild([&] {
        TLogbook logbook(path);
        auto second = fieldRecord(2);
        add(logbook, second, "Verdimet-1", [&](size_t done, size_t) {
            if (done == 3) {
                const char byte = 1;
                (void)!write(halfway[1], &byte, 1);
                pause();  // killed here, with three values written and not committed
            }
        });
    });
    char byte = 0;
    ASSERT_EQ(read(halfway[0], &byte, 1), 1);
    kill(child, SIGKILL);
    EXPECT_EQ(exitStatus(child), -1);
    close(halfway[0]);
    close(halfway[1]);

    TLogbook logbook(path);
    EXPECT_EQ(logbook.count({}), kFieldValues);
    TSqlStatement check(logbook.database(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
    auto second = fieldRecord(2);
    EXPECT_EQ(add(logbook, second).added, kFieldValues);
}

// Both start on a file that is not there yet, so that they also make its schema at once.
TEST_F(LogbookProcessesTest, TwoProgramsAddingAtOnceBothSucceed) {
    constexpr int kDays = 12;
    auto adder = [&](int firstDay, const char* instrument) {
        return inChild([&, firstDay, instrument] {
            for (int day = firstDay; day < firstDay + kDays; ++day) {
                TLogbook logbook(path);
                auto record = fieldRecord(day);
                add(logbook, record, instrument);
            }
        });
    };
    const pid_t a = adder(1, "Verdimet-1");
    const pid_t b = adder(1, "Verdimet-2");
    EXPECT_EQ(exitStatus(a), 0);
    EXPECT_EQ(exitStatus(b), 0);
    EXPECT_EQ(measurements(), 2 * kDays * kFieldValues);
}

TEST_F(LogbookProcessesTest, AFullDiskLeavesTheLogbookAsItWas) {
    TLogbook logbook(path);
    auto first = fieldRecord(1);
    add(logbook, first);
    // No room for more than a page or two.
    const int64_t pages = logbook.database().queryInteger("PRAGMA page_count");
    logbook.database().exec(ko::formatText("PRAGMA max_page_count = %d", int(pages) + 1).c_str());
    auto many = fieldRecord(2);
    for (int day = 3; day < 28; ++day) {
        auto more = fieldRecord(day);
        many->append(more.get());
    }
    EXPECT_EQ(errorText([&] { add(logbook, many); }),
              "Cannot write the logbook '" + path +
                  "': database or disk is full; free some space on the disk and try again");
    EXPECT_EQ(logbook.count({}), kFieldValues);
}

}  // namespace
}  // namespace verdimet
