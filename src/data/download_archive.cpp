/*
 * Keeps downloaded memory images in a folder and finds how much of a new download was kept before.
 * keep and keepPartial write an image under a date, identity and format stem. longestPrefix
 * searches the whole, non-partial .img files for the longest one whose bytes begin the new image.
 * newMeasurements cuts the image after that prefix, carrying any leaf-area references the new
 * readings are computed against. newPartText words each outcome for the user.
 */
#include "data/download_archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/formula_list.h"
#include "data/vmdata.h"
#include "foundation/log.h"
#include "foundation/safe_file.h"
#include "foundation/user_folders.h"

namespace verdimet {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxIdentity = 40;
constexpr const char* kPartialSuffix = "_partial";

// The instrument names itself; in a file name only harmless characters of it are used.
std::string fileNamePart(const std::string& identity) {
    // The identity is cut to 40 characters, then every character other than an ASCII letter,
    // digit, '-' or '_' becomes '_'. "VM 2/a" gives "VM_2_a", and an empty identity gives
    // "instrument".
    std::string part;
    for (char c : identity.substr(0, kMaxIdentity)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        part += plain ? c : '_';
    }
    return part.empty() ? "instrument" : part;
}

// Whether the file's bytes are the first bytes of the image; read in pieces, stopping at the
// first difference.
bool isPrefixOf(const fs::path& file, const std::vector<uint8_t>& image, size_t length) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> piece(64 * 1024);
    // Compares in 64 KiB pieces so a large file is never held whole; a read that falls short of
    // length counts as no match.
    for (size_t at = 0; at < length;) {
        const size_t n = std::min(piece.size(), length - at);
        if (!in.read(piece.data(), std::streamsize(n))) return false;
        if (!std::equal(piece.begin(), piece.begin() + std::ptrdiff_t(n),
                        reinterpret_cast<const char*>(image.data() + at)))
            return false;
        at += n;
    }
    return true;
}

// What the earlier part of an image holds that the measurements after it are computed with:
// the leaf-area references (tag 22, each with its time), against which every leaf-area reading
// (tag 21) is taken, wherever in the image the reference stands.
struct TEarlierPart {
    int measurements = 0;
    std::vector<uint8_t> references;  // time and reference entries, as the image holds them
    int referenceCount = 0;
};

void appendBe16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

// The first `length` bytes, when they end with a whole entry.
std::optional<TEarlierPart> scanEarlierPart(const std::vector<uint8_t>& image, size_t length) {
    // Parses a copy of only the first length bytes; a TImageError means the cut falls inside an
    // entry, so the prefix cannot be used.
    TVmData part(std::vector<uint8_t>(image.begin(), image.begin() + std::ptrdiff_t(length)));
    TEarlierPart earlier;
    TPackedTime time = 0;
    TVmDataEvent sink;
    // Each time stamp counts as one measurement and becomes the time written before any reference
    // that follows it.
    sink.onTime = [&](const TPackedTime* stamp) {
        ++earlier.measurements;
        time = *stamp;
    };
    sink.onALAI = [&](uint8_t tag, int value) {
        if (tag != ID_ALAI_22) return;
        std::vector<uint8_t>& out = earlier.references;
        // Each reference is written as ten bytes. A time entry holds the low, then the high 16
        // bits, each big-endian, and a tag-22 entry holds the value's high half, then its low
        // half. Time 0x00020001 thus gives ID_TIME, 00 01, 00 02.
        out.push_back(ID_TIME);
        appendBe16(out, time & 0xFFFF);
        appendBe16(out, time >> 16);
        out.push_back(ID_ALAI_22);
        appendBe16(out, uint32_t(value) >> 16);
        appendBe16(out, uint32_t(value) & 0xFFFF);
        ++earlier.referenceCount;
    };
    try {
        part.parse(sink);
    } catch (const TImageError&) {
        return std::nullopt;
    }
    return earlier;
}

// Whether the bytes hold a leaf-area reading; false for bytes that cannot be decoded.
bool holdsLeafAreaReadings(const uint8_t* bytes, size_t length) {
    TVmData part(bytes, int(length));
    bool found = false;
    TVmDataEvent sink;
    sink.onALAI = [&](uint8_t tag, int) { found = found || tag == ID_ALAI_21; };
    try {
        part.parse(sink);
    } catch (const TImageError&) {
        return false;
    }
    return found;
}

}  // namespace

std::string defaultDownloadFolder() {
    const std::string data = ko::userDataFolder();
    // Without a user data folder the path is relative to the working directory.
    return (data.empty() ? "./.local/share/verdimet" : data) + "/downloads";
}

TDownloadArchive::TDownloadArchive(std::string folder) : folder_(std::move(folder)) {}

std::string TDownloadArchive::keep(const std::vector<uint8_t>& image, const std::string& identity,
                                   int format, std::time_t when) const {
    return write(image, stem(identity, format, when));
}

std::string TDownloadArchive::keepPartial(const std::vector<uint8_t>& image,
                                          const std::string& identity, int format,
                                          std::time_t when) const {
    return write(image, stem(identity, format, when) + kPartialSuffix);
}

std::string TDownloadArchive::stem(const std::string& identity, int format, std::time_t when) {
    struct tm local {};
    localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d_%H%M%S", &local);
    // Local time to the second, then the cleaned identity and the format: identity "VM 1" with
    // format 3 gives "YYYY-MM-DD_HHMMSS_VM_1_format3".
    return std::string(date) + "_" + fileNamePart(identity) + "_format" + std::to_string(format);
}

