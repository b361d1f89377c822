#include "data/formula_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "foundation/fileinfo.h"
#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/user_folders.h"
#include "foundation/sha256.h"

namespace verdimet {

namespace fs = std::filesystem;

namespace {

TFormulaList*& currentList() {
    static TFormulaList* list = nullptr;
    return list;
}

// The list instance() makes when nobody made one; it lives until the program ends.
std::unique_ptr<TFormulaList>& listMadeOnDemand() {
    static std::unique_ptr<TFormulaList> list;
    return list;
}

std::string protocolsFile(const std::string& folder, const std::string& name) {
    return folder + "/protocols/" + name;
}

std::unique_ptr<TProtocol> readProgram(const std::string& name, const std::string& path) {
    ko::TFStream file(path, "r");
    const int size = file.size();
    if (size < 0 || size > TFormulaList::kMaxProgramLength)
        ko::raiseError("TFormulaList::load -> '%s' is no protocol program (%d bytes, at most %d)",
                       path.c_str(), size, TFormulaList::kMaxProgramLength);
    auto protocol = std::make_unique<TProtocol>(name, size);
    if (file.read(protocol->program(), size) != size)
        ko::raiseError("TFormulaList::load -> Cannot read file '%s'", path.c_str());
    return protocol;
}

// Writes the program as the whole file; false when the file cannot be created or written
// (a file written only in part is removed).
bool writeProgram(const TProtocol& protocol, const std::string& path) {
    try {
        ko::TFStream file(path, "w");
        const bool written = file.write(protocol.program(), protocol.length()) == protocol.length();
        if (file.close() && written) return true;
    } catch (const ko::Exception&) {
        return false;
    }
    std::remove(path.c_str());
    return false;
}

// Whether the path lies in the folder, both taken with their links resolved.
[[maybe_unused]] bool isWithin(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path inner = fs::weakly_canonical(path, error);
    if (error) return false;
    const fs::path outer = fs::weakly_canonical(folder, error);
    if (error) return false;
    const auto [end, at] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

bool holdsCatalogue(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(catalogueFile(folder.string()), error);
}

}  // namespace

TFormulaList::TFormulaList() : folder_(ko::programDirectory()) {
    currentList() = this;
}

TFormulaList::~TFormulaList() {
    if (currentList() == this) currentList() = nullptr;
}

TFormulaList* TFormulaList::instance() {
    if (!currentList()) listMadeOnDemand() = std::make_unique<TFormulaList>();
    return currentList();
}

void TFormulaList::load(const std::string& cataloguePath) {
    folder_ = fs::absolute(cataloguePath).lexically_normal().parent_path().parent_path().string();
    {
        std::lock_guard<std::mutex> lock(matchesLock_);
        matches_.clear();  // new references may match what matched none before
    }
    ko::TSha256 files;
    auto addFile = [&files](const std::string& path) {
        const ko::TSha256Digest digest = ko::sha256File(path);
        files.update(digest.data(), digest.size());
    };
    // Whatever was read goes into the fingerprint, also when a later file fails.
    struct Fingerprint {
        ko::TSha256& files;
        std::string& text;
        ~Fingerprint() { text = ko::hexText(files.finish()); }
    } fingerprint{files, fingerprint_};

    catalogue_.loadFile(cataloguePath);
    addFile(cataloguePath);
    const int at = catalogue_.indexOf("PROTOCOLS");
    if (at < 0) return;
    for (const ko::TXmlNode* entry : catalogue_[at]->children()) {
        const std::string name = entry->attributes["name"].asString();
        const std::string numerix = entry->attributes["numerix"].asString();
        const std::string binary = entry->attributes["binary"].asString();

        trees_.push_back(std::make_unique<ko::TXmlTree>());
        trees_.back()->loadFile(protocolsFile(folder_, numerix));
        addFile(protocolsFile(folder_, numerix));
        protocols_.push_back(readProgram(name, protocolsFile(folder_, binary)));
        files.update(protocols_.back()->program(), size_t(protocols_.back()->length()));
    }
}

const ko::TXmlTree* TFormulaList::find(const TProtocol& protocol) const {
    std::vector<uint8_t> bytes(protocol.program(), protocol.program() + protocol.length());
    std::optional<int> found;
    {
        std::lock_guard<std::mutex> lock(matchesLock_);
        auto known = matches_.find(bytes);
        if (known != matches_.end()) found = known->second;
    }
    if (!found) {
        // Compared outside the lock: a program that fails to compare raises, and is not kept.
        found = compareWithReferences(protocol);
        std::lock_guard<std::mutex> lock(matchesLock_);
        if (matches_.size() >= kMaxRememberedPrograms) matches_.clear();
        matches_.emplace(std::move(bytes), *found);
    }
    return *found < 0 ? nullptr : trees_[size_t(*found)].get();
}

int TFormulaList::compareWithReferences(const TProtocol& protocol) const {
    for (size_t i = 0; i < protocols_.size(); ++i) {
        const TProtocol& reference = *protocols_[i];
        if (reference.length() == protocol.length() && compare(reference, protocol)) return int(i);
    }
    return -1;
}

bool TFormulaList::collect(const TMeasureValue* value, TMeasureValue::TFormulaQueue& queue) {
    for (; value; value = value->previous.get()) {
        const ko::TXmlTree* document = find(value->protocol);
        if (!document) {
            writeUnknown(value->protocol);
            return false;
        }
        queue.push_back(document);
    }
    return true;
}

bool TFormulaList::resolveUnknown(const TMeasureValue* value,
                                  const TMeasureValue::TFormulaQueue& queue) const {
    for (size_t i = 0; value; value = value->previous.get(), ++i)
        if (i >= queue.size() || !queue[i]) return false;
    return true;
}

// The program goes beside the reference programs so that it can be added to the catalogue.
// An installed program's folder is usually not writable: the user's data folder takes it
// then, and when that fails too the measurement is still computed with what was found.
void TFormulaList::writeUnknown(const TProtocol& protocol) {
    unknownFile_.clear();
    const std::string beside = folder_.empty() ? "" : protocolsFile(folder_, kUnknownProgram);
    if (!beside.empty() && writeProgram(protocol, beside)) {
        unknownFile_ = beside;
        return;
    }
    const std::string userFolder = ko::userDataFolder();
    std::string fallback;
    if (!userFolder.empty()) {
        fallback = protocolsFile(userFolder, kUnknownProgram);
        std::error_code ignored;  // a folder that cannot be made fails the write below
        fs::create_directories(fs::path(fallback).parent_path(), ignored);
        if (writeProgram(protocol, fallback)) {
            unknownFile_ = fallback;
            ko::logMessage(
                "TFormulaList::collect -> cannot write '%s'; the program of protocol "
                "%s is in '%s'\n",
                beside.c_str(), protocol.displayName().c_str(), fallback.c_str());
            return;
        }
    }
    ko::logMessage(
        "TFormulaList::collect -> cannot write the program of protocol %s to '%s' "
        "nor to '%s'; it is computed without formulas of its own\n",
        protocol.displayName().c_str(), beside.c_str(), fallback.c_str());
}

std::string catalogueFile(const std::string& folder) {
    return folder + "/config/protocols.xml";
}

std::string findConfigFolder(const std::string& given) {
    if (!given.empty()) {
        if (!holdsCatalogue(given))
            ko::raiseError(
                "findConfigFolder -> '%s' not found; name the folder that holds "
                "config/ and protocols/ with --config DIR",
                catalogueFile(given).c_str());
        return given;
    }
    for (const std::string& folder : configFolderCandidates())
        if (holdsCatalogue(folder)) return folder;
    return "";
}

std::vector<std::string> configFolderCandidates() {
    std::vector<fs::path> candidates;
    const std::string user = ko::userDataFolder();
    if (!user.empty()) candidates.push_back(user);
    const std::string program = ko::programDirectory();
    if (!program.empty()) {
        candidates.push_back(program);
        candidates.push_back(fs::path(program) / ".." / "share" / "verdimet");
    }
#if defined(VERDIMET_SOURCE_DIR) && defined(VERDIMET_BINARY_DIR)
    // A program copied or installed elsewhere must not fall back on the tree it was built from.
    if (!program.empty() && isWithin(program, VERDIMET_BINARY_DIR))
        candidates.push_back(VERDIMET_SOURCE_DIR);
#endif
    std::vector<std::string> folders;
    for (const fs::path& folder : candidates)
        folders.push_back(folder.lexically_normal().string());
    return folders;
}

}  // namespace verdimet
