/*
 * Keeps the settings in memory and in step with a JSON file that others may edit too. A write or
 * removal changes the map, marks the key dirty and starts the save timer; flush writes the whole
 * map, and only a successful save clears the dirty set. File and folder events start the reload
 * timer, and reload merges the file with the dirty keys, which win. brokenOnDisk_ joins the two
 * paths: a read that could not use the file sets it, and the next flush moves that file away
 * before saving.
 */
#include "platform/settings/file_settings_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/versioned_json_file.h"
#include "platform/settings/settings_json.h"

#include <QFileSystemWatcher>

#include <algorithm>
#include <cmath>

namespace orbly::platform {
namespace {

constexpr std::size_t kKeptAsideCopies = 5;

JsonFilePolicy settingsPolicy(std::shared_ptr<const orbly::Clock> clock) {
    JsonFilePolicy policy;
    policy.clock = std::move(clock);
    policy.versionKey.clear();
    // Each broken file is kept under a name of its own, so a second one never replaces
    // the first.
    policy.stampedAsideCopies = kKeptAsideCopies;
    policy.mode = 0600;
    policy.writeOptions.pretty = true;
    // The reader tells a double from an integer by its fraction: 5.0 saved as 5 would come back as
    // a qint64.
    policy.writeOptions.keepDoubleFraction = true;
    return policy;
}

// A burst of writes is saved once, this long after its last write (a slider dragged in
// the settings window writes once, when it rests).
constexpr int kSaveDelayMs = 100;
// Folder events come in bursts (temporary file, rename); one re-read per burst.
constexpr int kReloadDelayMs = 30;

}  // namespace

FileSettingsStore::FileSettingsStore(std::filesystem::path file, QObject* parent, std::shared_ptr<const orbly::Clock> clock)
    : SettingsStore(parent), path_(std::move(file)), clock_(clock ? std::move(clock) : SystemClock::shared()) {
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, &FileSettingsStore::saveWhenQuiet);
    reloadTimer_.setSingleShot(true);
    reloadTimer_.setInterval(kReloadDelayMs);
    connect(&reloadTimer_, &QTimer::timeout, this, &FileSettingsStore::reload);

    // The folder has to exist before watch(), since a missing path cannot be watched. A failure is
    // logged and the store goes on in memory.
    if (auto made = ensureDirectory(path_.parent_path()); !made) {
        qCWarning(lcSettings).noquote()
            << "Orbly: failed to create settings folder:" << QString::fromStdString(made.error().description());
    }
    load();
    watch();
}

FileSettingsStore::~FileSettingsStore() {
    // Last chance for writes that the timer has not saved yet.
    flush();
}

std::filesystem::path FileSettingsStore::defaultPath() {
    const auto folder = configFolder();
    // Without a config folder the file goes into the working folder.
    return (folder ? *folder : std::filesystem::path(".")) / "settings.json";
}

void FileSettingsStore::load() {
    const JsonFilePolicy policy = settingsPolicy(clock_);
    JsonFileLoad loaded = loadJsonFile(path_, policy);
    // A file holding [1, 2] parses but has no keys to read, so it is handed to markCorrupt instead
    // of passing for empty settings.
    if (loaded.status == JsonFileStatus::loaded && !loaded.value.is_object()) {
        loaded = markCorrupt(path_, policy, "the settings file is not a JSON object");
    }
    switch (loaded.status) {
    case JsonFileStatus::loaded:
        values_ = settingsFromJson(loaded.value);
        verbatim_ = settingsVerbatimMembers(loaded.value);
        break;
    case JsonFileStatus::missing:
        break;
    default:
        qCWarning(lcSettings).noquote()
            << "Orbly: failed to load settings:" << QString::fromStdString(loaded.description());
        // When the loader does not allow overwriting, the next flush must set the file aside
        // first.
        brokenOnDisk_ = !loaded.mayOverwrite();
        break;
    }
}

void FileSettingsStore::watch() {
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QString::fromStdString(path_.parent_path().string()));
    // The folder reports a new or replaced file, the watch on the file itself reports edits made
    // in place. A file that does not exist yet is added by reload once it appears.
    if (std::filesystem::exists(path_)) {
        watcher_->addPath(QString::fromStdString(path_.string()));
    }
    // start() on a running timer begins the interval again, so the re-read comes 30 ms after the
    // last event of a burst.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reloadTimer_.start(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reloadTimer_.start(); });
}

