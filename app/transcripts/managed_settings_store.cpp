/*
 * Lays an administrator's JSON file over the user's settings store. The file is read during
 * construction and cut down to the managed keys; a lookup then asks that map first and falls
 * through to the user's store, while writes and removals go straight to the user's store. Changes
 * in the user's store are passed on as this store's own, except while writing_ marks a write made
 * from here.
 */
#include "app/transcripts/managed_settings_store.h"

#include "kit/transcripts/call_transcript_preferences.h"
#include "platform/settings/settings_json.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orbly {

namespace {

// An administrator's policy file is small; a larger one is not read.
constexpr std::uintmax_t kMaxAdministratorFileBytes = 1 << 20;

QVariantMap readAdministered(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kMaxAdministratorFileBytes) {
        return {};
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return {};
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    // With exceptions off, malformed text parses to a discarded value, which the is_object check
    // turns away together with arrays and scalars.
    const nlohmann::json object = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (!object.is_object()) {
        return {};
    }
    const QVariantMap all = platform::settingsFromJson(object);
    QVariantMap managed;
    for (const QString& key : ManagedSettingsStore::managedKeys()) {
        if (all.contains(key)) {
            managed.insert(key, all.value(key));
        }
    }
    return managed;
}

}  // namespace

const QStringList& ManagedSettingsStore::managedKeys() {
    static const QStringList keys{CallTranscriptPreferences::managedDisabledKey};
    return keys;
}

std::filesystem::path ManagedSettingsStore::administratorPath() {
    std::string first;
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
        first = std::string(dirs).substr(0, std::string(dirs).find(':'));
    }
    // "/a:/b" gives "/a", and a value without a colon is kept whole. An unset variable, a leading
    // colon or a relative first entry such as "conf:/b" ends at /etc/xdg.
    if (first.empty() || first.front() != '/') {
        first = "/etc/xdg";
    }
    return std::filesystem::path(first) / "Orbly" / "settings.json";
}

ManagedSettingsStore::ManagedSettingsStore(SettingsStore& user, std::optional<std::filesystem::path> administratorFile,
                                           QObject* parent)
    : SettingsStore(parent), user_(&user) {
    if (administratorFile) {
        administered_ = readAdministered(*administratorFile);
    }
    // Passing this as the context ends the connection with this store, so the lambda cannot run on
    // a destroyed object.
    connect(&user, &SettingsStore::changed, this, [this](const QStringList& keys) {
        if (!writing_) {
            notifyChanged(keys);
        }
    });
}

bool ManagedSettingsStore::flush() {
    return user_ && user_->flush();
}

std::optional<QVariant> ManagedSettingsStore::readStored(const QString& key) const {
    // Only a true from the administrator wins; otherwise the user's value stands.
    if (administered_.contains(key) && toBool(administered_.value(key))) {
        return administered_.value(key);
    }
    if (!user_) {
        return std::nullopt;
    }
    const QVariant value = user_->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value;
}

void ManagedSettingsStore::writeStored(const QString& key, const QVariant& value) {
    if (user_) {
        // A change signal sent during the call is not forwarded by the constructor's handler.
        writing_ = true;
        user_->setValue(key, value);
        writing_ = false;
    }
}

void ManagedSettingsStore::removeStored(const QString& key) {
    if (user_) {
        writing_ = true;
        user_->remove(key);
        writing_ = false;
    }
}

}  // namespace orbly
