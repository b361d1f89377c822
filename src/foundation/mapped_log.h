// The log file as a shared memory mapping: a message is copied into the file's pages, where
// every other process reading the file sees it at once and where it stays when this process
// dies, without a system call per message. The file grows in large steps whose blocks are
// reserved on the disk before they are mapped (a full disk is found then, not by a fault when
// a page is written), and is cut to what was written when the log closes.
//
//     auto mapped = TMappedLog::create(fd);   // a regular file opened for reading and writing
//     if (mapped && mapped->append(text, n)) ...   // else write to the descriptor instead
//
// Until it is closed the file ends in zero bytes after the last message: the rest of the step.
// Not thread-safe: the log serialises its calls.
#pragma once

#include <cstddef>
#include <memory>

namespace ko {

class TMappedLog {
  public:
    // The first step; each later one is as large as the file so far, up to kMaxStep.
    static constexpr size_t kFirstStep = size_t(1) << 20;
    static constexpr size_t kMaxStep = size_t(64) << 20;
    // Pages written are given back to the system after every this many bytes: a long log does
    // not make the program's memory grow.
    static constexpr size_t kReleaseStep = size_t(1) << 20;

    // Maps the empty regular file behind the descriptor and takes the descriptor over; null
    // (the descriptor left open) when the file is no regular file or cannot be mapped.
    static std::unique_ptr<TMappedLog> create(int fd);
    // Cuts the file to what was written and closes it.
    ~TMappedLog();
    TMappedLog(const TMappedLog&) = delete;
    TMappedLog& operator=(const TMappedLog&) = delete;

    // Copies the text behind the last one. False, with nothing written, when the file cannot
    // grow to hold it (a full disk, a file size limit).
    bool append(const char* text, size_t length);
    // Cuts the file to what was written, unmaps it and hands the descriptor back, positioned at
    // the end of the text, for writing on without the mapping.
    int release();

    size_t size() const { return used_; }

  private:
    TMappedLog(int fd, char* map, size_t capacity);
    bool grow(size_t needed);
    void unmap();

    // Gives the pages of text written up to now back to the system: they stay in the file (and
    // in the page cache) but no longer count to this process's memory.
    void releaseWrittenPages();

    int fd_;
    char* map_;
    size_t capacity_;      // bytes of the file reserved and mapped
    size_t used_ = 0;      // bytes of text written
    size_t released_ = 0;  // bytes at the start of the mapping given back
};

}  // namespace ko
