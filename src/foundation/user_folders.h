// The program's own folders under the XDG base directories: what it keeps for the user (the
// download archive, the logbook, the user's own configuration) and what it keeps about its runs
// (the log, error-data.bin).
#pragma once

#include <string>

namespace ko {

// "$XDG_DATA_HOME/verdimet", by default "~/.local/share/verdimet"; "" when neither is known.
std::string userDataFolder();
// "$XDG_STATE_HOME/verdimet", by default "~/.local/state/verdimet"; "" when neither is known.
std::string userStateFolder();

}  // namespace ko
