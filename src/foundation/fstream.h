// A byte stream on a disk file, always in untranslated (binary) mode.
#pragma once

#include <cstdio>
#include <string>

#include "foundation/stream.h"

namespace ko {

class TFStream : public TStream {
  public:
    TFStream() = default;
    TFStream(const char* path, const char* mode) { open(path, mode); }
    TFStream(const std::string& path, const char* mode) { open(path.c_str(), mode); }
    ~TFStream() override;

    // Raises "TFStream::open -> Cannot open file '%s'" when the file cannot be opened.
    void open(const char* path, const char* mode);
    // Closes the file; false when anything written could not be stored (disk full, I/O error).
    bool close();

    int write(const void* bytes, int count) override;
    int read(void* buffer, int count) override;
    int seek(int offset, int origin) override;
    int size() override;
    int position() override;
    bool eof() override;

    bool isOpen() const { return file_ != nullptr; }
    // Whether a write or read failed since the file was opened.
    bool failed() const;

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace ko
