// Data files of every class name a file can carry, the oldest included, written byte by byte
// from the format tables by the test's own builder, each decoded by verdimet-cli and compared
// whole with the decode recorded beside it; and one broken file per way a file can be broken,
// each with the one line that says so.
//
// The files are committed in golden/ beside this test. The test first checks that the builder
// still writes each of them byte for byte, so the files and the tables they come from cannot
// drift apart. VERDIMET_UPDATE_GOLDEN=1 writes them and the recorded decodes anew: read the
// difference before committing it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "cli/cli_runner.h"
#include "data/image_builder.h"
#include "data/one_protocol_config.h"
#include "data/timestamp.h"
#include "support/datafile_builder.h"

using testing_support::CliRun;
using testing_support::DataFileBuilder;
using testing_support::ImageBuilder;
using testing_support::kCliErrorData;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::seriesProgram;
using testing_support::TempDir;
using testing_support::writeFile;
using testing_support::writeOneProtocolConfig;

namespace verdimet {
namespace {

const std::string kGoldenFolder = std::string(VERDIMET_SOURCE_DIR) + "/tests/cli/golden/";

TPackedTime at(int hour, int minute, int second = 0) {
    return packTime(TTimeFields{2020, 6, 1, hour, minute, second});
}

// A protocol measurement of one sample, 42: the configuration reports it as "Peak".
ImageBuilder& measurement(ImageBuilder& image, TPackedTime time) {
    return image.time(time).protocol("ONE", seriesProgram(1)).data(13, {0, 0, 0, 42});
}

// The oldest generation's image: floats in the machine's (little-endian) order.
std::vector<uint8_t> legacyImage(const std::vector<float>& items) {
    ImageBuilder image;
    for (float item : items)
        image.le32f(item);
    return image.bytes;
}

const DataFileBuilder::Fix kFixAt9 = {at(9, 0, 30), 48, 12.3456, 'N', 16, 22.0, 'W'};
// N = K1 + (K0 - K1) / (1 + (reading / K2)^K3): a reading of 10 gives 3.00.
const DataFileBuilder::NEntry kMaize = {2,      "Maize", "Leaf", "N [%]",
                                        "NDVI", "1.2",   1,      {1.0f, 5.0f, 10.0f, 2.0f}};

struct GoldenFile {
    const char* name;  // of the file in golden/, without ".dat"
    std::function<std::string()> build;
};

// One file per class name a data file can carry.
const std::vector<GoldenFile>& goldenFiles() {
    static const std::vector<GoldenFile> files = {
        // The oldest generation: an image of floats, Ft items stored as Ft + 10.
        {"TVerdimetRecord",
         [] {
             return DataFileBuilder("TVerdimetRecord")
                 .image(legacyImage({410.0f, 0.75f, -1.0f, -2.0f}))
                 .bytes;
         }},
        {"TVerdimetRecord10",
         [] {
             ImageBuilder image;
             measurement(image, at(9, 0)).time(at(9, 5)).fo(1200, 300);
             return DataFileBuilder("TVerdimetRecord10").image(image.bytes).bytes;
         }},
        // A sibling product's name, read as a TVerdimetRecord10.
        {"TSolivet",
         [] {
             return DataFileBuilder("TSolivet")
                 .image(ImageBuilder().time(at(9, 5)).fo(1200, 300).time(at(9, 10)).par(850).bytes)
                 .bytes;
         }},
        // Read as a TVerdimetRecord11.
        {"TVerdimetRecord10a",
         [] {
             ImageBuilder image;
             measurement(image, at(9, 0)).time(at(9, 10)).par(850);
             return DataFileBuilder("TVerdimetRecord10a")
                 .image(image.bytes)
                 .descriptions({"leaf 1", ""}, "10a notes")
                 .bytes;
         }},
        {"TVerdimetRecord11",
         [] {
             return DataFileBuilder("TVerdimetRecord11")
                 .image(ImageBuilder()
                            .time(at(9, 5))
                            .fo(1200, 300)
                            .time(at(9, 20))
                            .floatEntry(48, 21.5f)
                            .bytes)
                 .descriptions({"", "warm"}, "")
                 .bytes;
         }},
        {"TVerdimetRecord12",
         [] {
             return DataFileBuilder("TVerdimetRecord12")
                 .image(ImageBuilder().time(at(9, 30)).n(2, 10.0f).time(at(9, 35)).n(7, 30).bytes)
                 .descriptions({"maize", "no table"}, "N readings")
                 .nTable({kMaize})
                 .bytes;
         }},
        {"TVerdimetRecord13",
         [] {
             ImageBuilder image;
             measurement(image, at(9, 0)).time(at(9, 10)).par(850);
             // A description in the instrument's Windows Latin-1: "Grün".
             return DataFileBuilder("TVerdimetRecord13")
                 .image(image.bytes)
                 .descriptions({"Gr\xFCn", ""}, "field 3")
                 .nTable({})
                 .gps({kFixAt9})
                 .bytes;
         }},
        // The current version: an ALAI reading interpolates between the references.
        {"TVerdimetRecord14",
         [] {
             ImageBuilder image;
             image.time(at(8, 0)).alai(22, 1000).time(at(10, 0)).alai(22, 2000);
             image.time(at(9, 0)).alai(21, 500);
             measurement(image, at(9, 1));
             return DataFileBuilder("TVerdimetRecord14")
                 .image(image.bytes)
                 .descriptions({"", "", "shade", "sun"}, "two references")
                 .nTable({kMaize})
                 .gps({kFixAt9})
                 .bytes;
         }},
    };
    return files;
}

bool updating() {
    const char* update = std::getenv("VERDIMET_UPDATE_GOLDEN");
    return update && *update && std::string(update) != "0";
}

class GoldenFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeOneProtocolConfig("conf", "ONE", seriesProgram(1),
                               "<FORMULA var=\"Peak\" term=\"F{11}\" accuracy=\"1\"/>");
    }
    // The committed file: checked against what the builder writes, or written anew.
    std::string committed(const std::string& name, const std::string& built) {
        const std::string path = kGoldenFolder + name;
        if (updating()) writeFile(path, built);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(readFile(path), built) << path << " is not what the builder writes";
        return path;
    }
    CliRun decode(const std::string& path) {
        return runCli({"--config", "conf", "decode", "--json", path});
    }

