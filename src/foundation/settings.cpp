/*
 * Turns the texts that value and setValue store into strings, integers and flags. TMemorySettings
 * keeps them in one mutex-guarded map. A function-local static holds the process-wide store that
 * settingsStore hands out and installSettingsStore replaces.
 */
#include "foundation/settings.h"

#include <cerrno>
#include <cstdlib>

namespace ko {

std::string TSettingsStore::readString(const std::string& key, const std::string& section,
                                       const std::string& name, const std::string& fallback) const {
    // A value stored as an empty text is returned as it is, not replaced by the fallback.
    return value(key, section, name).value_or(fallback);
}

int TSettingsStore::readInteger(const std::string& key, const std::string& section,
                                const std::string& name, int fallback) const {
    auto text = value(key, section, name);
    if (!text || text->empty()) return fallback;
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text->c_str(), &end, 10);
    // strtol sets errno to ERANGE beyond long's range and stops at the first non-digit, so "12a"
    // or "12 " give the fallback. Leading spaces are skipped, so " 12" reads as 12. The range
    // check also rejects numbers that fit a 64-bit long but not an int.
    if (errno != 0 || *end != '\0' || number < INT32_MIN || number > INT32_MAX) return fallback;
    return int(number);
}

bool TSettingsStore::readBool(const std::string& key, const std::string& section,
                              const std::string& name, bool fallback) const {
    auto text = value(key, section, name);
    if (!text) return fallback;
    // Only these four exact texts count, so "TRUE" or "yes" give the fallback.
    if (*text == "1" || *text == "true") return true;
    if (*text == "0" || *text == "false") return false;
    return fallback;
}

void TSettingsStore::writeInteger(const std::string& key, const std::string& section,
                                  const std::string& name, int value) {
    setValue(key, section, name, std::to_string(value));
}

void TSettingsStore::writeBool(const std::string& key, const std::string& section,
                               const std::string& name, bool value) {
    setValue(key, section, name, value ? "true" : "false");
}

namespace {
std::string joinPath(const std::string& key, const std::string& section, const std::string& name) {
    // Key, section and name become one map key, joined by newlines.
    return key + '\n' + section + '\n' + name;
}
}  // namespace

std::optional<std::string> TMemorySettings::value(const std::string& key,
                                                  const std::string& section,
                                                  const std::string& name) const {
    const std::string path = joinPath(key, section, name);
    // The path is built before the lock is taken, so only the lookup and the copy of the value
    // happen under the mutex.
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = values_.find(path);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void TMemorySettings::setValue(const std::string& key, const std::string& section,
                               const std::string& name, const std::string& value) {
    std::string path = joinPath(key, section, name);
    std::lock_guard<std::mutex> guard(mutex_);
    values_[std::move(path)] = value;
}

namespace {
std::unique_ptr<TSettingsStore>& installedStore() {
    // Made on the first call, which C++ runs once even when threads race to it.
    static std::unique_ptr<TSettingsStore> store = std::make_unique<TMemorySettings>();
    return store;
}
}  // namespace

TSettingsStore& settingsStore() {
    return *installedStore();
}

void installSettingsStore(std::unique_ptr<TSettingsStore> store) {
    // The assignment destroys the previous store.
    installedStore() = store ? std::move(store) : std::make_unique<TMemorySettings>();
}

}  // namespace ko
