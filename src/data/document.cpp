#include "data/document.h"

#include <filesystem>

#include "foundation/fstream.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

std::string fullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

TDocumentOpener::TDocumentOpener(const TGeneralSettings& settings, std::string errorDataPath)
    : settings_(settings), errorDataPath_(std::move(errorDataPath)) {}

TDocument TDocumentOpener::openDataFile(const std::string& path) {
    return openRecord(loadDataFile(path), fullPath(path));
}

TDocument TDocumentOpener::openImageFile(const std::string& path, int format) {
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
    TDocumentPlan plan = planDocument(record.get(), counter_);
    if (plan.kind == TViewKind::none)
        ko::raiseError("%s: a %s has no view", kInvalidDataFile, document.storedClass.c_str());
    document.record = plan.record;
    document.kind = plan.kind;
    // A file's document is named after its path once it is open; the number stays used.
    document.caption = caption.empty() ? plan.caption : caption;
    if (plan.kind == TViewKind::legacy) {
        document.legacyItems = legacyItems(*plan.record);
    } else {
        document.walk =
            std::make_unique<TRecordWalk>(plan.record->as<TVerdimetRecord10a>(), settings_);
        if (!errorDataPath_.empty())
            document.walk->onUndecodable = [path = errorDataPath_](TVmData& image) {
                keepUndecodableImage(image, path);
            };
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
    try {
        ko::TFStream in(path, "r");
        auto object = ko::TRef<ko::TBase>::adopt(ko::loadObject(in));
        if (auto* record = dynamic_cast<TVmData*>(object.get()))
            return ko::TRef<TVmData>::retain(record);
        why = "it holds a " + object->className() + ", not a record";
    } catch (const std::exception& e) {
        why = e.what();
    }
    ko::raiseError("%s: '%s' (%s)", kInvalidDataFile, path.c_str(), why.c_str());
}

std::vector<uint8_t> readImageFile(const std::string& path) {
    ko::TFStream in(path, "r");
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) ko::raiseError("readImageFile -> Cannot read file '%s'", path.c_str());
    if (size > uintmax_t(kMaxMemoryBytes))
        ko::raiseError(
            "readImageFile -> '%s' is no memory image: it is larger than the %d bytes "
            "an instrument holds",
            path.c_str(), kMaxMemoryBytes);
    std::vector<uint8_t> bytes(size_t(size), 0);
    if (in.read(bytes.data(), int(size)) != int(size))
        ko::raiseError("readImageFile -> Cannot read file '%s'", path.c_str());
    return bytes;
}

}  // namespace verdimet