void FileSettingsStore::reload() {
    const QString file = QString::fromStdString(path_.string());
    // A replaced file drops out of the watch; put it back.
    if (std::filesystem::exists(path_) && !watcher_->files().contains(file)) {
        watcher_->addPath(file);
    }
    JsonFilePolicy policy = settingsPolicy(clock_);
    // Another program may still be writing the file, so a reload must not move it away.
    policy.onCorrupt = JsonFilePolicy::OnCorrupt::leaveInPlace;
    const JsonFileLoad loaded = loadJsonFile(path_, policy);
    QVariantMap fresh;
    nlohmann::json freshVerbatim = nlohmann::json::object();
    if (loaded.status == JsonFileStatus::loaded && loaded.value.is_object()) {
        fresh = settingsFromJson(loaded.value);
        freshVerbatim = settingsVerbatimMembers(loaded.value);
        brokenOnDisk_ = false;
    } else if (loaded.status == JsonFileStatus::missing) {
        // A deleted file leaves fresh empty: the settings go back to their defaults, except for
        // the unsaved keys merged below.
        brokenOnDisk_ = false;
    } else {
        // A half-written or broken edit: keep what we have, and move it aside on our next save.
        brokenOnDisk_ = true;
        return;
    }
    // Unsaved keys win over the file, removals included. With "a" removed and "b" set to 2 here, a
    // file with a=1, b=1, c=3 gives b=2, c=3. Their verbatim members are dropped too, because
    // flush would write those over the new values.
    for (const QString& key : dirty_) {
        const auto it = values_.constFind(key);
        if (it == values_.constEnd()) {
            fresh.remove(key);
        } else {
            fresh.insert(key, *it);
        }
        freshVerbatim.erase(key.toStdString());
    }
    // The comparison needs the old map, so it comes before the replacement; notifyChanged comes
    // after it, so a listener that reads a setting gets the new value.
    const QStringList keys = changedSettingsKeys(values_, fresh);
    values_ = fresh;
    verbatim_ = std::move(freshVerbatim);
    if (!keys.isEmpty()) {
        // Names only: values may be private.
        qCDebug(lcSettings).noquote() << "changed on disk:" << keys.join(QStringLiteral(", "));
    }
    notifyChanged(keys);
}

bool FileSettingsStore::flush() {
    // Nothing restarts the timer after a failed save: the dirty keys wait for the next write or
    // for the destructor.
    saveTimer_.stop();
    if (dirty_.isEmpty()) {
        return true;
    }
    const JsonFilePolicy policy = settingsPolicy(clock_);
    // If the broken file cannot be set aside, the save is given up and the keys stay dirty, so the
    // user's text is not overwritten. The file may also have been deleted since it was read, and
    // then there is nothing to move.
    if (brokenOnDisk_ && std::filesystem::exists(path_)) {
        if (auto moved = setAside(path_, policy); !moved) {
            qCWarning(lcSettings).noquote()
                << "Orbly: failed to save settings:" << QString::fromStdString(moved.error().description());
            return false;
        }
    }
    nlohmann::json document = settingsToJson(values_);
    // These come last because they replace the typed copy: an integer too large for qint64 sits in
    // values_ as a double, and its exact form has to win.
    for (const auto& [key, member] : verbatim_.items()) {
        document[key] = member;
    }
    if (auto saved = saveJsonFile(path_, policy, document); !saved) {
        qCWarning(lcSettings).noquote()
            << "Orbly: failed to save settings:" << QString::fromStdString(saved.error().description());
        return false;
    }
    brokenOnDisk_ = false;
    dirty_.clear();
    return true;
}

void FileSettingsStore::scheduleSave() {
    lastWriteUptime_ = clock_->uptime();
    // A running timer is left alone; saveWhenQuiet works out the remaining wait from
    // lastWriteUptime_.
    if (!saveTimer_.isActive()) {
        saveTimer_.start(kSaveDelayMs);
    }
}

void FileSettingsStore::saveWhenQuiet() {
    if (dirty_.isEmpty()) {
        return;
    }
    // The delay runs from the last write of a burst, not the first.
    const double quiet = clock_->uptime() - lastWriteUptime_;
    // With writes at 0 and 70 ms the timer fires at 100 ms and finds 30 ms of quiet, so it waits
    // about 70 ms more and saves near 170 ms. Rounding up keeps it from firing just short of the
    // delay.
    const double delay = kSaveDelayMs / 1000.0;
    if (quiet < delay) {
        saveTimer_.start(std::clamp(int(std::ceil((delay - quiet) * 1000)), 1, kSaveDelayMs));
        return;
    }
    flush();
}

std::optional<QVariant> FileSettingsStore::readStored(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void FileSettingsStore::writeStored(const QString& key, const QVariant& value) {
    values_.insert(key, value);
    // A verbatim member left here would be written over the new value by flush.
    verbatim_.erase(key.toStdString());
    dirty_.insert(key);
    scheduleSave();
}

void FileSettingsStore::removeStored(const QString& key) {
    values_.remove(key);
    verbatim_.erase(key.toStdString());
    // A key that is dirty but absent from values_ stands for a removal; reload relies on this to
    // keep the key from coming back from the file.
    dirty_.insert(key);
    scheduleSave();
}

}  // namespace orbly::platform
