/*
 * Turns the welcome window's texts and permission states into values QML can read, and holds the
 * rules for which buttons stand out. The rules are free functions of plain values, so the model
 * and the row map can ask the same question and get the same answer.
 */
#include "corvana/ui/onboarding/onboarding_content.h"

#include <QQmlComponent>
#include <QVariantList>

namespace corvana {

QString toString(CorvanaOnboardingPermissionState state) {
    switch (state) {
    case CorvanaOnboardingPermissionState::granted:
        return QStringLiteral("granted");
    case CorvanaOnboardingPermissionState::notYet:
        return QStringLiteral("notYet");
    case CorvanaOnboardingPermissionState::askedOnFirstUse:
        return QStringLiteral("askedOnFirstUse");
    }
    // Reached only by a value outside the enumerators, which then reads as not granted.
    return QStringLiteral("notYet");
}

QVariantMap CorvanaOnboardingContent::toVariantMap() const {
    QVariantList rows;
    for (const CorvanaOnboardingHighlight& highlight : highlights) {
        rows.append(QVariantMap{{QStringLiteral("systemImage"), highlight.systemImage},
                                {QStringLiteral("text"), highlight.text}});
    }
    // A component destroyed earlier goes in as a null QObject, since its QPointer has cleared. The
    // map itself holds plain pointers and does not follow later destruction.
    QVariantMap map{
        {QStringLiteral("appName"), appName},
        {QStringLiteral("tagline"), tagline},
        {QStringLiteral("highlights"), rows},
        {QStringLiteral("permissionsIntro"), permissionsIntro},
        {QStringLiteral("finalSymbol"), finalSymbol},
        {QStringLiteral("finalTitle"), finalTitle},
        {QStringLiteral("finalMessage"), finalMessage},
        {QStringLiteral("finalPageAccessory"), QVariant::fromValue<QObject*>(finalPageAccessory.data())},
        {QStringLiteral("illustration"), QVariant::fromValue<QObject*>(illustration.data())},
    };
    if (tip) {
        map.insert(QStringLiteral("tip"), *tip);
    }
    return map;
}

bool onboardingShowsAction(CorvanaOnboardingPermissionState state, bool hasActionTitle, bool hasAction) {
    return state == CorvanaOnboardingPermissionState::notYet && hasActionTitle && hasAction;
}

bool onboardingShowsAction(const CorvanaOnboardingPermission& permission) {
    return onboardingShowsAction(permission.state, permission.actionTitle.has_value(),
                                 static_cast<bool>(permission.action));
}

// With two rows still offering a button, the permissions page gives false; at zero, or on another
// page, it gives true.
bool onboardingContinueIsPrimary(bool onPermissionsPage, long long actionableCount) {
    return !onPermissionsPage || actionableCount <= 0;
}

}  // namespace corvana
