/*
 * Turns data files, memory images and records into documents, and explains unreadable files in a
 * user's words. loadDataFile reads one stored object and maps each failure to a reason: open,
 * empty, stored-data fault, wrong class or another error. openDataFile and openImageFile both end
 * in openRecord. openRecord plans the document (conversion, view kind, caption), then either reads
 * the legacy items or builds and runs a record walk. That walk dumps any undecodable image to the
 * error-data path.
 */
#include "data/document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/stored_data_error.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

// Bytes of a file quoted to the user: no more than a short line.
constexpr size_t kMaxQuotedBytes = 40;

// Falls back to the path as given when it cannot be made absolute. lexically_normal drops "." and
// ".." parts without touching the file system, so "./a/../b.dat" becomes the working directory
// plus "/b.dat".
std::string fullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Used after the stream failed to open. If open succeeds here the fault lies in reading; otherwise
// this open's errno is given in strerror's words.
std::string whyNotReadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return "the file cannot be read";
    }
    return std::string("the file cannot be opened: ") + std::strerror(errno);
}

// The part of a data file each reader reads, as a user knows it, and what its stored count
// counts.
struct TStoredPart {
    const char* reader;
    const char* name;
    const char* one;  // what its stored count counts
    const char* many;
};
// storedPart looks a stored-data error's reader name up here; the singular or plural unit is
// chosen later from the stored count.
constexpr TStoredPart kStoredParts[] = {
    {"TVmData::load", "the measurements", "byte of measurements", "bytes of measurements"},
    {"TVerdimetRecord10a::load", "the descriptions and notes", "description", "descriptions"},
    {"TNTable::load", "the N-table", "N-table entry", "N-table entries"},
    {"TGPSData::load", "the GPS positions", "GPS position", "GPS positions"},
};

// A class name a program of ours could have written, rather than the first bytes of some other
// file.
bool looksLikeClassName(const std::string& name) {
    // Any byte other than an ASCII letter, digit or '_', such as a space or a byte above 0x7F,
    // makes the name read as foreign bytes.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

const TStoredPart& storedPart(const std::string& reader) {
    // A reader name not in kStoredParts, an empty one included, falls back to the whole record.
    static constexpr TStoredPart kWholeRecord = {"", "the record", "item", "items"};
    for (const TStoredPart& part : kStoredParts)
        if (reader == part.reader) return part;
    return kWholeRecord;
}

}  // namespace

std::string storedDataReason(const ko::TStoredDataError& error) {
    const TStoredPart& part = storedPart(error.who);
    // The quoted bytes are escaped and cut to at most kMaxQuotedBytes before any case uses them.
    const std::string quoted = ko::escapedText(error.bytes, kMaxQuotedBytes);
    switch (error.fault) {
        case ko::TStoredFault::noObject:
            // Empty bytes are reported as a file that begins with a zero byte.
            return error.bytes.empty()
                       ? "it is no Verdimet data file: it begins with a zero byte"
                       : "it is no Verdimet data file: it begins with \"" + quoted + "\"";
        case ko::TStoredFault::unknownClass:
            // An unknown class whose name has characters no class name has is reported as a file
            // of another kind, not as an unreadable class.
            if (!looksLikeClassName(error.bytes))
                return "it is no Verdimet data file: it begins with \"" + quoted + "\"";
            return "it holds a \"" + quoted + "\", which this program cannot read";
        case ko::TStoredFault::lengthMissing:
            return std::string("the file ends before ") + part.name;
        case ko::TStoredFault::lengthBeyondEnd:
            // A negative stored length is reported as damage. Otherwise the count and the bytes
            // left are given in the part's own units: a stored 1 for the GPS reader with 0 left
            // reads "the record says 1 GPS position, the file holds 0 bytes".
            if (error.stored < 0)
                return std::string("the file is damaged: it gives ") + part.name +
                       " a negative size (" + std::to_string(error.stored) + ")";
            return "the record says " + std::to_string(error.stored) + " " +
                   (error.stored == 1 ? part.one : part.many) + ", the file holds " +
                   std::to_string(error.left) + (error.left == 1 ? " byte" : " bytes");
        case ko::TStoredFault::endsEarly:
            return std::string("the file ends in the middle of ") + part.name;
    }
    // Reached only for a fault value outside the cases above; the error's own text is returned.
    return error.what();
}

TDocumentOpener::TDocumentOpener(const TGeneralSettings& settings, std::string errorDataPath)
    : settings_(settings), errorDataPath_(std::move(errorDataPath)) {}

