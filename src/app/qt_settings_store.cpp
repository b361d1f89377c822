/*
 * Maps the ko settings interface onto QSettings. Each call turns key, section and name into one
 * path, then opens its own QSettings under the mutex.
 */
#include "app/qt_settings_store.h"

#include <QSettings>

QtSettingsStore::QtSettingsStore(QString organisation, QString application)
    : organisation_(std::move(organisation)), application_(std::move(application)) {}

QString QtSettingsStore::fileName() const {
    std::lock_guard lock(mutex_);
    return QSettings(organisation_, application_).fileName();
}

QString QtSettingsStore::settingsPath(const std::string& key, const std::string& section,
                                      const std::string& name) {
    QString group = QString::fromStdString(key);
    const QString root = QString::fromUtf8(ko::kSettingsKey);
    // A key equal to the main key gives no group, so section Config, name Port becomes
    // Config/Port; a key below it keeps only the remainder.
    if (group.compare(root, Qt::CaseInsensitive) == 0)
        group.clear();
    else if (group.startsWith(root + '\\', Qt::CaseInsensitive))
        group = group.mid(root.size() + 1);
    // Backslashes become QSettings group separators, so a nested key becomes nested groups.
    group.replace('\\', '/');
    QString path = group.isEmpty() ? QString() : group + '/';
    return path + QString::fromStdString(section) + '/' + QString::fromStdString(name);
}

std::optional<std::string> QtSettingsStore::value(const std::string& key,
                                                  const std::string& section,
                                                  const std::string& name) const {
    std::lock_guard lock(mutex_);
    QSettings settings(organisation_, application_);
    const QVariant stored = settings.value(settingsPath(key, section, name));
    // A missing value gives nullopt, not an empty string, so callers can tell absent from empty.
    if (!stored.isValid()) return std::nullopt;
    return stored.toString().toStdString();
}

void QtSettingsStore::setValue(const std::string& key, const std::string& section,
                               const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    QSettings settings(organisation_, application_);
    settings.setValue(settingsPath(key, section, name), QString::fromStdString(value));
    // sync writes the change now rather than when the object is destroyed.
    settings.sync();
}
