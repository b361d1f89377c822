/*
 * Checks how the results of a download, an erase and a firmware write become reports that carry a
 * gravest severity, a failed flag and lines of text. Each download case starts from a successful
 * run with an archive path, changes only the fields of one outcome, and compares the text of the
 * lines at info weight or above. The expected texts embed TResult::failed(...).text(), so they fix
 * the report's wording around each failure but not the failure's own words. kWords supplies the
 * command name and the advice that the reports quote.
 */
#include "device/operation_report.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdimet {
namespace {

const TReportWords kWords{"Erase Memory", "Save the document now."};

// A successful run kept in the archive, the base that every case changes.
TDownloadRun downloaded() {
    TDownloadRun run;
    run.archived = "/archive/2024-05-14_083815_V_format14.img";
    return run;
}

// One table for every outcome a download can have: what the user reads, how grave it is, and
// whether the command did all it was asked to. The desktop program and the command line both
// read these lines.
TEST(OperationReportTest, EveryDownloadOutcomeIsToldOnceTheGravestFirst) {
    struct Case {
        const char* name;
        std::function<void(TDownloadRun&)> make;
        TSeverity worst;
        bool failed;
        std::string text;  // the lines of at least info weight
    };
    // A plain or an erased download has only detail lines, so its text at info weight is empty.
    const Case cases[] = {
        {"downloaded", [](TDownloadRun&) {}, TSeverity::detail, false, ""},
        {"downloaded and erased", [](TDownloadRun& r) { r.eraseTried = true; }, TSeverity::detail,
         false, ""},
        {"the block failed",
         [](TDownloadRun& r) {
             r.download.failure = TFailure::blockFailed;
             r.download.detail = "block 3";
         },
         TSeverity::error, true,
         "Download failed: " + TResult::failed(TFailure::blockFailed, "block 3").text() +
             ".\nThe memory as read is kept in /archive/2024-05-14_083815_V_format14.img."},
        {"not kept",
         [](TDownloadRun& r) {
             r.download.failure = TFailure::notKept;
             r.download.detail = "Data from device is wrong";
         },
         TSeverity::error, true,
         "Download failed: " +
             TResult::failed(TFailure::notKept, "Data from device is wrong").text() +
             ".\nThe measurements are still in the instrument; nothing was erased.\nThe memory as "
             "read is kept in /archive/2024-05-14_083815_V_format14.img."},
        {"broke off",
         [](TDownloadRun& r) {
             // A cancelled download with a partial image reports the bytes read against those
             // expected, and names the partial file in place of the full archive.
             r.download.failure = TFailure::cancelled;
             r.archived = "/archive/x_partial.img";
             r.partial.bytesRead = 2048;
             r.partial.bytesExpected = 4096;
         },
         TSeverity::error, true,
         "Download failed: " + TResult::failed(TFailure::cancelled).text() +
             ".\nThe download broke off after 2048 of 4096 bytes; nothing was erased.\nThe bytes "
             "read are kept in /archive/x_partial.img."},
        {"the memory changed",
         [](TDownloadRun& r) {
             // A memory that changed after the download is a warning, not an error, yet the run
             // still counts as failed.
             r.eraseTried = true;
             r.erase = TResult::failed(TFailure::memoryChanged, "7450 bytes now, 7190 downloaded");
         },
         TSeverity::warning, true,
         "The measurements were downloaded, but " +
             TResult::failed(TFailure::memoryChanged, "7450 bytes now, 7190 downloaded").text() +
             '.'},
        {"the erase failed",
         [](TDownloadRun& r) {
             r.eraseTried = true;
             r.erase = TResult::failed(TFailure::notConfirmed);
         },
         TSeverity::error, true,
         "The measurements were downloaded, but the instrument's memory was not erased: " +
             TResult::failed(TFailure::notConfirmed).text() + "; use Erase Memory."},
        {"not archived, erase withheld",
         [](TDownloadRun& r) {
             // With no archive the erase was withheld; the report gives the archive error, then
             // the save advice from kWords, then tells the user to erase once the measurements are
             // kept.
             r.archived.clear();
             r.archiveError = "the disk is full";
             r.eraseWithheld = true;
         },
         TSeverity::warning, true,
         "The downloaded memory could not be kept in the download archive: the disk is full. "
         "Save the document now.\nThe instrument's memory was not erased, as the download is in "
         "no archive; use Erase Memory once the measurements are safe."},
        {"only new",
         [](TDownloadRun& r) {
             // An only-new download in which every measurement is new gives one info line and no
             // failure.
             r.onlyNew = true;
             r.newPart.outcome = TNewPart::allNew;
         },
         TSeverity::info, false,
         "No earlier download is the start of this one: every measurement is new."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDownloadRun run = downloaded();
        c.make(run);
        const TReport report = downloadReport(run, kWords);
        EXPECT_EQ(report.worst(), c.worst);
        EXPECT_EQ(report.failed, c.failed);
        EXPECT_EQ(report.text(TSeverity::info), c.text);
    }
}

TEST(OperationReportTest, EraseAndFirmwareSayTheirOutcome) {
    // A successful erase report names the byte count it is given.
    EXPECT_EQ(eraseReport(TResult{}, 3644).text(),
              "The instrument's memory was erased (3644 bytes).");
    const TReport erase = eraseReport(TResult::failed(TFailure::notConfirmed), 3644);
    EXPECT_TRUE(erase.failed);
    EXPECT_EQ(erase.text(),
              "Erase Memory failed: " + TResult::failed(TFailure::notConfirmed).text() + '.');

    EXPECT_EQ(firmwareReport(TResult{}).text(), "Programming completed successfully.");
    const TReport failed = firmwareReport(TResult::failed(TFailure::notConfirmed));
    EXPECT_TRUE(failed.failed);
    // A failed programming report has two lines, and only the first is fixed by this test.
    ASSERT_EQ(failed.lines.size(), 2u);
    EXPECT_EQ(failed.lines[0].text, "Programming failed.");
}

}  // namespace
}  // namespace verdimet
