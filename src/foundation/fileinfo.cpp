/*
 * Supplies the running program's version strings and its path. TFileInfo keeps a version block and
 * a key built from the block's language and code page, and getString looks names up under that
 * key. programBlock fills the block from compiled-in values. programFileName and programDirectory
 * split the executable path read through /proc.
 */
#include "foundation/fileinfo.h"

#include <unistd.h>

#include <climits>

#include "foundation/log.h"
#include "foundation/version.h"

namespace ko {

TFileInfo::TFileInfo() : TFileInfo(programBlock()) {}

TFileInfo::TFileInfo(std::unique_ptr<TVersionBlock> block) : block_(std::move(block)) {
    // Each value is masked to 16 bits and printed as four hex digits, so 0x0409 and 1252 give
    // "040904E4", the key used in programBlock's prefix.
    if (block_) key_ = formatText("%04X%04X", block_->language & 0xFFFF, block_->codePage & 0xFFFF);
}

TFileInfo::~TFileInfo() = default;

std::string TFileInfo::getString(const std::string& name) const {
    if (!block_) return std::string();
    auto it = block_->strings.find("\\StringFileInfo\\" + key_ + "\\" + name);
    return it == block_->strings.end() ? std::string() : it->second;
}

std::unique_ptr<TVersionBlock> TFileInfo::programBlock() {
    auto block = std::make_unique<TVersionBlock>();
    block->language = 0x0409;  // U.S. English
    block->codePage = 1252;
    const std::string prefix = "\\StringFileInfo\\040904E4\\";
    block->strings[prefix + "FileVersion"] = VERDIMET_VERSION;
    block->strings[prefix + "ProductName"] = "Verdimet";
    block->strings[prefix + "CompanyName"] = "Ardel";
    return block;
}

namespace {
std::string programPath() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    return std::string(path, n);
}
}  // namespace

std::string programFileName() {
    std::string path = programPath();
    // With no slash, npos + 1 wraps to 0 and the whole path is returned; an empty path stays
    // empty.
    return path.substr(path.find_last_of('/') + 1);
}

std::string programDirectory() {
    std::string path = programPath();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace ko
