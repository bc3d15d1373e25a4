#pragma once

#include "app/dictation/dictation_texts.h"
#include "kit/dictation/dictation_app_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orbly {

// "Automatic (%@)" with the name in place.
QString automaticOptionTitle(const QString& name);
// The Style picker's titles for a rule (none: no rule yet): Automatic, naming the style the
// rule's category or its detected one implies ("Plain" without a rule), then every style.
QStringList dictationStyleOptions(const std::optional<DictationAppRule>& rule);
// The Type picker's: Automatic naming the detected category ("Other" without a rule),
// whatever category the rule sets, then every category.
QStringList dictationTypeOptions(const std::optional<DictationAppRule>& rule);

}  // namespace orbly
