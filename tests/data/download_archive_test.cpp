/*
 * Exercises TDownloadArchive, which keeps each downloaded memory image in a folder under a name
 * built from local time, instrument identity and format. newMeasurements compares a download with
 * the images kept before and takes only the measurements not yet downloaded. Partial images of
 * broken downloads are kept, but that comparison passes over them. newPartText turns the result
 * into a message for the user.
 */
#include "data/download_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/image_builder.h"
#include "data/records.h"
#include "data/value_kinds.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::ImageBuilder;
using testing_support::readBytes;
using testing_support::TempDir;

namespace verdimet {
namespace {

// Four measurements; the first `count` of them as the instrument held them earlier.
Bytes measurements(int count) {
    // Each measurement is a time stamp and one Fo entry, built the same way for any count, so
    // measurements(2) is a byte prefix of measurements(4); the tests rely on this to model an
    // instrument whose memory only grew.
    ImageBuilder image;
    for (int i = 0; i < count; ++i)
        image.time(10, i).fo(1200 + i, 200);
    return image.bytes;
}

// A fixed local noon; tm_mon counts from zero, and tm_isdst = -1 lets mktime decide daylight
// saving, so the time part of each name below reads 120000.
std::time_t noon() {
    struct tm t {};
    t.tm_year = 2024 - 1900, t.tm_mon = 4, t.tm_mday = 14, t.tm_hour = 12;
    t.tm_isdst = -1;
    return mktime(&t);
}

TEST(DownloadArchiveTest, KeepsEveryImageUnderADatedNameNeverReplacingOne) {
    TempDir dir;
    const TDownloadArchive archive(dir.file("data/verdimet/downloads"));
    const Bytes image = measurements(2);
    // The name joins date, hhmmss, identity and format, and the folders of the archive path are
    // made as needed.
    const std::string first = archive.keep(image, "Verdimet-10452", 14, noon());
    EXPECT_EQ(first,
              dir.file("data/verdimet/downloads/2024-05-14_120000_Verdimet-10452_format14.img"));
    EXPECT_EQ(readBytes(first), image);
    // The same second again, and an identity that is no file name.
    EXPECT_EQ(archive.keep({1}, "Verdimet-10452", 14, noon()),
              dir.file("data/verdimet/downloads/2024-05-14_120000_Verdimet-10452_format14-2.img"));
    // Each of the six characters of ../../ and the space become '_', so the identity cannot lead
    // out of the folder.
    EXPECT_EQ(archive.keep({}, "../../x y", 12, noon()),
              dir.file("data/verdimet/downloads/2024-05-14_120000_______x_y_format12.img"));
    EXPECT_EQ(readBytes(first), image);

    const TDownloadArchive nowhere("/proc/verdimet/downloads");
    EXPECT_NE(
        testing_support::errorText([&] {
            nowhere.keep(image, "V", 14);
        }).find("TDownloadArchive::keep -> Cannot make the folder '/proc/verdimet/downloads'"),
        std::string::npos);
}

// The bytes of a download that broke off are kept, under a name that says so; they are never
// taken for an earlier download, whose measurements would then count as downloaded before.
TEST(DownloadArchiveTest, ThePartOfABrokenDownloadIsKeptButIsNoEarlierDownload) {
    TempDir dir;
    const TDownloadArchive archive(dir.file("downloads"));
    const Bytes all = measurements(4);
    const Bytes part = measurements(2);
    // _partial comes after the format, and a repeat in the same second becomes _partial-2.
    const std::string kept = archive.keepPartial(part, "Verdimet-10452", 14, noon());
    EXPECT_EQ(kept, dir.file("downloads/2024-05-14_120000_Verdimet-10452_format14_partial.img"));
    EXPECT_EQ(readBytes(kept), part);
    EXPECT_EQ(archive.keepPartial(part, "Verdimet-10452", 14, noon()),
              dir.file("downloads/2024-05-14_120000_Verdimet-10452_format14_partial-2.img"));

    // Though the kept partial image is a prefix of the full one, newMeasurements passes over it
    // and takes everything as new; the file just kept for this download, given as the third
    // argument, is not counted as earlier either.
    const TNewPart taken = newMeasurements(all, archive, archive.keep(all, "Verdimet-10452", 14));
    EXPECT_EQ(taken.outcome, TNewPart::allNew);
    EXPECT_EQ(taken.image, all);

    // Only _partial or _partial-<digits> right before .img marks a partial image; the word
    // elsewhere or a non-numeric suffix does not.
    for (const auto& [path, partial] : std::vector<std::pair<std::string, bool>>{
             {kept, true},
             {"/a/2024-05-14_120000_V_format14_partial-12.img", true},
             {"/a/2024-05-14_120000_V_format14.img", false},
             {"/a/2024-05-14_120000_V_partial_format14.img", false},
             {"/a/2024-05-14_120000_V_format14_partial-x.img", false},
         })
        EXPECT_EQ(isPartialImage(path), partial) << path;
}

TEST(DownloadArchiveTest, TheFolderFollowsXdgDataHome) {
    // The variable is saved first and restored or removed at the end, so later tests see the
    // environment as before.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data/me", 1);
    EXPECT_EQ(defaultDownloadFolder(), "/data/me/verdimet/downloads");
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the rule says
    EXPECT_EQ(defaultDownloadFolder(),
              std::string(std::getenv("HOME")) + "/.local/share/verdimet/downloads");
    if (saved)
        setenv("XDG_DATA_HOME", before.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(DownloadArchiveTest, OnlyWhatFollowsTheLongestEarlierImageIsNew) {
    TempDir dir;
    const TDownloadArchive archive(dir.file("downloads"));
    const Bytes all = measurements(4);
    // Seven bytes end in the middle of the second measurement's entries, so the earlier image
    // stops at no measurement boundary.
    Bytes cutInside(all.begin(), all.begin() + 7);  // in the middle of the second entry
    Bytes otherStart = all;
    // Flipping one bit of the first entry makes the earlier image no prefix of the download, as
    // after erasing the memory and measuring again.
    otherStart[3] ^= 1;
    Bytes continued = measurements(2);  // the second measurement goes on after the download
    // What follows the two earlier measurements starts with an Fo entry rather than a time stamp,
    // so the second measurement was unfinished when the earlier image was kept and the whole
    // download is taken.
    continued.insert(continued.end(), {3, 0, 5, 0, 1});  // an Fo entry, not a time stamp
    struct Case {
        std::string name;
        std::vector<Bytes> earlier;
        Bytes download;
        TNewPart::Outcome outcome;
        int earlierMeasurements;
        Bytes taken;
    };
    // Worked case: earlier images of 1, 3 and 2 measurements are all prefixes of the four, the
    // longest wins, earlierMeasurements is 3 and only the bytes after measurements(3) are taken.
    const Case cases[] = {
        {"nothing archived", {}, all, TNewPart::allNew, 0, all},
        {"two of four before",
         {measurements(2)},
         all,
         TNewPart::newOnly,
         2,
         Bytes(all.begin() + Bytes::difference_type(measurements(2).size()), all.end())},
        {"the longest earlier image counts",
         {measurements(1), measurements(3), measurements(2)},
         all,
         TNewPart::newOnly,
         3,
         Bytes(all.begin() + Bytes::difference_type(measurements(3).size()), all.end())},
        {"unchanged", {all}, all, TNewPart::nothingNew, 4, {}},
        {"erased and measured anew", {otherStart}, all, TNewPart::allNew, 0, all},
        {"an empty earlier image is no start", {{}}, all, TNewPart::allNew, 0, all},
        {"an earlier image longer than the download",
         {measurements(4)},
         measurements(3),
         TNewPart::allNew,
         0,
         measurements(3)},
        {"ends inside an entry", {cutInside}, all, TNewPart::notAtMeasurement, 0, all},
        {"a measurement went on after it",
         {measurements(2)},
         continued,
         TNewPart::notAtMeasurement,
         2,
         continued},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the folder keeps one case's earlier images from counting in the next.
        std::filesystem::remove_all(archive.folder());
        for (const Bytes& earlier : c.earlier)
            archive.keep(earlier, "V", 14);
        const std::string kept = archive.keep(c.download, "V", 14);
        const TNewPart part = newMeasurements(c.download, archive, kept);
        EXPECT_EQ(part.outcome, c.outcome);
        EXPECT_EQ(part.earlierMeasurements, c.earlierMeasurements);
        EXPECT_EQ(part.image, c.taken);
    }
}

// A leaf-area reference taken in the morning and downloaded then; readings in the afternoon are
// computed against it in the download that takes only them as well.
TEST(DownloadArchiveTest, NewLeafAreaReadingsKeepTheReferencesTheyAreComputedWith) {
    TempDir dir;
    const TDownloadArchive archive(dir.file("downloads"));
    ImageBuilder morning;
    morning.time(9, 0).alai(22, 5000).time(9, 5).fo(1200, 200);
    ImageBuilder afternoon = morning;
    afternoon.time(14, 0).alai(21, 3500).time(14, 5).alai(21, 4000);
    ImageBuilder evening = morning;  // new measurements without a leaf-area reading
    evening.time(18, 0).fo(1300, 200);

    archive.keep(morning.bytes, "V", 14);
    const TNewPart part = newMeasurements(afternoon.bytes, archive);
    ASSERT_EQ(part.outcome, TNewPart::newOnly);
    // The morning's leaf-area reference is earlier, yet it is carried with its time stamp ahead of
    // the afternoon readings, so the new image alone can compute them.
    EXPECT_EQ(part.carriedReferences, 1);
    ImageBuilder expected;
    expected.time(9, 0).alai(22, 5000).time(14, 0).alai(21, 3500).time(14, 5).alai(21, 4000);
    EXPECT_EQ(part.image, expected.bytes);

    TVerdimetRecord14 record(part.image);
    const TALAIValue reading(packTime(TTimeFields{2020, 6, 1, 14, 0, 0}), 3500,
                             record.references());
    // 0.7 is the reading 3500 over the carried reference 5000.
    EXPECT_DOUBLE_EQ(reading.alai(), 0.7);
    EXPECT_NE(newPartText(part).find("with the leaf-area reference they are computed against"),
              std::string::npos)
        << newPartText(part);

    // With no leaf-area reading among the new measurements nothing is carried, and the part is
    // exactly the bytes after the morning image.
    const TNewPart plain = newMeasurements(evening.bytes, archive);
    EXPECT_EQ(plain.carriedReferences, 0);
    EXPECT_EQ(plain.image,
              Bytes(evening.bytes.begin() + Bytes::difference_type(morning.bytes.size()),
                    evening.bytes.end()));
}

TEST(DownloadArchiveTest, TheUserIsToldWhatWasDownloadedBefore) {
    TNewPart part;
    part.earlierFile = "/x/2024-05-14_120000_V_format14.img";
    part.earlierMeasurements = 1;
    part.outcome = TNewPart::newOnly;
    // The message uses the singular for one measurement and names the earlier file without its
    // folder.
    EXPECT_EQ(newPartText(part),
              "1 measurement was downloaded before (2024-05-14_120000_V_format14.img); only the "
              "new ones are taken");
    part.earlierMeasurements = 3;
    part.outcome = TNewPart::nothingNew;
    EXPECT_EQ(newPartText(part),
              "Nothing new: all 3 measurements were downloaded before "
              "(2024-05-14_120000_V_format14.img)");
}

}  // namespace
}  // namespace verdimet
