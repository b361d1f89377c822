/*
 * Loads the reference programs of a folder's .pbin files into an ordered list of TProtocol, finds
 * one by display name, and resolves the configuration folder. holdsPrograms is the shared test
 * that a folder's protocols/ contains at least one .pbin file. load raises on the first unreadable
 * or out-of-range file.
 */
#include "sim/protocol_library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/formula_list.h"
#include "foundation/log.h"

namespace verdimet::sim {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNameLength = 10;
// Keeps each program within the two-byte length field of an image entry.
constexpr uintmax_t kMaxProgramLength = 65535;

// Stops at the first .pbin file found. A missing or unreadable protocols/ ends the loop through
// error and counts as holding no programs.
bool holdsPrograms(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder / "protocols", error), end; !error && it != end;
         it.increment(error))
        if (it->path().extension() == ".pbin") return true;
    return false;
}

}  // namespace

void TProtocolLibrary::load(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".pbin" && it->path().stem() != "unknown")
            files.push_back(it->path());
    // The folder error is raised before protocols_ is cleared, so a failed listing leaves the
    // previous list as it was.
    if (error)
        ko::raiseError("TProtocolLibrary::load -> cannot read the folder %s: %s", folder.c_str(),
                       error.message().c_str());
    // directory_iterator yields entries in no set order. Sorting keeps the protocol order the same
    // from run to run.
    std::sort(files.begin(), files.end());

    protocols_.clear();
    for (const auto& file : files) {
        const uintmax_t size = fs::file_size(file, error);
        // The size is checked before reading. A size that could not be queried shows as -1 in the
        // message.
        if (error || size == 0 || size > kMaxProgramLength)
            ko::raiseError("TProtocolLibrary::load -> %s is not a protocol program (size %lld)",
                           file.c_str(), error ? -1ll : (long long)size);
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Comparing with file_size catches a short read and a file that changed size in between.
        if (bytes.size() != size)
            ko::raiseError("TProtocolLibrary::load -> cannot read %s", file.c_str());
        std::string name = file.stem().string().substr(0, kMaxNameLength);
        protocols_.emplace_back(name, reinterpret_cast<const uint8_t*>(bytes.data()), int(size));
    }
}

// A linear search that returns the first protocol whose displayName matches, or nullptr.
const TProtocol* TProtocolLibrary::find(const std::string& name) const {
    for (const auto& protocol : protocols_)
        if (protocol.displayName() == name) return &protocol;
    return nullptr;
}

// A folder that is given must hold programs; otherwise it is an error and there is no fallback to
// the default folder.
std::string findConfigFolder(const std::string& given) {
    if (!given.empty()) {
        if (!holdsPrograms(given))
            ko::raiseError("%s holds no protocols/*.pbin programs", given.c_str());
        return given;
    }
    // The programs the desktop program recognises measurements by: the same folder.
    const std::string folder = verdimet::findConfigFolder("");
    if (folder.empty() || !holdsPrograms(folder))
        ko::raiseError(
            "no protocols/*.pbin programs found beside the program; name the folder "
            "that holds protocols/ with --config DIR");
    return folder;
}

}  // namespace verdimet::sim
