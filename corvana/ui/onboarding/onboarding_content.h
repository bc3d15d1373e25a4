#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QQmlComponent;

namespace corvana {

class CorvanaOnboardingModel;

enum class CorvanaOnboardingPermissionState { granted, notYet, askedOnFirstUse };

QString toString(CorvanaOnboardingPermissionState state);

// One row of the permissions page. The first four fields are fixed once made.
struct CorvanaOnboardingPermission {
    using Action = std::function<void(CorvanaOnboardingModel&)>;

    QString id;
    QString title;
    QString detail;
    QString systemImage;
    CorvanaOnboardingPermissionState state = CorvanaOnboardingPermissionState::notYet;
    std::optional<QString> actionTitle;
    // Runs on the main thread with the model that shows the row.
    Action action;
    // Why the row is not granted when nothing here can change that, in the user's words.
    std::optional<QString> note;
};

// A feature of the welcome page; its identity is its text.
struct CorvanaOnboardingHighlight {
    QString systemImage;
    QString text;
    bool operator==(const CorvanaOnboardingHighlight&) const = default;
};

// What an app says in its welcome window.
struct CorvanaOnboardingContent {
    QString appName;
    QString tagline;
    std::vector<CorvanaOnboardingHighlight> highlights;
    QString permissionsIntro;
    std::optional<QString> tip;
    // Extra views: components the view instantiates; null for none. Not owned.
    QPointer<QQmlComponent> finalPageAccessory;
    QPointer<QQmlComponent> illustration;
    // The closing page's symbol, title and message.
    QString finalSymbol;
    QString finalTitle;
    QString finalMessage;

    // What the views read: the texts, "highlights" as [{systemImage, text}], "tip" only when
    // set, the two components (null when absent).
    QVariantMap toVariantMap() const;
};

// The row's button shows only for `notYet` with both a title and an action.
bool onboardingShowsAction(CorvanaOnboardingPermissionState state, bool hasActionTitle, bool hasAction);
bool onboardingShowsAction(const CorvanaOnboardingPermission& permission);
// Continue keeps the primary style off the permissions page, and there while nothing is
// actionable (the rows' buttons are the primary ones until then).
bool onboardingContinueIsPrimary(bool onPermissionsPage, long long actionableCount);

}  // namespace corvana
