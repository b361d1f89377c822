#include "foundation/mapped_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace ko {

std::unique_ptr<TMappedLog> TMappedLog::create(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    if (posix_fallocate(fd, 0, off_t(kFirstStep)) != 0) {
        (void)ftruncate(fd, 0);
        return nullptr;
    }
    void* map = mmap(nullptr, kFirstStep, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        (void)ftruncate(fd, 0);
        return nullptr;
    }
    return std::unique_ptr<TMappedLog>(new TMappedLog(fd, static_cast<char*>(map), kFirstStep));
}

TMappedLog::TMappedLog(int fd, char* map, size_t capacity)
    : fd_(fd), map_(map), capacity_(capacity) {}

TMappedLog::~TMappedLog() {
    if (fd_ >= 0) close(release());
}

bool TMappedLog::append(const char* text, size_t length) {
    if (length > capacity_ - used_ && !grow(length)) return false;
    std::memcpy(map_ + used_, text, length);
    used_ += length;
    if (used_ - released_ >= kReleaseStep) releaseWrittenPages();
    return true;
}

void TMappedLog::releaseWrittenPages() {
    // Whole pages only: the last one is still being written. The file is shared, so its pages
    // keep what was written and are read again from the page cache when touched.
    static const size_t kPage = size_t(sysconf(_SC_PAGESIZE));
    const size_t end = used_ / kPage * kPage;
    if (end <= released_) return;
    (void)madvise(map_ + released_, end - released_, MADV_DONTNEED);  // at worst they stay
    released_ = end;
}

// The blocks are reserved before the mapping covers them: writing a page of a file that the
// disk has no room for would kill the process instead of failing a call.
bool TMappedLog::grow(size_t needed) {
    const size_t step = std::clamp(capacity_, kFirstStep, kMaxStep);
    size_t capacity = capacity_ + step;
    while (capacity - used_ < needed)
        capacity += step;
    if (posix_fallocate(fd_, off_t(capacity_), off_t(capacity - capacity_)) != 0) return false;
    void* map = mremap(map_, capacity_, capacity, MREMAP_MAYMOVE);
    if (map == MAP_FAILED) return false;
    map_ = static_cast<char*>(map);
    capacity_ = capacity;
    return true;
}

void TMappedLog::unmap() {
    if (map_) munmap(map_, capacity_);
    map_ = nullptr;
    capacity_ = 0;
    released_ = 0;
}

int TMappedLog::release() {
    unmap();
    (void)ftruncate(fd_, off_t(used_));
    lseek(fd_, off_t(used_), SEEK_SET);
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

}  // namespace ko
