#include "foundation/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/fstream.h"
#include "foundation/log.h"

namespace ko {

namespace {

// A temporary file beside the target, removed again unless it was given its final name.
class TTempFile {
  public:
    explicit TTempFile(const std::string& target) : path_(target + ".XXXXXX") {
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            raiseError("TFStream::open -> Cannot open file '%s'", target.c_str());
        }
        ::close(fd);
    }
    ~TTempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

  private:
    std::string path_;
};

// Brings what was written to the file or folder onto the disk; false, with errno, when the
// disk does not confirm it.
bool syncToDisk(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Brings the written temporary file onto the disk, with the permissions a new file gets.
void makeDurable(const TTempFile& temp, const char* who, const std::string& target) {
    if (!syncToDisk(temp.path(), O_RDONLY))
        raiseError("%s -> Cannot write file '%s' to the disk: %s", who, target.c_str(),
                   std::strerror(errno));
    // mkstemp creates the file for its owner only.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.path().c_str(), 0666 & ~mask);
}

// Writes the temporary file through a stream and makes it durable.
void writeDurably(const TTempFile& temp, const char* who, const std::string& target,
                  const TFileWriter& writer) {
    {
        TFStream stream(temp.path(), "w");
        writer(stream);
        if (!stream.close())
            raiseError("%s -> Cannot write file '%s': %s", who, target.c_str(),
                       std::strerror(errno));
    }
    makeDurable(temp, who, target);
}

// A new name is on the disk only once its folder is: until then a power cut can lose it.
void syncFolderOf(const char* who, const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (!syncToDisk(folder, O_RDONLY | O_DIRECTORY))
        raiseError("%s -> Cannot write the folder of '%s' to the disk: %s", who, path.c_str(),
                   std::strerror(errno));
}

// Gives the durable temporary file the target's name, and brings the name onto the disk.
void moveInto(TTempFile& temp, const std::string& path) {
    if (std::rename(temp.path().c_str(), path.c_str()) != 0)
        raiseError("replaceFile -> Cannot replace file '%s': %s", path.c_str(),
                   std::strerror(errno));
    temp.release();
    syncFolderOf("replaceFile", path);
}

}  // namespace

void replaceFile(const std::string& path, const TFileWriter& writer) {
    TTempFile temp(path);
    writeDurably(temp, "replaceFile", path, writer);
    moveInto(temp, path);
}

void replaceFileByPath(const std::string& path, const TPathWriter& writer) {
    TTempFile temp(path);
    writer(temp.path());
    makeDurable(temp, "replaceFile", path);
    moveInto(temp, path);
}

std::string createNewFile(const std::string& folder, const std::string& stem,
                          const std::string& suffix, const TFileWriter& writer) {
    const std::string base = folder + "/" + stem;
    TTempFile temp(base + suffix);
    writeDurably(temp, "createNewFile", base + suffix, writer);
    // link() refuses a name that exists, where rename() would replace it.
    for (int n = 1; n < 10000; ++n) {
        const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + suffix;
        if (::link(temp.path().c_str(), path.c_str()) == 0) {
            // The name must be on the disk before the caller relies on it (an erase of the
            // instrument's memory, say); a name that may not be stays, and the caller is told.
            syncFolderOf("createNewFile", path);
            return path;  // temp goes away
        }
        if (errno != EEXIST)
            raiseError("createNewFile -> Cannot create file '%s': %s", path.c_str(),
                       std::strerror(errno));
    }
    raiseError("createNewFile -> Too many files named '%s*%s'", base.c_str(), suffix.c_str());
}

}  // namespace ko
