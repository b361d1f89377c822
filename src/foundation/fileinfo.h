// Version information of the running program, read as the log header and the about box want it.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace ko {

// The program's version block: a translation table entry and its string values. On this
// platform the block is compiled in from the project version instead of a file resource.
struct TVersionBlock {
    unsigned language = 0;
    unsigned codePage = 0;
    std::map<std::string, std::string> strings;  // keyed "\StringFileInfo\<key>\<name>"
};

class TFileInfo {
  public:
    // Reads the running program's own block.
    TFileInfo();
    // Uses the given block (none: a program file without version information).
    explicit TFileInfo(std::unique_ptr<TVersionBlock> block);
    virtual ~TFileInfo();

    // The value of a version string such as "FileVersion", or "" when there is none.
    std::string getString(const std::string& name) const;
    const std::string& translationKey() const { return key_; }

    // The block compiled into this program.
    static std::unique_ptr<TVersionBlock> programBlock();

  private:
    std::string key_;
    std::unique_ptr<TVersionBlock> block_;
};

// The running program's file name without its folder ("" when it cannot be found).
std::string programFileName();
// The folder holding the running program ("" when it cannot be found).
std::string programDirectory();

}  // namespace ko
