#pragma once

#include "kit/dictation/dictation_locale.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace orbly {

// Which language dictation recognises: the keyboard layout's, the desktop's preferred
// languages, or one identifier the user picked.
struct DictationLanguageChoice {
    enum class Kind { followKeyboard, system, fixed };

    Kind kind = Kind::followKeyboard;
    QString identifier;  // fixed only, kept exactly as stored

    static DictationLanguageChoice followKeyboard() { return {Kind::followKeyboard, {}}; }
    static DictationLanguageChoice system() { return {Kind::system, {}}; }
    static DictationLanguageChoice fixed(QString identifier) { return {Kind::fixed, std::move(identifier)}; }

    // "" and "keyboard" follow the keyboard, "system" the desktop; any other text is a fixed
    // identifier, unchanged (" system" included).
    static DictationLanguageChoice fromStoredValue(QStringView stored);
    QString storedValue() const;

    // The 36 identifiers the settings screen offers and the matcher falls back to.
    static const QStringList& commonLocaleIdentifiers();
    // The identifier's name in the display locale ("German (Switzerland)"), or the
    // identifier itself where there is none.
    static QString displayName(QStringView identifier, const QLocale& displayLocale);

    // The run's locale: the first candidate (keyboard languages then preferred ones, the
    // preferred ones, or the fixed identifier then the preferred ones) that matches; else
    // the first supported identifier, else "en-US". Without a supported list any
    // well-formed candidate matches.
    DictationLocale resolveLocale(const QStringList& keyboardLanguages, const QStringList& preferredLanguages,
                                  const std::optional<QString>& regionCode,
                                  const std::optional<QStringList>& supported) const;
    // One candidate: its own region, the script's usual region, the regions of preferred
    // languages of the same language, the current region and the common identifiers, in
    // that order, as "language-REGION" keys. Without a supported list the first key; with
    // one the supported identifier (exactly as listed) of the first key it has, else its
    // first identifier of the same language.
    static std::optional<QString> matchLocale(QStringView candidate, const QStringList& preferredLanguages,
                                              const std::optional<QString>& regionCode,
                                              const std::optional<QStringList>& supported);

    bool operator==(const DictationLanguageChoice& other) const {
        return kind == other.kind && (kind != Kind::fixed || identifier == other.identifier);
    }
};

}  // namespace orbly
