/*
 * Holds the state of a script's activity, limits its progress when built and compares two
 * activities by what they show. Its states also convert to fixed text names and back.
 */
#include "kit/activities/custom_activity.h"

#include "kit/activities/canonical_text.h"
#include "kit/activities/download_activity.h"

namespace orbly {

const QString CustomActivity::defaultSymbol = QStringLiteral("terminal");

// The limit on progress applies only here; the fields are public, so a later assignment is stored
// as given.
CustomActivity::CustomActivity(QString id, QString title, QString symbol, std::optional<double> progress, State state,
                               std::optional<QString> message)
    : id(std::move(id)),
      title(std::move(title)),
      symbol(std::move(symbol)),
      progress(clampedFraction(progress)),
      state(state),
      message(std::move(message)) {}

// Texts compare by canonical equivalence but progress compares exactly, so 0.5 and 0.51 differ,
// and two absent values are equal.
bool CustomActivity::operator==(const CustomActivity& other) const {
    return canonical::equal(id, other.id) && canonical::equal(title, other.title) &&
           canonical::equal(symbol, other.symbol) && progress == other.progress && state == other.state &&
           canonical::equal(message, other.message);
}

QString toString(CustomActivity::State state) {
    switch (state) {
    case CustomActivity::State::running:
        return QStringLiteral("running");
    case CustomActivity::State::succeeded:
        return QStringLiteral("succeeded");
    case CustomActivity::State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// An unknown or differently cased text gives none, leaving the choice of a fallback to the caller.
std::optional<CustomActivity::State> customActivityStateFromString(QStringView text) {
    for (const auto state : allCustomActivityStates) {
        if (text == toString(state)) {
            return state;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
