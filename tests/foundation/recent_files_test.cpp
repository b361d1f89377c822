/*
 * Tests TRecentFiles on an in-memory settings store. The list holds at most eight paths, newest
 * first, each path once. Each change is written through to the store as File1 to File8 under
 * RecentFiles, so a new reader on the same store sees the same list. The tests also cover lists
 * edited by hand and dropping paths whose files no longer exist.
 */
#include "foundation/recent_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace {

using Files = std::vector<std::string>;

TEST(RecentFilesTest, NewestFirstEachOnceAtMostEight) {
    ko::TMemorySettings store;
    ko::TRecentFiles recent(store);
    EXPECT_EQ(recent.files(), Files{});
    // Adding nine paths leaves field9 first and field2 last; field1, the oldest, no longer fits.
    for (int n = 1; n <= 9; ++n)
        recent.add("/data/field" + std::to_string(n) + ".dat");
    const Files nine = recent.files();
    ASSERT_EQ(nine.size(), 8u);
    EXPECT_EQ(nine.front(), "/data/field9.dat");
    EXPECT_EQ(nine.back(), "/data/field2.dat");  // field1 fell off

    // Opened again: it moves to the front and is not listed twice.
    recent.add("/data/field5.dat");
    const Files again = recent.files();
    EXPECT_EQ(again.size(), 8u);
    EXPECT_EQ(again[0], "/data/field5.dat");
    EXPECT_EQ(std::count(again.begin(), again.end(), "/data/field5.dat"), 1);
    // Moving field5 to the front leaves the tail unchanged, because no entry was added.
    EXPECT_EQ(again.back(), "/data/field2.dat");

    recent.remove("/data/field9.dat");
    EXPECT_EQ(recent.files().size(), 7u);
    // An empty path is ignored, so the count stays at 7.
    recent.add("");  // nothing to remember
    EXPECT_EQ(recent.files().size(), 7u);

    // Kept through the store: another reader sees the same list.
    EXPECT_EQ(ko::TRecentFiles(store).files(), recent.files());
    EXPECT_EQ(store.readString(ko::kSettingsKey, "RecentFiles", "File1", ""), "/data/field5.dat");
    // The eighth slot reads back as empty rather than the fallback "x", so a slot with no entry is
    // written empty, not left out.
    EXPECT_EQ(store.readString(ko::kSettingsKey, "RecentFiles", "File8", "x"), "");
}

TEST(RecentFilesTest, AListEditedByHandKeepsItsFirstOfTwinsAndSkipsGaps) {
    ko::TMemorySettings store;
    store.writeString(ko::kSettingsKey, "RecentFiles", "File1", "/a.dat");
    store.writeString(ko::kSettingsKey, "RecentFiles", "File3", "/b.dat");
    store.writeString(ko::kSettingsKey, "RecentFiles", "File5", "/a.dat");
    // Reading skips the missing slots File2 and File4, and the second /a.dat at File5 is dropped
    // because it already appears at File1.
    EXPECT_EQ(ko::TRecentFiles(store).files(), (Files{"/a.dat", "/b.dat"}));
}

TEST(RecentFilesTest, GoneFilesAreDroppedAndNamed) {
    testing_support::TempDir dir;
    const std::filesystem::path folder = dir.path();
    const std::string kept = (folder / "kept.dat").string();
    const std::string gone = (folder / "gone.dat").string();
    std::ofstream(kept) << "x";
    ko::TMemorySettings store;
    ko::TRecentFiles recent(store);
    recent.add(kept);
    recent.add(gone);
    recent.add((folder / "missing-folder" / "also-gone.dat").string());
    // dropGone returns the removed paths in list order, newest first; a missing file and a file in
    // a missing folder both count as gone.
    EXPECT_EQ(recent.dropGone(),
              (Files{(folder / "missing-folder" / "also-gone.dat").string(), gone}));
    EXPECT_EQ(recent.files(), Files{kept});
    // With the gone entries already removed, a second call finds nothing.
    EXPECT_EQ(recent.dropGone(), Files{});
}

}  // namespace
