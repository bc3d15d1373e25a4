#include "kit/dictation/dictation_locale.h"

namespace orbly {

DictationLocale::DictationLocale() : identifier_(QStringLiteral("en-US")) {}

DictationLocale::DictationLocale(QStringView identifier) : identifier_(identifier.toString()) {
    identifier_.replace(u'_', u'-');
}

}  // namespace orbly
