// Files that are either written whole or not at all. The bytes go into a temporary file beside
// the target, reach the disk, and only then take the target's name, so a full disk, a pulled
// USB stick or a crash never leaves a half-written file under that name.
//
//     ko::replaceFile("out.csv", [&](ko::TStream& out) { out.print("a,b\r\n"); });
//     ko::replaceFileByPath("out.xlsx", [&](const std::string& temporary) { save(temporary); });
//     std::string name = ko::createNewFile(folder, "2024-05-01", ".img", writeImage);
#pragma once

#include <functional>
#include <string>

#include "foundation/stream.h"

namespace ko {

using TFileWriter = std::function<void(TStream& stream)>;
// Writes the file of the given name, for libraries that open their output themselves.
using TPathWriter = std::function<void(const std::string& temporaryPath)>;

// Writes the file, replacing whatever had its name. An error of the writer, or one while the
// file is stored, propagates and leaves the previous file as it was. Returns once the file and
// its name are on the disk (fsync of the file and of its folder); raises when the disk does not
// confirm either.
void replaceFile(const std::string& path, const TFileWriter& writer);
// The same for a writer that is given the temporary file's name (it exists, empty, and may be
// truncated and written anew) instead of a stream on it.
void replaceFileByPath(const std::string& path, const TPathWriter& writer);

// Writes a new file in the folder named stem + suffix, or stem + "-2" + suffix, "-3" ... when
// that name is taken; an existing file is never replaced, even by another process writing at
// the same moment. Returns the path written. Raises as replaceFile does.
std::string createNewFile(const std::string& folder, const std::string& stem,
                          const std::string& suffix, const TFileWriter& writer);

}  // namespace ko
