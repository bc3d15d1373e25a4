#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orbly {

// The user's list of application bundle identifiers to hide the notch for, always kept
// normal: entries trimmed of spaces and tabs, none empty or holding ";", unique ignoring
// letter case (the first spelling stays, in order of first appearance).
class AppHideList {
public:
    AppHideList() = default;
    explicit AppHideList(const QStringList& bundleIDs);
    // Reads the stored form, entries joined by ";"; absent reads as empty.
    static AppHideList fromStoredValue(const std::optional<QString>& stored);

    const QStringList& bundleIDs() const { return bundleIDs_; }
    // The entries joined by ";", nothing else; an empty list gives the empty string.
    QString storedValue() const;

    bool contains(const std::optional<QString>& bundleID) const;
    // Appends and renormalises: a case-insensitive duplicate, an empty entry or one with
    // ";" changes nothing.
    const AppHideList& add(const QString& bundleID);
    // Removes every entry equal to it ignoring case.
    void remove(const QString& bundleID);

    bool operator==(const AppHideList&) const = default;

private:
    QStringList bundleIDs_;
};

// Whether the panel steps aside for the app in front.
namespace NotchPanelVisibility {
// The app never hides itself, even when listed.
bool hidesFrontmostApp(const std::optional<QString>& frontBundleID, const std::optional<QString>& ownBundleID,
                       const AppHideList& list);
}  // namespace NotchPanelVisibility

}  // namespace orbly
