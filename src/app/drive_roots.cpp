/*
 * Reads the mount table, keeps the mount points of filesystems whose device lies under /dev/, and
 * searches those roots for a GPS logger's file. localDriveRoots takes each line's first two
 * fields, unescapes the mount point, adds a trailing slash and drops duplicates. findGpsLogFile
 * lists each root without descending into folders and stops at the first root holding a logger
 * file. Filesystem errors are taken as error codes, so a root that cannot be read is skipped.
 */
#include "app/drive_roots.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/log.h"

namespace verdimet {

namespace {

// Mount points escape blanks, tabs, newlines and backslashes as three octal digits.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        auto octal = [&](size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        // The bound requires all three digits to be present; "/media/my\040disk" becomes
        // "/media/my disk", octal 040 being 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            out += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            // Skips the digits; the loop's own increment passes the last one.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::vector<std::string> localDriveRoots(const std::string& mountTable) {
    std::vector<std::string> roots;
    std::istringstream lines(mountTable);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        // A line with fewer than two fields is skipped.
        if (!(fields >> device >> mountPoint)) continue;
        // Network and pseudo filesystems name no device node.
        if (device.rfind("/dev/", 0) != 0) continue;
        std::string root = unescapeMountField(mountPoint);
        // "/" stays "/", while "/media/usb" becomes "/media/usb/".
        if (root.empty() || root.back() != '/') root += '/';
        // A point mounted twice appears once, in the place of its first mount.
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    return roots;
}

std::vector<std::string> localDriveRoots() {
    // A table that cannot be read yields empty text and so no roots.
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    return localDriveRoots(text.str());
}

std::string findGpsLogFile(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        std::vector<std::filesystem::path> evr;
        std::filesystem::path logger;
        std::error_code error;
        // An error while listing ends this root and keeps what was found before it.
        for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = lower(it->path().filename().string());
            // Folders and other entries that are not regular files never count, even when named
            // gpslog.dat.
            if (!isRegularFile(it->path())) continue;
            if (name == "gpslog.dat")
                logger = it->path();
            else if (name.size() > 4 && name.substr(name.size() - 4) == ".evr")
                evr.push_back(it->path());
        }
        // Without gpslog.dat the smallest .evr path is taken, because directory order varies;
        // paths compare case-sensitively, so "B.EVR" comes before "a.evr".
        if (logger.empty() && !evr.empty()) logger = *std::min_element(evr.begin(), evr.end());
        if (!logger.empty()) {
            ko::logMessage("find file with gps information %s\n", root.c_str());
            return logger.string();
        }
    }
    return std::string();
}

}  // namespace verdimet
