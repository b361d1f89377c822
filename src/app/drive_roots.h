// Where "Attach GPS File" looks for a GPS logger's file: the roots of the mounted local drives.
// Only filesystems on local block devices count, so a network mount that stopped answering can
// never freeze the window while the roots are searched.
#pragma once

#include <string>
#include <vector>

namespace verdimet {

// The mount points of the local block-device filesystems of a mount table (the text of
// /proc/self/mounts), in mount order, each ending with '/'.
std::vector<std::string> localDriveRoots(const std::string& mountTable);
// The same for this machine's mounts.
std::vector<std::string> localDriveRoots();

// The first logger file in the roots, in their order: root + "gpslog.dat" when it exists,
// otherwise the first "*.EVR" of the root (names compared without regard to case, as on the
// logger's own drive). Empty when none of the roots holds one. Logs the root it came from.
std::string findGpsLogFile(const std::vector<std::string>& roots);

}  // namespace verdimet
