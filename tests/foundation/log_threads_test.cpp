// The log written from several threads at once, as the device link's workers and the UI thread
// do: every message stays whole and none is lost, also while the file grows.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/mapped_log.h"
#include "support/test_support.h"

namespace {

TEST(LogThreadsTest, MessagesOfSeveralThreadsStayWholeWhileTheFileGrows) {
    testing_support::TempDir dir;
    ko::logDetach();
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    constexpr int kThreads = 4;
    const std::string payload(200, 'p');
    const int perThread = int(2 * ko::TMappedLog::kFirstStep / (kThreads * payload.size())) + 1;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                ko::logMessage("thread %d message %d %s\n", t, i, payload.c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    ko::logClose();

    std::istringstream log(testing_support::readFile("logfile.log"));
    std::string line;
    std::map<int, int> next;  // per thread, the number of the message expected next
    int seen = 0;
    while (std::getline(log, line)) {
        int t = -1, i = -1;
        char rest[256] = "";
        if (std::sscanf(line.c_str(), "thread %d message %d %255s", &t, &i, rest) != 3) continue;
        ASSERT_EQ(rest, payload) << line;
        ASSERT_EQ(i, next[t]++) << "thread " << t;
        ++seen;
    }
    EXPECT_EQ(seen, kThreads * perThread);
    ko::logDetach();
}

}  // namespace
