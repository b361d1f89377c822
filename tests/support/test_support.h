// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/log.h"

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// The message of the ko::Exception that fn throws, or "<no error>".
inline std::string errorText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ko::Exception& e) {
        return e.what();
    }
    return "<no error>";
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh empty folder for one test, made the current directory while the object lives.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/verdimet-test-XXXXXX";
        path_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts occurrences of a text in another.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The log as another process reads it while the program runs: its text up to the zero bytes of
// the space the file has reserved for what comes next.
inline std::string readLog(const std::string& path = "logfile.log") {
    std::string text = readFile(path);
    return text.substr(0, text.find('\0'));
}

inline Bytes readBytes(const std::string& path) {
    std::string text = readFile(path);
    return Bytes(text.begin(), text.end());
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace testing_support
