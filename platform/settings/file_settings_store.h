#pragma once

#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"

#include <QSet>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

class QFileSystemWatcher;

namespace orbly::platform {

// The settings file `settings.json` (0600): one flat JSON object with sorted keys.
// Writes are kept in memory and saved once they pause, in one atomic write; outside edits
// of the file are picked up from a watch on its folder (editors and `sed -i` replace the
// file, which a watch on the file alone would lose). A file that does not parse at start
// is moved aside as "settings.json.<time>.corrupt" (the newest few are kept) and the
// defaults apply; one that stops parsing while running is ignored until the app's next
// save moves it aside. Members the typed values cannot carry exactly (null, integers
// beyond the signed 64-bit range) are written back as they were read.
class FileSettingsStore : public SettingsStore {
    Q_OBJECT
public:
    explicit FileSettingsStore(std::filesystem::path file, QObject* parent = nullptr,
                               std::shared_ptr<const orbly::Clock> clock = SystemClock::shared());
    ~FileSettingsStore() override;

    // $XDG_CONFIG_HOME/Orbly/settings.json.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return path_; }
    // Saves pending writes now. False when the save failed (it is retried on the next
    // write and at exit).
    bool flush() override;
    bool hasPendingWrites() const { return !dirty_.isEmpty(); }
    // Re-reads the file as the folder watch does.
    void reload();
    // Saves once no write has come for the save delay (0.1 s), else waits for the rest of
    // it; the save timer calls it.
    void saveWhenQuiet();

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
    // Members of the file kept as read (settingsVerbatimMembers) until the app writes
    // or removes their key.
    nlohmann::json verbatim_ = nlohmann::json::object();
    // Keys written in this process since the last successful save; an outside edit does
    // not undo them.
    QSet<QString> dirty_;
    // The file on disk could not be used; the next save moves it aside first.
    bool brokenOnDisk_ = false;
    std::shared_ptr<const orbly::Clock> clock_;
    // Uptime of the last write or removal.
    double lastWriteUptime_ = 0;
    QTimer saveTimer_;
    QTimer reloadTimer_;
    QFileSystemWatcher* watcher_ = nullptr;
};

}  // namespace orbly::platform