std::string TDownloadArchive::write(const std::vector<uint8_t>& image,
                                    const std::string& stem) const {
    std::error_code error;
    // create_directories does not fail when the folder exists already, so only a real failure
    // raises.
    fs::create_directories(folder_, error);
    if (error)
        ko::raiseError("TDownloadArchive::keep -> Cannot make the folder '%s': %s", folder_.c_str(),
                       error.message().c_str());
    return ko::createNewFile(folder_, stem, ".img", [&](ko::TStream& stream) {
        // A write of fewer bytes than the image holds raises inside the writer.
        if (stream.write(image.data(), int(image.size())) != int(image.size()))
            ko::raiseError("TDownloadArchive::keep -> Cannot write the image");
    });
}

bool isPartialImage(const std::string& path) {
    const std::string stem = fs::path(path).stem().string();
    const size_t at = stem.rfind(kPartialSuffix);
    if (at == std::string::npos) return false;
    // Nothing follows the suffix but the "-2", "-3" ... of a name that was taken.
    const std::string rest = stem.substr(at + std::strlen(kPartialSuffix));
    // "x_partial" and "x_partial-2" count as partial; "x_partial-" and "x_partialA" do not. Only
    // the last occurrence of the suffix is tested.
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

std::optional<TArchivedPrefix> TDownloadArchive::longestPrefix(const std::vector<uint8_t>& image,
                                                               const std::string& except) const {
    std::vector<TArchivedPrefix> candidates;
    std::error_code error;
    // With the error_code overload, a missing or unreadable folder gives no entries instead of
    // raising.
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        std::error_code sizeError;
        const uintmax_t size = entry.is_regular_file(sizeError) ? entry.file_size(sizeError) : 0;
        // Empty files, files longer than the image, files not named .img and partial images cannot
        // be a whole earlier download that begins this one.
        if (sizeError || size == 0 || size > image.size() || entry.path().extension() != ".img" ||
            isPartialImage(entry.path().string()))
            continue;
        // except skips the file this image was kept in; it is matched by file identity, so another
        // spelling of its path is skipped too.
        if (!except.empty() && fs::equivalent(entry.path(), except, sizeError)) continue;
        candidates.push_back({entry.path().string(), size_t(size)});
    }
    // The longest first: the first that matches is the answer.
    std::sort(
        candidates.begin(), candidates.end(),
        [](const TArchivedPrefix& a, const TArchivedPrefix& b) { return a.length > b.length; });
    for (const TArchivedPrefix& candidate : candidates)
        if (isPrefixOf(candidate.path, image, candidate.length)) return candidate;
    return std::nullopt;
}

TNewPart newMeasurements(const std::vector<uint8_t>& image, const TDownloadArchive& archive,
                         const std::string& except) {
    TNewPart part;
    const auto earlier = archive.longestPrefix(image, except);
    // With no earlier download the whole image is taken unchanged.
    if (!earlier) {
        part.image = image;
        return part;
    }
    part.earlierFile = earlier->path;
    part.earlierBytes = earlier->length;
    const auto scanned = scanEarlierPart(image, earlier->length);
    // A prefix that ends inside an entry cannot be cut at, so every measurement is taken.
    if (!scanned) {
        part.outcome = TNewPart::notAtMeasurement;
        part.image = image;
        return part;
    }
    part.earlierMeasurements = scanned->measurements;
    // Checked after the scan, so the message can count the earlier measurements.
    if (earlier->length == image.size()) {
        part.outcome = TNewPart::nothingNew;
        return part;
    }
    // The new part must open with a time entry, where a measurement begins; any other byte means
    // the cut falls inside a measurement.
    if (image[earlier->length] != ID_TIME) {
        part.outcome = TNewPart::notAtMeasurement;
        part.image = image;
        return part;
    }
    part.outcome = TNewPart::newOnly;
    const uint8_t* newBytes = image.data() + earlier->length;
    const size_t newLength = image.size() - earlier->length;
    // Readings cut off from their references would be taken against none (1.0) and be saved so.
    if (scanned->referenceCount > 0 && holdsLeafAreaReadings(newBytes, newLength)) {
        part.image = scanned->references;
        part.carriedReferences = scanned->referenceCount;
    }
    part.image.insert(part.image.end(), newBytes, newBytes + newLength);
    return part;
}

std::string newPartText(const TNewPart& part) {
    const std::string file = fs::path(part.earlierFile).filename().string();
    // Singular words are used only for exactly one earlier measurement; 0 reads as plural.
    const bool one = part.earlierMeasurements == 1;
    const std::string before =
        std::to_string(part.earlierMeasurements) + (one ? " measurement" : " measurements");
    switch (part.outcome) {
        case TNewPart::allNew:
            return "No earlier download is the start of this one: every measurement is new";
        case TNewPart::newOnly: {
            std::string text = before + (one ? " was" : " were") + " downloaded before (" + file +
                               "); only the new ones are taken";
            if (part.carriedReferences == 1)
                text += ", with the leaf-area reference they are computed against";
            else if (part.carriedReferences > 1)
                text += ", with the " + std::to_string(part.carriedReferences) +
                        " leaf-area references they are computed against";
            return text;
        }
        case TNewPart::nothingNew:
            return "Nothing new: " + std::string(one ? "the " : "all ") + before +
                   (one ? " was" : " were") + " downloaded before (" + file + ")";
        case TNewPart::notAtMeasurement:
            return "An earlier download (" + file +
                   ") is the start of this one but does not end where a measurement begins: "
                   "every measurement is taken";
    }
    // Reached only for an outcome value outside the cases above.
    return "";
}

}  // namespace verdimet
