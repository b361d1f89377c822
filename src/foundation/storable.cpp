#include "foundation/storable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/factory.h"
#include "foundation/fstream.h"
#include "foundation/log.h"

namespace ko {

void TPersist::assign(TBase*) {
    raiseError("TPersist::assign -> not defined");
}

void writeClassName(TStream& stream, const TStorable& object) {
    stream.writeString(object.storedClassName());
}

namespace {

// Removes the temporary file unless the save went through.
struct TempFileGuard {
    std::string path;
    bool keep = false;
    ~TempFileGuard() {
        if (!keep && !path.empty()) std::remove(path.c_str());
    }
};

}  // namespace

void saveTo(TStorable& object, const std::string& fileName) {
    TempFileGuard temp;
    temp.path = fileName + ".XXXXXX";
    int fd = mkstemp(temp.path.data());
    if (fd < 0) {
        temp.path.clear();
        raiseError("TFStream::open -> Cannot open file '%s'", fileName.c_str());
    }
    ::close(fd);
    {
        TFStream stream(temp.path, "w");
        writeClassName(stream, object);
        object.save(stream);
        if (!stream.close())
            raiseError("saveTo -> Cannot write file '%s': %s", fileName.c_str(),
                       std::strerror(errno));
    }
    // Make the bytes durable before the new file replaces the old one.
    int syncFd = ::open(temp.path.c_str(), O_RDONLY);
    if (syncFd >= 0) {
        ::fsync(syncFd);
        ::close(syncFd);
    }
    // mkstemp creates the file for its owner only; a data file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.path.c_str(), 0666 & ~mask);
    if (std::rename(temp.path.c_str(), fileName.c_str()) != 0)
        raiseError("saveTo -> Cannot replace file '%s': %s", fileName.c_str(),
                   std::strerror(errno));
    temp.keep = true;
}

TBase* loadObject(TStream& stream) {
    // Class names are short: a stream that does not start with one is no object file, and its
    // bytes are not worth reading on or quoting.
    constexpr size_t kMaxClassName = 255;
    std::string name;
    if (!stream.readString(name, kMaxClassName) || name.empty())
        raiseError("loadObject -> no class name at the start of the stream");
    TRef<TBase> object = TRef<TBase>::adopt(createObject(name.c_str()));
    if (auto* storable = dynamic_cast<TStorable*>(object.get())) storable->load(stream);
    return object.detach();
}

}  // namespace ko