    TempDir dir;
};

}  // namespace

TEST_F(GoldenFileTest, EveryStoredVersionDecodesAsRecorded) {
    for (const GoldenFile& file : goldenFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = committed(std::string(file.name) + ".dat", file.build());
        const CliRun run = decode(path);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string expected = kGoldenFolder + file.name + ".json";
        if (updating()) writeFile(expected, run.out);
        EXPECT_EQ(run.out, readFile(expected));
    }
}

}  // namespace verdimet

namespace verdimet {
namespace {

// A current-version file up to the N-table: image, descriptions and notes.
DataFileBuilder upToTheTable() {
    return DataFileBuilder("TVerdimetRecord14")
        .image(ImageBuilder().time(at(9, 10)).par(850).bytes)
        .descriptions({"leaf"}, "notes");
}

struct BrokenFile {
    const char* name;  // of the file in golden/broken/, without ".dat"
    std::function<std::string()> build;
    const char* error;  // the line on standard error
};

// One file per way a data file can be broken.
const std::vector<BrokenFile>& brokenFiles() {
    static const std::vector<BrokenFile> files = {
        {"empty", [] { return std::string(); },
         "File not contain valid data: 'empty.dat' (the file is empty)"},
        {"name-without-end", [] { return std::string("TVerdimetRecord14"); },
         "File not contain valid data: 'name-without-end.dat' (the file ends before the "
         "measurements)"},
        {"name-too-long", [] { return DataFileBuilder(std::string(300, 'T')).int32(0).bytes; },
         "File not contain valid data: 'name-too-long.dat' (it is no Verdimet data file: it begins "
         "with \"TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT...\")"},
        {"binary",
         [] {
             std::string bytes = "\x89PNG\r\n\x1A\n";
             for (int i = 0; i < 120; ++i)
                 bytes += char(i * 37 % 251 + 1);
             return bytes + std::string(1, '\0') + "\x01\x02";
         },
         "File not contain valid data: 'binary.dat' (it is no Verdimet data file: it begins with "
         "\"\\x89PNG\\x0D\\x0A\\x1A\\x0A\\x01&Kp\\x95\\xBA\\xDF\\x09.Sx\\x9D\\xC2\\xE7\\x116["
         "\\x80\\xA5\\xCA\\xEF\\x19>c\\x88\\xAD\\xD2\\xF7!Fk\\x90...\")"},
        {"unknown-name",
         [] {
             return DataFileBuilder("TVerdimetRecord15").image({1, 2, 3}).bytes;
         },
         "File not contain valid data: 'unknown-name.dat' (it holds a \"TVerdimetRecord15\", which "
         "this program cannot read)"},
        {"image-length-negative",
         [] { return DataFileBuilder("TVerdimetRecord10").int32(-1).bytes; },
         "File not contain valid data: 'image-length-negative.dat' (the file is damaged: it gives "
         "the measurements a negative size (-1))"},
        {"image-beyond-the-end",
         [] {
             return DataFileBuilder("TVerdimetRecord10").int32(1000).raw({1, 0, 0, 0, 0}).bytes;
         },
         "File not contain valid data: 'image-beyond-the-end.dat' (the record says 1000 bytes of "
         "measurements, the file holds 5 bytes)"},
        {"description-count-negative",
         [] {
             return DataFileBuilder("TVerdimetRecord11")
                 .image(ImageBuilder().time(at(9, 10)).par(850).bytes)
                 .int32(-5)
                 .bytes;
         },
         "File not contain valid data: 'description-count-negative.dat' (the file is damaged: it "
         "gives the descriptions and notes a negative size (-5))"},
        {"description-count-beyond-the-end",
         [] {
             return DataFileBuilder("TVerdimetRecord11")
                 .image(ImageBuilder().time(at(9, 10)).par(850).bytes)
                 .int32(1000)
                 .string("leaf")
                 .bytes;
         },
         "File not contain valid data: 'description-count-beyond-the-end.dat' (the record says "
         "1000 descriptions, the file holds 5 bytes)"},
        // Cut exactly between two sections: each one a record needs is there in full.
        {"descriptions-missing",
         [] {
             return DataFileBuilder("TVerdimetRecord11")
                 .image(ImageBuilder().time(at(9, 10)).par(850).bytes)
                 .bytes;
         },
         "File not contain valid data: 'descriptions-missing.dat' (the file ends before the "
         "descriptions and notes)"},
        {"notes-cut",
         [] {
             std::string file = DataFileBuilder("TVerdimetRecord11")
                                    .image(ImageBuilder().time(at(9, 10)).par(850).bytes)
                                    .descriptions({"leaf"}, "notes")
                                    .bytes;
             return file.substr(0, file.size() - 1);
         },
         "File not contain valid data: 'notes-cut.dat' (the file ends in the middle of the "
         "descriptions and notes)"},
        {"gps-missing", [] { return upToTheTable().nTable({kMaize}).bytes; },
         "File not contain valid data: 'gps-missing.dat' (the file ends before the GPS positions)"},
        {"table-without-end",
         [] {
             std::string file = upToTheTable().nTable({kMaize}).bytes;
             return file.substr(0, file.size() - 1);
         },
         "File not contain valid data: 'table-without-end.dat' (the file ends in the middle of the "
         "N-table)"},
        {"table-entry-cut",
         [] {
             std::string file = upToTheTable().nTable({kMaize}).bytes;
             return file.substr(0, file.size() - 7);
         },
         "File not contain valid data: 'table-entry-cut.dat' (the file ends in the middle of the "
         "N-table)"},
        {"gps-count-beyond-the-end",
         [] {
             std::string file = upToTheTable().nTable({}).gps({kFixAt9}).bytes;
             file[file.size() - 34] = 3;  // the count: three fixes, where one is
             return file;
         },
         "File not contain valid data: 'gps-count-beyond-the-end.dat' (the record says 3 GPS "
         "positions, the file holds 30 bytes)"},
        {"gps-fix-cut",
         [] {
             std::string file = upToTheTable().nTable({}).gps({kFixAt9}).bytes;
             return file.substr(0, file.size() - 5);
         },
         "File not contain valid data: 'gps-fix-cut.dat' (the record says 1 GPS position, the file "
         "holds 25 bytes)"},
        {"image-invalid-tag",
         [] {
             return DataFileBuilder("TVerdimetRecord13")
                 .image(ImageBuilder().time(at(9, 10)).par(850).byte(5).bytes)
                 .descriptions({"leaf"}, "")
                 .nTable({})
                 .gps({})
                 .bytes;
         },
         "TVmData::parseData() -> unknown ID 5"},
        // A time stamp cut after the first of its four bytes.
        {"image-entry-cut",
         [] {
             return DataFileBuilder("TVerdimetRecord13")
                 .image(ImageBuilder().time(at(9, 10)).par(850).byte(1).byte(0x30).bytes)
                 .descriptions({"leaf"}, "")
                 .nTable({})
                 .gps({})
                 .bytes;
         },
         "TVmData::parseData() -> truncated ID 1 at offset 8"},
    };
    return files;
}

}  // namespace

TEST_F(GoldenFileTest, EveryWayAFileCanBeBrokenIsOneClearLine) {
    std::filesystem::create_directories(kGoldenFolder + "broken");
    for (const BrokenFile& file : brokenFiles()) {
        SCOPED_TRACE(file.name);
        const std::string name = std::string(file.name) + ".dat";
        // Opened under its own name here, so that the message does not depend on the folder.
        writeFile(name, readFile(committed("broken/" + name, file.build())));
        const CliRun run = decode(name);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("verdimet-cli: ") + file.error + "\n");
        EXPECT_EQ(run.out, "");
        // An image that cannot be decoded is kept whole beside the log, not where the user is.
        EXPECT_EQ(std::filesystem::exists(kCliErrorData),
                  std::string(file.error).rfind("TVmData::parseData()", 0) == 0);
        EXPECT_FALSE(std::filesystem::exists("error-data.bin"));
        std::filesystem::remove(kCliErrorData);
    }
}

}  // namespace verdimet
