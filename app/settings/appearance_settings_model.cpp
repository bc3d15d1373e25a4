#include "app/settings/appearance_settings_model.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/notch/panel_appearance.h"

#include <QVariantMap>

#include <cmath>

namespace orbly {

AppearanceSettingsModel::AppearanceSettingsModel(SettingsStore& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    connect(&settings_, &SettingsStore::changed, this, &AppearanceSettingsModel::settingsChanged);
}

QString AppearanceSettingsModel::finish() const {
    return settings_.stringValue(QString(OrblyDefaults::panelFinish)).value_or(QString());
}

QString AppearanceSettingsModel::size() const {
    return settings_.stringValue(QString(OrblyDefaults::panelSize)).value_or(QString());
}

void AppearanceSettingsModel::setFinish(const QString& raw) {
    if (panelFinishFromString(raw)) {
        settings_.setValue(QString(OrblyDefaults::panelFinish), raw);
    }
}

void AppearanceSettingsModel::setSize(const QString& raw) {
    if (panelSizeFromString(raw)) {
        settings_.setValue(QString(OrblyDefaults::panelSize), raw);
    }
}

QVariantList AppearanceSettingsModel::finishOptions() const {
    QVariantList options;
    for (const PanelFinish finish : allPanelFinishes) {
        options.append(QVariantMap{{QStringLiteral("raw"), toString(finish)}, {QStringLiteral("title"), title(finish)}});
    }
    return options;
}

QVariantList AppearanceSettingsModel::sizeOptions() const {
    QVariantList options;
    for (const PanelSize size : allPanelSizes) {
        const Size points = expandedSize(size);
        const QString label =
            L10n::format(QStringLiteral("%@ (%lld × %lld)"),
                         {title(size), static_cast<qint64>(std::lround(points.width)), static_cast<qint64>(std::lround(points.height))});
        options.append(QVariantMap{{QStringLiteral("raw"), toString(size)}, {QStringLiteral("title"), label}});
    }
    return options;
}

QString AppearanceSettingsModel::finishHelp(bool reduceTransparency) const {
    return reduceTransparency ? L10n::string(QStringLiteral("Reduce Transparency is on, so the panel stays black."))
                              : L10n::string(QStringLiteral("Glass lets your wallpaper show through below the notch."));
}

}  // namespace orbly
