#include "kit/timers/focus_text.h"

#include "kit/activities/activity_text.h"
#include "kit/foundation/l10n.h"

namespace orbly::FocusText {

QString earLabel(FocusPhase phase, std::int64_t session, double secondsRemaining) {
    const QString countdown = ActivityText::countdown(secondsRemaining);
    if (phase == FocusPhase::work) {
        return L10n::format(QStringLiteral("F%lld \u00B7 %@"), {static_cast<long long>(session), countdown});
    }
    return L10n::format(QStringLiteral("Break \u00B7 %@"), {countdown});
}

}  // namespace orbly::FocusText
