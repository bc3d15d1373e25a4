#include "platform/settings/file_settings_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/versioned_json_file.h"
#include "platform/settings/settings_json.h"

#include <QFileSystemWatcher>

namespace orbly::platform {
namespace {

JsonFilePolicy settingsPolicy() {
    JsonFilePolicy policy;
    policy.versionKey.clear();
    policy.asideName = "settings.json.corrupt";
    policy.mode = 0600;
    policy.writeOptions.pretty = true;
    policy.writeOptions.keepDoubleFraction = true;
    return policy;
}

// Saves are gathered for a moment so a slider dragged in the settings window writes once.
constexpr int kSaveDelayMs = 100;
// Folder events come in bursts (temporary file, rename); one re-read per burst.
constexpr int kReloadDelayMs = 30;

}  // namespace

FileSettingsStore::FileSettingsStore(std::filesystem::path file, QObject* parent)
    : SettingsStore(parent), path_(std::move(file)) {
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { flush(); });
    reloadTimer_.setSingleShot(true);
    reloadTimer_.setInterval(kReloadDelayMs);
    connect(&reloadTimer_, &QTimer::timeout, this, &FileSettingsStore::reload);

    if (auto made = ensureDirectory(path_.parent_path()); !made) {
        qCWarning(lcSettings).noquote()
            << "Orbly: failed to create settings folder:" << QString::fromStdString(made.error().description());
    }
    load();
    watch();
}

FileSettingsStore::~FileSettingsStore() {
    flush();
}

std::filesystem::path FileSettingsStore::defaultPath() {
    const auto folder = configFolder();
    return (folder ? *folder : std::filesystem::path(".")) / "settings.json";
}

void FileSettingsStore::load() {
    const JsonFilePolicy policy = settingsPolicy();
    JsonFileLoad loaded = loadJsonFile(path_, policy);
    if (loaded.status == JsonFileStatus::loaded && !loaded.value.is_object()) {
        loaded = markCorrupt(path_, policy, "the settings file is not a JSON object");
    }
    switch (loaded.status) {
    case JsonFileStatus::loaded:
        values_ = settingsFromJson(loaded.value);
        break;
    case JsonFileStatus::missing:
        break;
    default:
        qCWarning(lcSettings).noquote()
            << "Orbly: failed to load settings:" << QString::fromStdString(loaded.description());
        brokenOnDisk_ = !loaded.mayOverwrite();
        break;
    }
}

void FileSettingsStore::watch() {
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QString::fromStdString(path_.parent_path().string()));
    if (std::filesystem::exists(path_)) {
        watcher_->addPath(QString::fromStdString(path_.string()));
    }
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reloadTimer_.start(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reloadTimer_.start(); });
}

void FileSettingsStore::reload() {
    const QString file = QString::fromStdString(path_.string());
    // A replaced file drops out of the watch; put it back.
    if (std::filesystem::exists(path_) && !watcher_->files().contains(file)) {
        watcher_->addPath(file);
    }
    JsonFilePolicy policy = settingsPolicy();
    policy.onCorrupt = JsonFilePolicy::OnCorrupt::leaveInPlace;
    const JsonFileLoad loaded = loadJsonFile(path_, policy);
    QVariantMap fresh;
    if (loaded.status == JsonFileStatus::loaded && loaded.value.is_object()) {
        fresh = settingsFromJson(loaded.value);
        brokenOnDisk_ = false;
    } else if (loaded.status == JsonFileStatus::missing) {
        brokenOnDisk_ = false;
    } else {
        // A half-written or broken edit: keep what we have, and move it aside on our next save.
        brokenOnDisk_ = true;
        return;
    }
    for (const QString& key : dirty_) {
        const auto it = values_.constFind(key);
        if (it == values_.constEnd()) {
            fresh.remove(key);
        } else {
            fresh.insert(key, *it);
        }
    }
    const QStringList keys = changedSettingsKeys(values_, fresh);
    values_ = fresh;
    notifyChanged(keys);
}

bool FileSettingsStore::flush() {
    saveTimer_.stop();
    if (dirty_.isEmpty()) {
        return true;
    }
    const JsonFilePolicy policy = settingsPolicy();
    if (brokenOnDisk_ && std::filesystem::exists(path_)) {
        if (auto moved = moveAside(path_, policy.asideName); !moved) {
            qCWarning(lcSettings).noquote()
                << "Orbly: failed to save settings:" << QString::fromStdString(moved.error().description());
            return false;
        }
    }
    if (auto saved = saveJsonFile(path_, policy, settingsToJson(values_)); !saved) {
        qCWarning(lcSettings).noquote()
            << "Orbly: failed to save settings:" << QString::fromStdString(saved.error().description());
        return false;
    }
    brokenOnDisk_ = false;
    dirty_.clear();
    return true;
}

void FileSettingsStore::scheduleSave() {
    if (!saveTimer_.isActive()) {
        saveTimer_.start();
    }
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
    dirty_.insert(key);
    scheduleSave();
}

void FileSettingsStore::removeStored(const QString& key) {
    values_.remove(key);
    dirty_.insert(key);
    scheduleSave();
}

}  // namespace orbly::platform
