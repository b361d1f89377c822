/*
 * Checks that the user's data and state folders follow XDG_DATA_HOME and XDG_STATE_HOME when they
 * hold an absolute path, and otherwise fall back on HOME's .local/share and .local/state, with
 * verdimet appended in every case.
 */
#include "foundation/user_folders.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using testing_support::ScopedEnvironment;

namespace {

TEST(UserFoldersTest, FollowTheXdgVariablesAndFallBackOnHome) {
    struct Case {
        const char* xdgHome;
        const char* home;
        std::string data, state;
    };
    // Each case gives both XDG variables the same value. A relative or empty value is ignored just
    // like an unset one, and when HOME is unset as well, both folders come out empty.
    const Case cases[] = {
        {"/x", "/home/u", "/x/verdimet", "/x/verdimet"},
        {"relative", "/home/u", "/home/u/.local/share/verdimet", "/home/u/.local/state/verdimet"},
        {"", "/home/u", "/home/u/.local/share/verdimet", "/home/u/.local/state/verdimet"},
        {nullptr, "/home/u", "/home/u/.local/share/verdimet", "/home/u/.local/state/verdimet"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdgHome ? c.xdgHome : "unset") + ", " +
                     (c.home ? c.home : "unset"));
        ScopedEnvironment data("XDG_DATA_HOME", c.xdgHome);
        ScopedEnvironment state("XDG_STATE_HOME", c.xdgHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(ko::userDataFolder(), c.data);
        EXPECT_EQ(ko::userStateFolder(), c.state);
    }
}

}  // namespace
