#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace orbly {

class SettingsStore;
namespace platform {
class InstalledApps;
}

// The hidden-apps section of the General tab: the apps in front of which the notch hides
// ("hiddenApps"), each shown by its installed entry's name and icon, or by its identifier
// when it is not installed; removing one, and adding installed apps from a chooser.
class HiddenAppsSettingsModel : public QObject {
    Q_OBJECT
    // [{bundleID, name, icon, installed, removeLabel}] in list order; `icon` is an image
    // URL, empty when the app is not installed or no icon of it can be found.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)
public:
    HiddenAppsSettingsModel(SettingsStore& settings, platform::InstalledApps& apps,
                            QString ownBundleID = QStringLiteral("app.corvana.orbly"), QObject* parent = nullptr);

    QVariantList rows() const;
    bool empty() const;

    // Removes every entry equal to it but for case.
    Q_INVOKABLE void remove(const QString& bundleID);
    // What the chooser lists: [{bundleID, name, icon}] (icon as in rows) of the installed applications by
    // name, the app itself left out.
    Q_INVOKABLE QVariantList installedApplications();
    // Adds the chosen identifiers in order: the app's own is skipped, one already listed
    // (in any case), empty or holding ";" changes nothing.
    Q_INVOKABLE void add(const QStringList& bundleIDs);

    // A name without a final ".app" (in any case).
    static QString withoutAppSuffix(const QString& name);

signals:
    void rowsChanged();

private:
    void store(const QString& value);

    SettingsStore& settings_;
    platform::InstalledApps& apps_;
    QString ownBundleID_;
};

}  // namespace orbly
