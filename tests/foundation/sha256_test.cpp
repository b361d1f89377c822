/*
 * Tests the SHA-256 functions against the standard's known digests, against hashing in small
 * pieces, and against hashing a file. Each test runs twice, through a parameter that switches the
 * rounds between the processor's extensions and plain C++. On a processor without the extensions,
 * the extension runs are skipped. TearDown asks for the extensions again so that later tests run
 * in the default mode.
 */
#include "foundation/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

std::string hexOf(const std::string& text) {
    return ko::hexText(ko::sha256(text.data(), text.size()));
}

// Both ways of computing the rounds: the processor's extensions (where it has them) and plain
// C++.
class Sha256Test : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        // The call returns the mode now in force, so asking for true and getting false means the
        // extensions are absent.
        if (ko::useSha256Extensions(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no SHA extensions";
    }
    void TearDown() override { ko::useSha256Extensions(true); }
};
INSTANTIATE_TEST_SUITE_P(Rounds, Sha256Test, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "extensions" : "plain"; });

TEST_P(Sha256Test, GivesTheStandardsTestVectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(hexOf(c.text), c.digest);
    }
}

// Lengths around the 55, 56 and 64 bytes where the padding takes another block, given in
// pieces that cross block boundaries, and a file of the same bytes.
TEST_P(Sha256Test, PiecesAndFilesGiveTheDigestOfTheWhole) {
    TempDir dir;
    // A 64-byte block holds 55 bytes plus the 0x80 byte and the 8-byte length (55 + 1 + 8 = 64),
    // while 56 bytes need a second block. 119 and 120 are the same edge one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        SCOPED_TRACE(length);
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += char('a' + i % 26);
        ko::TSha256 hash;
        // Steps of 7 never line up with 64, so pieces cross block boundaries. The last piece is
        // cut to what remains: 55 bytes give seven pieces of 7 and one of 6.
        for (size_t at = 0; at < length; at += 7)
            hash.update(text.data() + at, std::min<size_t>(7, length - at));
        const std::string whole = hexOf(text);
        EXPECT_EQ(ko::hexText(hash.finish()), whole);
        testing_support::writeFile("bytes.bin", text);
        EXPECT_EQ(ko::hexText(ko::sha256File("bytes.bin")), whole);
    }
    EXPECT_EQ(testing_support::errorText([] { ko::sha256File("missing.bin"); }),
              "Cannot read file 'missing.bin' (No such file or directory)");
}

}  // namespace
