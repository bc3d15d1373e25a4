/*
 * Offers the palette's settings as properties that are worked out on each read from the settings
 * store, the runner and the permissions object; only the expanded flag is kept here. Changes in
 * those three sources all end in the single `changed` signal. The double-Control switch and the
 * pins are only written to the store, and its own signal then brings the update back.
 */
#include "app/palette/palette_settings_model.h"

#include "app/palette/shortcut_runner.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/shortcuts_catalog.h"

#include <QVariantMap>

namespace orbly {

PaletteSettingsModel::PaletteSettingsModel(SettingsStore& settings, AppShortcutRunner& runner, QObject* permissions,
                                           QObject* parent)
    : QObject(parent), settings_(settings), runner_(runner), permissions_(permissions) {
    connect(&settings_, &SettingsStore::changed, this, [this](const QStringList& keys) {
        if (keys.contains(doubleControlKey) || keys.contains(AppShortcutRunner::favoritesKey)) {
            Q_EMIT changed();
        }
    });
    connect(&runner_, &AppShortcutRunner::availableChanged, this, &PaletteSettingsModel::changed);
    connect(&runner_, &AppShortcutRunner::loadingChanged, this, &PaletteSettingsModel::changed);
    if (permissions_) {
        // The centre's statuses change signal, by name: the area cannot include its header.
        connect(permissions_, SIGNAL(statusesChanged()), this, SIGNAL(changed()));
    }
}

bool PaletteSettingsModel::doubleControl() const {
    return settings_.boolValue(doubleControlKey);
}

void PaletteSettingsModel::setDoubleControl(bool on) {
    settings_.setValue(doubleControlKey, on);
}

// A permissions object that is null or already destroyed means no access. So does a missing
// `statuses` property: it converts to an empty map, whose text is not "granted".
bool PaletteSettingsModel::hasAccess() const {
    if (!permissions_) {
        return false;
    }
    const QVariantMap statuses = permissions_->property("statuses").toMap();
    return statuses.value(QStringLiteral("inputMonitoring")).toString() == u"granted";
}

void PaletteSettingsModel::setExpanded(bool expanded) {
    if (expanded == expanded_) {
        return;
    }
    // Set before the refresh, which emits `loadingChanged` at once and so `changed`: a view
    // reading then must already see the list expanded. The forced refresh ignores the runner's
    // minimum interval, but not a listing under way.
    expanded_ = expanded;
    if (expanded_) {
        runner_.refresh(true);
    }
    Q_EMIT changed();
}

QStringList PaletteSettingsModel::names() const {
    return runner_.available();
}

QStringList PaletteSettingsModel::pinned() const {
    return ShortcutsCatalog::favorites(settings_.stringValue(AppShortcutRunner::favoritesKey));
}

bool PaletteSettingsModel::isLoading() const {
    return runner_.isLoading();
}

// Names come before loading, so a repeated listing keeps the known names on show; "loading"
// appears only while there are none.
QString PaletteSettingsModel::listState() const {
    if (!runner_.available().isEmpty()) {
        return QStringLiteral("names");
    }
    return runner_.isLoading() ? QStringLiteral("loading") : QStringLiteral("empty");
}

QString PaletteSettingsModel::pinnedSummary() const {
    const qsizetype count = pinned().size();
    if (count == 0) {
        return L10n::string(QStringLiteral("None"));
    }
    // Three pinned with a limit of eight fills in 3 and 8, giving "3 of 8".
    QList<FormatArg> args;
    args.append(FormatArg(static_cast<std::int64_t>(count)));
    args.append(FormatArg(static_cast<std::int64_t>(ShortcutsCatalog::maxFavorites)));
    return L10n::format(QStringLiteral("%lld of %lld"), args);
}

QString PaletteSettingsModel::emptyText() const {
    QList<FormatArg> args;
    args.append(FormatArg(AppShortcutRunner::displayFolder(runner_.folder())));
    return L10n::format(QStringLiteral("No Shortcuts found. Put an executable script in %@, then reopen this list."),
                        args);
}

// A pinned name can be turned off even at the limit; only a new one needs a free place.
bool PaletteSettingsModel::canToggle(const QString& name) const {
    const QStringList names = pinned();
    return names.contains(name) || names.size() < ShortcutsCatalog::maxFavorites;
}

void PaletteSettingsModel::toggle(const QString& name) {
    // A new name goes last: the chips keep the order of pinning.
    QStringList names = pinned();
    // At the limit a new name fits neither branch, and the list is stored with the same names.
    if (names.contains(name)) {
        names.removeAll(name);
    } else if (names.size() < ShortcutsCatalog::maxFavorites) {
        names.append(name);
    }
    settings_.setValue(AppShortcutRunner::favoritesKey, ShortcutsCatalog::storedFavorites(names));
}

}  // namespace orbly
