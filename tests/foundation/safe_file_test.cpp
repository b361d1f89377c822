/*
 * Tests writing files so that a target appears or changes only once its writer has finished and
 * the disk has confirmed both the file and its folder. createNewFile never overwrites an existing
 * file: on a name clash it adds -2, -3 to the base name. replaceFile hands its writer a stream,
 * while replaceFileByPath hands its writer a temporary path. All of them leave no temporary file
 * behind. A test-local fsync can be set to fail on files or on folders, and it counts the folder
 * syncs. This shows which failures are reported and what each one leaves on disk.
 */
#include "foundation/safe_file.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/csv.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::errorText;
using testing_support::readFile;

// This program's fsync stands in front of the C library's, so that a test can have the disk fail
// to confirm a file or a folder, and see which were synced.
namespace {
// Which fsync calls the override fails: none, those on regular files, or those on folders.
enum class FailSync { never, files, folders };
FailSync failSync = FailSync::never;
// Counts fsync calls made on folders; a test resets it before the write it checks.
int foldersSynced = 0;
}  // namespace

extern "C" int fsync(int fd) {
    // RTLD_NEXT finds the next fsync after this program's own, that is the C library's; it is
    // looked up once, on the first call.
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info {};
    // If fstat fails, the descriptor is treated as a file, not a folder.
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    foldersSynced += folder;
    if ((failSync == FailSync::files && !folder) || (failSync == FailSync::folders && folder)) {
        // EIO is what gives the "Input/output error" text in the expected messages.
        errno = EIO;
        return -1;
    }
    return real(fd);
}

namespace {

// Counts the entries in a folder, to show that no temporary file was left behind.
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
    // The first file gets the bare name, then each clash adds the next suffix: -2, -3.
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
    // The failed writer left no file, not even a partial one, so the count is still three.
    EXPECT_EQ(filesIn(dir.path()), 3u);
    // Opening the file in a folder that does not exist fails, and the error names the full path.
    EXPECT_EQ(errorText([&] { ko::createNewFile(folder + "/none", "a", ".img", {}); }),
              "TFStream::open -> Cannot open file '" + folder + "/none/a.img'");
}

// A file is only as safe as the disk says: the erase of an instrument's memory relies on its
// download being kept, so a file or a name the disk did not confirm is a failure.
TEST(SafeFileTest, WhatTheDiskDoesNotConfirmIsAFailure) {
    testing_support::TempDir dir;
    const std::string folder = dir.path().string();
    const std::function<void()> replace = [] {
        ko::replaceFile("kept.csv", [](ko::TStream& stream) { writeText(stream, "new"); });
    };
    const std::function<void()> create = [&] {
        ko::createNewFile(folder, "image", ".img",
                          [](ko::TStream& stream) { writeText(stream, "new"); });
    };
    struct Case {
        const char* name;
        FailSync fail;
        bool creates;       // createNewFile, else replaceFile
        std::string error;  // "<no error>" for none
        std::string keptAfter;
        bool imageAfter;  // the new file has its name
    };
    const std::string none = "<no error>";
    // An unconfirmed file leaves kept.csv as "old" and no image. An unconfirmed folder comes after
    // the rename, so replace leaves "new" and create leaves image.img, yet both raise an error.
    const Case cases[] = {
        {"replaced", FailSync::never, false, none, "new", false},
        {"created", FailSync::never, true, none, "old", true},
        {"replaced, file unconfirmed", FailSync::files, false,
         "replaceFile -> Cannot write file 'kept.csv' to the disk: Input/output error", "old",
         false},
        {"created, file unconfirmed", FailSync::files, true,
         "createNewFile -> Cannot write file '" + folder +
             "/image.img' to the disk: Input/output error",
         "old", false},
        {"replaced, folder unconfirmed", FailSync::folders, false,
         "replaceFile -> Cannot write the folder of 'kept.csv' to the disk: Input/output error",
         "new", false},
        {"created, folder unconfirmed", FailSync::folders, true,
         "createNewFile -> Cannot write the folder of '" + folder +
             "/image.img' to the disk: Input/output error",
         "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image is removed before each case, so createNewFile always uses image.img and never
        // adds a suffix.
        std::filesystem::remove_all(dir.path() / "image.img");
        // The "old" text is written before the failure is set, so this write itself succeeds.
        ko::replaceFile("kept.csv", [](ko::TStream& stream) { writeText(stream, "old"); });
        // Reset after the setup write, whose own folder sync must not be counted.
        foldersSynced = 0;
        failSync = c.fail;
        const std::string error = errorText(c.creates ? create : replace);
        // Turned off again at once, so the next case's setup write succeeds.
        failSync = FailSync::never;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile("kept.csv"), c.keptAfter);
        if (c.error == none) {
            // Each write that succeeds syncs its folder exactly once.
            EXPECT_EQ(foldersSynced, 1);  // the new name went to the disk
        }
        EXPECT_EQ(std::filesystem::exists(dir.path() / "image.img"), c.imageAfter);
        // kept.csv is always there, plus image.img when the case leaves it.
        EXPECT_EQ(filesIn(dir.path()), c.imageAfter ? 2u : 1u);  // no temporary file left
    }
}

// Through a stream or by the temporary file's name: the target changes only when the writer
// finished, and no temporary file stays behind either way.
TEST(SafeFileTest, AReplacedFileChangesOnlyWhenTheWriterFinished) {
    using Replace =
        std::function<void(const std::string& path, const std::string& text, bool fail)>;
    // The same checks run for a writer given a stream and for one given a temporary path it writes
    // itself.
    const std::pair<const char*, Replace> ways[] = {
        {"stream",
         [](const std::string& path, const std::string& text, bool fail) {
             ko::replaceFile(path, [&](ko::TStream& stream) {
                 writeText(stream, text);
                 if (fail) ko::raiseError("writer -> gone");
             });
         }},
        {"path",
         [](const std::string& path, const std::string& text, bool fail) {
             ko::replaceFileByPath(path, [&](const std::string& temporary) {
                 // The writer gets a path of its own, never the target.
                 EXPECT_NE(temporary, path);
                 std::ofstream(temporary, std::ios::trunc) << text;
                 if (fail) ko::raiseError("writer -> gone");
             });
         }},
    };
    for (const auto& [name, replace] : ways) {
        SCOPED_TRACE(name);
        testing_support::TempDir dir;
        replace("out.txt", "first", false);
        EXPECT_EQ(readFile("out.txt"), "first");
        replace("out.txt", "second", false);
        EXPECT_EQ(readFile("out.txt"), "second");
        EXPECT_EQ(errorText([&] { replace("out.txt", "half", true); }), "writer -> gone");
        // The failed writer's "half" text never reached out.txt.
        EXPECT_EQ(readFile("out.txt"), "second");
        EXPECT_EQ(filesIn(dir.path()), 1u);
        // A missing folder fails at the open, in both ways.
        EXPECT_EQ(errorText([&] { replace("none/out.txt", "x", false); }),
                  "TFStream::open -> Cannot open file 'none/out.txt'");
        failSync = FailSync::files;
        // A file the disk did not confirm is an error, and the target keeps "second".
        EXPECT_EQ(errorText([&] { replace("out.txt", "unconfirmed", false); }),
                  "replaceFile -> Cannot write file 'out.txt' to the disk: Input/output error");
        failSync = FailSync::never;
        EXPECT_EQ(readFile("out.txt"), "second");
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
}

// Only a comma, a quote, CR or LF makes a field quoted, and inner quotes are doubled. An empty
// field and non-ASCII text stay bare. The number -12 follows as a second field, and the row ends
// with CR LF.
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
