#pragma once

#include "kit/foundation/settings_store.h"

#include <QPointer>
#include <QVariantMap>

#include <filesystem>
#include <optional>

namespace orbly {

// The user's settings with an administrator's read-only layer over the managed keys: a
// managed key set true by the administrator reads true whatever the user's file says, so a
// user cannot switch call transcripts back on. Everything else, writes included, is the
// user's store; its registered defaults read as values here. Main thread only.
class ManagedSettingsStore final : public SettingsStore {
    Q_OBJECT
public:
    // The keys an administrator may set.
    static const QStringList& managedKeys();

    // The administrator's file: "Orbly/settings.json" in the first folder of
    // $XDG_CONFIG_DIRS, /etc/xdg when that is unset or empty.
    static std::filesystem::path administratorPath();

    // Reads the administrator's file once; one that is missing or does not parse sets
    // nothing.
    ManagedSettingsStore(SettingsStore& user, std::optional<std::filesystem::path> administratorFile,
                         QObject* parent = nullptr);

    // The managed values the administrator's file set.
    const QVariantMap& administered() const { return administered_; }
    bool flush() override;

protected:
    std::optional<QVariant> readStored(const QString& key) const override;
    void writeStored(const QString& key, const QVariant& value) override;
    void removeStored(const QString& key) override;

private:
    QPointer<SettingsStore> user_;
    QVariantMap administered_;
    // While this store writes through: the user's change signal is this write's own.
    bool writing_ = false;
};

}  // namespace orbly
