/*
 * Every route to an identifier ends in hyphenated text: the default literal, or a given name with
 * its underscores swapped, as QLocale's "de_DE" becomes "de-DE".
 */
#include "kit/dictation/dictation_locale.h"

#include <QLocale>

namespace orbly {

DictationLocale::DictationLocale() : identifier_(QStringLiteral("en-US")) {}

DictationLocale::DictationLocale(QStringView identifier) : identifier_(identifier.toString()) {
    identifier_.replace(u'_', u'-');
}

DictationLocale DictationLocale::ofSystem(const QLocale& system) {
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage) {
        return DictationLocale();
    }
    return DictationLocale(system.name());
}

}  // namespace orbly
