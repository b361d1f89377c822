#include "foundation/user_folders.h"

#include <cstdlib>

namespace ko {
namespace {

std::string programFolder(const char* variable, const char* underHome) {
    const char* base = std::getenv(variable);
    // Relative values are to be ignored, as the base directory rules say.
    if (base && base[0] == '/') return std::string(base) + "/verdimet";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + underHome;
    return "";
}

}  // namespace

std::string userDataFolder() {
    return programFolder("XDG_DATA_HOME", "/.local/share/verdimet");
}

std::string userStateFolder() {
    return programFolder("XDG_STATE_HOME", "/.local/state/verdimet");
}

}  // namespace ko
