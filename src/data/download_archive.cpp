#include "data/download_archive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "data/formula_list.h"
#include "data/vmdata.h"
#include "foundation/log.h"
#include "foundation/safe_file.h"

namespace verdimet {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxIdentity = 40;

// The instrument names itself; in a file name only harmless characters of it are used.
std::string fileNamePart(const std::string& identity) {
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

// The measurements in the first `length` bytes, when they end with a whole entry.
std::optional<int> wholeMeasurements(const std::vector<uint8_t>& image, size_t length) {
    TVmData part(std::vector<uint8_t>(image.begin(), image.begin() + std::ptrdiff_t(length)));
    int count = 0;
    TVmDataEvent sink;
    sink.onTime = [&](const TPackedTime*) { ++count; };
    try {
        part.parse(sink);
    } catch (const TImageError&) {
        return std::nullopt;
    }
    return count;
}

}  // namespace

std::string defaultDownloadFolder() {
    const std::string user = userDataFolder();
    return (user.empty() ? "./.local/share/verdimet" : user) + "/downloads";
}

TDownloadArchive::TDownloadArchive(std::string folder) : folder_(std::move(folder)) {}

std::string TDownloadArchive::keep(const std::vector<uint8_t>& image, const std::string& identity,
                                   int format, std::time_t when) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error)
        ko::raiseError("TDownloadArchive::keep -> Cannot make the folder '%s': %s", folder_.c_str(),
                       error.message().c_str());
    struct tm local {};
    localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d_%H%M%S", &local);
    const std::string stem =
        std::string(date) + "_" + fileNamePart(identity) + "_format" + std::to_string(format);
    return ko::createNewFile(folder_, stem, ".img", [&](ko::TStream& stream) {
        if (stream.write(image.data(), int(image.size())) != int(image.size()))
            ko::raiseError("TDownloadArchive::keep -> Cannot write the image");
    });
}

std::optional<TArchivedPrefix> TDownloadArchive::longestPrefix(const std::vector<uint8_t>& image,
                                                               const std::string& except) const {
    std::vector<TArchivedPrefix> candidates;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        std::error_code sizeError;
        const uintmax_t size = entry.is_regular_file(sizeError) ? entry.file_size(sizeError) : 0;
        if (sizeError || size == 0 || size > image.size() || entry.path().extension() != ".img")
            continue;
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
    if (!earlier) {
        part.image = image;
        return part;
    }
    part.earlierFile = earlier->path;
    part.earlierBytes = earlier->length;
    const auto measurements = wholeMeasurements(image, earlier->length);
    if (!measurements) {
        part.outcome = TNewPart::notAtMeasurement;
        part.image = image;
        return part;
    }
    part.earlierMeasurements = *measurements;
    if (earlier->length == image.size()) {
        part.outcome = TNewPart::nothingNew;
        return part;
    }
    if (image[earlier->length] != ID_TIME) {
        part.outcome = TNewPart::notAtMeasurement;
        part.image = image;
        return part;
    }
    part.outcome = TNewPart::newOnly;
    part.image.assign(image.begin() + std::ptrdiff_t(earlier->length), image.end());
    return part;
}

std::string newPartText(const TNewPart& part) {
    const std::string file = fs::path(part.earlierFile).filename().string();
    const bool one = part.earlierMeasurements == 1;
    const std::string before =
        std::to_string(part.earlierMeasurements) + (one ? " measurement" : " measurements");
    switch (part.outcome) {
        case TNewPart::allNew:
            return "No earlier download is the start of this one: every measurement is new";
        case TNewPart::newOnly:
            return before + (one ? " was" : " were") + " downloaded before (" + file +
                   "); only the new ones are taken";
        case TNewPart::nothingNew:
            return "Nothing new: " + std::string(one ? "the " : "all ") + before +
                   (one ? " was" : " were") + " downloaded before (" + file + ")";
        case TNewPart::notAtMeasurement:
            return "An earlier download (" + file +
                   ") is the start of this one but does not end where a measurement begins: "
                   "every measurement is taken";
    }
    return "";
}

}  // namespace verdimet
