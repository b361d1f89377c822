// The archive of downloads: the raw memory image of every download, kept in the user's data
// folder the moment it has been read, so that no crash, failed document or erase afterwards can
// lose a measurement. Since the instrument's memory only grows until it is erased, an archived
// image that a new download begins with tells which measurements are new.
//
//     TDownloadArchive archive;                          // ~/.local/share/verdimet/downloads
//     const std::string kept = archive.keep(image, "Verdimet-10452", 14);
//     TNewPart part = newMeasurements(image, archive, kept);
//     // part.image: what was measured since the earlier download (or everything)
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace verdimet {

// $XDG_DATA_HOME/verdimet/downloads, or ~/.local/share/verdimet/downloads without it.
std::string defaultDownloadFolder();

struct TArchivedPrefix {
    std::string path;
    size_t length = 0;
};

class TDownloadArchive {
  public:
    explicit TDownloadArchive(std::string folder = defaultDownloadFolder());

    const std::string& folder() const { return folder_; }

    // Writes the image as "YYYY-MM-DD_HHMMSS_<identity>_format<N>.img" (local time; the identity
    // reduced to letters, digits, '-' and '_'), with "-2", "-3" ... before ".img" when the name
    // is taken: a file is never replaced. Makes the folder. Returns the path; raises when the
    // image cannot be kept.
    std::string keep(const std::vector<uint8_t>& image, const std::string& identity, int format,
                     std::time_t when = std::time(nullptr)) const;
    // The bytes a download that broke off had read, as keep writes an image, under a name that
    // says so: "..._format<N>_partial.img". Such a part is never taken for an earlier download.
    std::string keepPartial(const std::vector<uint8_t>& image, const std::string& identity,
                            int format, std::time_t when = std::time(nullptr)) const;

    // The longest archived image (other than the file `except`) that `image` begins with, if
    // any; empty files never count.
    std::optional<TArchivedPrefix> longestPrefix(const std::vector<uint8_t>& image,
                                                 const std::string& except = "") const;

  private:
    std::string write(const std::vector<uint8_t>& image, const std::string& stem) const;
    static std::string stem(const std::string& identity, int format, std::time_t when);

    std::string folder_;
};

// Whether the archive file holds the part of a download that broke off (keepPartial).
bool isPartialImage(const std::string& path);

// What a download brings that an earlier one did not.
struct TNewPart {
    enum Outcome {
        allNew,            // no archived image is the start of this one: everything is new
        newOnly,           // the image holds an earlier download and more after it
        nothingNew,        // the image is an earlier download, unchanged
        notAtMeasurement,  // an earlier image matches but does not end where a measurement
                           // begins: everything is taken, nothing dropped
    } outcome = allNew;
    std::string earlierFile;      // the archived image it begins with
    size_t earlierBytes = 0;      // its length
    int earlierMeasurements = 0;  // the measurements it holds
    // Outcome newOnly: the earlier leaf-area references put before the new measurements, as
    // the new leaf-area readings are computed against them.
    int carriedReferences = 0;
    std::vector<uint8_t> image;  // the new measurements (outcome newOnly) or the whole image
};

// Splits a download into what was downloaded before and what is new. The cut is made only where
// the earlier image ends with a whole entry and the next entry starts a measurement (its time
// stamp); otherwise the whole image is new. When the new part holds leaf-area readings, every
// leaf-area reference of the earlier part goes with it, with its time, ahead of the new
// measurements: the readings are computed against references wherever they stand.
TNewPart newMeasurements(const std::vector<uint8_t>& image, const TDownloadArchive& archive,
                         const std::string& except = "");

// One line for the user: how many measurements were downloaded before, and what is taken.
std::string newPartText(const TNewPart& part);

}  // namespace verdimet
