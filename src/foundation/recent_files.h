// The files the user opened or saved last, newest first, as File > Open Recent lists them. At
// most kMaxRecentFiles, each once; kept in the settings store under the program's key, section
// "RecentFiles", values "File1" (the newest) to "File8", an empty text for an empty place.
#pragma once

#include <string>
#include <vector>

#include "foundation/settings.h"

namespace ko {

inline constexpr int kMaxRecentFiles = 8;

class TRecentFiles {
  public:
    explicit TRecentFiles(TSettingsStore& store) : store_(store) {}

    // Newest first, without empty places.
    std::vector<std::string> files() const;
    // Puts the path first; an older entry of the same path goes, and the oldest beyond the
    // limit falls off.
    void add(const std::string& path);
    void remove(const std::string& path);
    // Takes the files that no longer exist off the list and returns them, newest first.
    std::vector<std::string> dropGone();

  private:
    void store(const std::vector<std::string>& files);

    TSettingsStore& store_;
};

}  // namespace ko
