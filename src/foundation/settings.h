// The per-user settings store: values under a key, a section and a name, as the program's
// options are kept ("Software\Ardel\Verdimet", section "Config", value "Port").
//
// Every store is used from several threads at once: the port search writes "Port" and "Mode"
// on its worker while the UI thread reads and writes other values. Each implementation
// therefore makes value and setValue safe to call concurrently (a mutex around its storage).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ko {

inline const char* const kSettingsKey = "Software\\Ardel\\Verdimet";
inline const char* const kGeneralSettingsKey = "Software\\Ardel\\Verdimet\\General";

class TSettingsStore {
  public:
    virtual ~TSettingsStore() = default;

    // The stored text of a value, or none when it was never written.
    virtual std::optional<std::string> value(const std::string& key, const std::string& section,
                                             const std::string& name) const = 0;
    virtual void setValue(const std::string& key, const std::string& section,
                          const std::string& name, const std::string& value) = 0;

    // Typed reads give the default for a value that is missing or not of the type.
    std::string readString(const std::string& key, const std::string& section,
                           const std::string& name, const std::string& fallback) const;
    int readInteger(const std::string& key, const std::string& section, const std::string& name,
                    int fallback) const;
    bool readBool(const std::string& key, const std::string& section, const std::string& name,
                  bool fallback) const;
    void writeString(const std::string& key, const std::string& section, const std::string& name,
                     const std::string& value) {
        setValue(key, section, name, value);
    }
    void writeInteger(const std::string& key, const std::string& section, const std::string& name,
                      int value);
    void writeBool(const std::string& key, const std::string& section, const std::string& name,
                   bool value);
};

// Settings held in memory only: for tests and for tools that must not touch the user's own.
class TMemorySettings : public TSettingsStore {
  public:
    std::optional<std::string> value(const std::string& key, const std::string& section,
                                     const std::string& name) const override;
    void setValue(const std::string& key, const std::string& section, const std::string& name,
                  const std::string& value) override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

// The store the program reads its options from. Until a program installs its own, this is
// a TMemorySettings, so nothing ever writes to the user's settings by accident.
TSettingsStore& settingsStore();
// Installs the process-wide store (the program's start-up does this once); null restores the
// in-memory one. The store it replaces is destroyed, so no other thread may be using it: install
// before the workers start and after they have stopped.
void installSettingsStore(std::unique_ptr<TSettingsStore> store);

}  // namespace ko
