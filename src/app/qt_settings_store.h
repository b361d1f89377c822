// The user's settings kept by Qt: QSettings("Ardel", "Verdimet"), which is the registry on
// Windows and ~/.config/Ardel/Verdimet.conf on Linux ($XDG_CONFIG_HOME decides where).
//
// Keys keep their shape: the part of a key below "Software\Ardel\Verdimet" becomes a group,
// then the section, then the value name, so "Software\Ardel\Verdimet\General", section "Data",
// value "Inverted" is stored as General/Data/Inverted and section "Config" of the main key as
// Config/Port. Every call may come from any thread (the port search writes "Port" and "Mode").
#pragma once

#include <QString>
#include <mutex>

#include "foundation/settings.h"

class QtSettingsStore : public ko::TSettingsStore {
  public:
    // Stores under QSettings(organisation, application).
    explicit QtSettingsStore(QString organisation = "Ardel", QString application = "Verdimet");

    std::optional<std::string> value(const std::string& key, const std::string& section,
                                     const std::string& name) const override;
    void setValue(const std::string& key, const std::string& section, const std::string& name,
                  const std::string& value) override;

    // The file the settings are kept in (~/.config/Ardel/Verdimet.conf).
    QString fileName() const;

    // The QSettings path of a value ("General/Data/Inverted").
    static QString settingsPath(const std::string& key, const std::string& section,
                                const std::string& name);

  private:
    const QString organisation_, application_;
    // QSettings is reentrant, not thread-safe: each call makes its own object under this lock,
    // so no QSettings is ever shared between threads or synchronised from another thread.
    mutable std::mutex mutex_;
};
