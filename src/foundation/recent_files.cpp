/*
 * Reads and writes the recent list through the settings store as eight numbered places. Every
 * change reads the whole list with files, edits it in memory and writes all eight places back with
 * store.
 */
#include "foundation/recent_files.h"

#include <algorithm>
#include <filesystem>

namespace ko {

namespace {

const char* const kSection = "RecentFiles";

// Place 0 is "File1" and place 7 is "File8".
std::string placeName(int place) {
    return "File" + std::to_string(place + 1);
}

}  // namespace

std::vector<std::string> TRecentFiles::files() const {
    std::vector<std::string> files;
    for (int place = 0; place < kMaxRecentFiles; ++place) {
        std::string path = store_.readString(kSettingsKey, kSection, placeName(place), "");
        // A list edited by hand may name a file twice: the newer place counts.
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(std::move(path));
    }
    return files;
}

void TRecentFiles::add(const std::string& path) {
    if (path.empty()) return;
    std::vector<std::string> list = files();
    // Removing the path and then inserting it at the front keeps each path once. store writes only
    // the first eight, so a ninth entry is dropped.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    store(list);
}

void TRecentFiles::remove(const std::string& path) {
    std::vector<std::string> list = files();
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    store(list);
}

std::vector<std::string> TRecentFiles::dropGone() {
    std::vector<std::string> kept, gone;
    for (std::string& path : files()) {
        std::error_code error;
        // A file that cannot be looked at now (an unmounted stick) is gone for this list.
        (std::filesystem::exists(path, error) ? kept : gone).push_back(std::move(path));
    }
    if (!gone.empty()) store(kept);
    return gone;
}

void TRecentFiles::store(const std::vector<std::string>& files) {
    // Places beyond the list get an empty text, so entries that moved up or fell off do not
    // linger.
    for (int place = 0; place < kMaxRecentFiles; ++place)
        store_.writeString(kSettingsKey, kSection, placeName(place),
                           size_t(place) < files.size() ? files[size_t(place)] : std::string());
}

}  // namespace ko
