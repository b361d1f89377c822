#include "foundation/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/csv.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::errorText;
using testing_support::readFile;

namespace {

size_t filesIn(const std::filesystem::path& folder) {
    size_t count = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        (void)entry, ++count;
    return count;
}

void writeText(ko::TStream& stream, const std::string& text) {
    stream.write(text.data(), int(text.size()));
}

TEST(SafeFileTest, NewFilesNeverReplaceAnother) {
    testing_support::TempDir dir;
    const std::string folder = dir.path().string();
    auto create = [&](const std::string& text) {
        return ko::createNewFile(folder, "2024-05-01", ".img",
                                 [&](ko::TStream& stream) { writeText(stream, text); });
    };
    EXPECT_EQ(create("first"), folder + "/2024-05-01.img");
    EXPECT_EQ(create("second"), folder + "/2024-05-01-2.img");
    EXPECT_EQ(create("third"), folder + "/2024-05-01-3.img");
    EXPECT_EQ(readFile("2024-05-01.img"), "first");
    EXPECT_EQ(readFile("2024-05-01-2.img"), "second");
    EXPECT_EQ(filesIn(dir.path()), 3u);  // no temporary file left behind

    // A writer that fails leaves no file at all.
    EXPECT_EQ(errorText([&] {
                  ko::createNewFile(folder, "failed", ".img", [](ko::TStream& stream) {
                      writeText(stream, "half");
                      ko::raiseError("image -> gone");
                  });
              }),
              "image -> gone");
    EXPECT_EQ(filesIn(dir.path()), 3u);
    EXPECT_EQ(errorText([&] { ko::createNewFile(folder + "/none", "a", ".img", {}); }),
              "TFStream::open -> Cannot open file '" + folder + "/none/a.img'");
}

TEST(CsvWriterTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        std::string field;
        std::string written;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"Grün 21.5°C", "Grün 21.5°C"},
    };
    for (const Case& c : cases) {
        ko::TMStream stream;
        {
            ko::TCsvWriter csv(stream);
            csv.field(c.field);
            csv.field(-12);
            csv.endRow();
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()),
                  c.written + ",-12\r\n")
            << c.field;
    }
}

}  // namespace
