#pragma once

#include "kit/foundation/settings_store.h"

#include <QSet>
#include <QTimer>

#include <filesystem>

class QFileSystemWatcher;

namespace orbly::platform {

// The settings file `settings.json` (0600): one flat JSON object with sorted keys.
// Writes are kept in memory and saved shortly after, in one atomic write; outside edits
// of the file are picked up from a watch on its folder (editors and `sed -i` replace the
// file, which a watch on the file alone would lose). A file that does not parse at start
// is moved aside as "settings.json.corrupt" and the defaults apply; one that stops
// parsing while running is ignored until the app's next save moves it aside.
class FileSettingsStore : public SettingsStore {
    Q_OBJECT
public:
    explicit FileSettingsStore(std::filesystem::path file, QObject* parent = nullptr);
    ~FileSettingsStore() override;

    // $XDG_CONFIG_HOME/Orbly/settings.json.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return path_; }
    // Saves pending writes now. False when the save failed (it is retried on the next
    // write and at exit).
    bool flush();
    bool hasPendingWrites() const { return !dirty_.isEmpty(); }
    // Re-reads the file as the folder watch does.
    void reload();

protected:
    std::optional<QVariant> readStored(const QString& key) const override;
    void writeStored(const QString& key, const QVariant& value) override;
    void removeStored(const QString& key) override;

private:
    void load();
    void scheduleSave();
    void watch();

    std::filesystem::path path_;
    QVariantMap values_;
    // Keys written in this process since the last successful save; an outside edit does
    // not undo them.
    QSet<QString> dirty_;
    // The file on disk could not be used; the next save moves it aside first.
    bool brokenOnDisk_ = false;
    QTimer saveTimer_;
    QTimer reloadTimer_;
    QFileSystemWatcher* watcher_ = nullptr;
};

}  // namespace orbly::platform