TDocument TDocumentOpener::openDataFile(const std::string& path) {
    // loadDataFile raises before planDocument runs, so an unreadable file uses up no document
    // number.
    return openRecord(loadDataFile(path), fullPath(path));
}

TDocument TDocumentOpener::openImageFile(const std::string& path, int format) {
    // The image is read before the format is checked, so an unreadable or oversized file raises
    // even when the format is unknown; a null record means the format has no record.
    ko::TRef<TVmData> record = createRecordForFormat(format, readImageFile(path), nullptr);
    if (!record)
        ko::raiseError("openImageFile -> no record is made for image format %d (only %d to %d)",
                       format, kOldestImageFormat, kNewestImageFormat);
    return openRecord(std::move(record));
}

TDocument TDocumentOpener::openRecord(ko::TRef<TVmData> record, const std::string& caption,
                                      const TWalkSetup& setup) {
    TDocument document;
    document.storedClass = record->storedClassName();
    // planDocument may return a different, converted record; record keeps the original alive while
    // it is appended from.
    TDocumentPlan plan = planDocument(record.get(), counter_);
    if (plan.kind == TViewKind::none)
        ko::raiseError("%s: a %s has no view", kInvalidDataFile, document.storedClass.c_str());
    document.record = plan.record;
    document.kind = plan.kind;
    // A file's document is named after its path once it is open; the number stays used.
    document.caption = caption.empty() ? plan.caption : caption;
    // Any kind other than legacy here is record, since none raised above.
    if (plan.kind == TViewKind::legacy) {
        document.legacyItems = legacyItems(*plan.record);
    } else {
        document.walk =
            std::make_unique<TRecordWalk>(plan.record->as<TVerdimetRecord10a>(), settings_);
        // The lambda holds its own copy of the path and does not refer to the opener.
        if (!errorDataPath_.empty())
            document.walk->onUndecodable = [path = errorDataPath_](TVmData& image) {
                keepUndecodableImage(image, path);
            };
        // setup runs after the undecodable-image hook is set and before walkRecord, so the hooks
        // it installs see the whole walk.
        if (setup) setup(*document.walk);
        document.walk->walkRecord();
    }
    return document;
}

void keepUndecodableImage(TVmData& image, const std::string& path) {
    // The image's own stored form, without a class name: what the instrument sent, whole.
    ko::TFStream dump(path, "w");
    image.save(dump);
}

ko::TRef<TVmData> loadDataFile(const std::string& path) {
    std::string why;
    std::unique_ptr<ko::TFStream> in;
    try {
        in = std::make_unique<ko::TFStream>(path, "r");
    } catch (const std::exception&) {
        why = whyNotReadable(path);
    }
    // A zero-length file is reported as empty instead of being handed to loadObject.
    if (in && in->size() == 0) {
        why = "the file is empty";
    } else if (in) {
        try {
            auto object = ko::TRef<ko::TBase>::adopt(ko::loadObject(*in));
            if (auto* record = dynamic_cast<TVmData*>(object.get()))
                return ko::TRef<TVmData>::retain(record);
            // A stored object of any class other than a record is named in the reason.
            why = "it holds a " + object->className() + ", not a record";
        } catch (const ko::TStoredDataError& e) {
            why = storedDataReason(e);  // the technical line is in the log
        } catch (const std::exception& e) {
            why = ko::escapedText(e.what(), kMaxQuotedBytes);
        }
    }
    // Every path that returned no record ends here with the reason collected above.
    ko::raiseError("%s: '%s' (%s)", kInvalidDataFile, path.c_str(), why.c_str());
}

std::vector<uint8_t> readImageFile(const std::string& path) {
    ko::TFStream in(path, "r");
    std::error_code error;
    // The size comes from the file system, and a size above kMaxMemoryBytes is refused before the
    // buffer is allocated.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) ko::raiseError("readImageFile -> Cannot read file '%s'", path.c_str());
    if (size > uintmax_t(kMaxMemoryBytes))
        ko::raiseError(
            "readImageFile -> '%s' is no memory image: it is larger than the %d bytes "
            "an instrument holds",
            path.c_str(), kMaxMemoryBytes);
    std::vector<uint8_t> bytes(size_t(size), 0);
    // size is at most kMaxMemoryBytes, an int, so the cast cannot overflow; a short read raises
    // instead of returning zero-filled bytes.
    if (in.read(bytes.data(), int(size)) != int(size))
        ko::raiseError("readImageFile -> Cannot read file '%s'", path.c_str());
    return bytes;
}

}  // namespace verdimet
