/*
 * Orders the feature types, makes the features and drives them from start to stop. Starting
 * attaches them all and then applies the jars; stopping saves, switches off and detaches, each as
 * a full pass over the list. The map of last sent states keeps a feature from being switched twice
 * to the same state. A deferred feature stands in for one that is made on attach and forwards
 * calls to it from then on.
 */
#include "app/shell/feature_hub.h"

#include "app/shell/notch_view_model.h"

#include <algorithm>

namespace orbly {

namespace {

// Unknown names share the rank after the last known one, 4 with the present list.
qsizetype rank(const QString& name) {
    const qsizetype index = FeatureHub::hubOrder().indexOf(name);
    return index < 0 ? FeatureHub::hubOrder().size() : index;
}

}  // namespace

const QStringList& FeatureHub::hubOrder() {
    static const QStringList order{QStringLiteral("dictation"), QStringLiteral("callNotes"),
                                   QStringLiteral("callTranscripts"), QStringLiteral("extras")};
    return order;
}

void FeatureHub::addType(std::vector<FeatureType>& types, FeatureType type) {
    std::erase_if(types, [&type](const FeatureType& other) { return other.name == type.name; });
    const qsizetype place = rank(type.name);
    // Finds the first type of a strictly higher rank, so equal ranks keep the order they were
    // added in. Adding "callNotes" (1) to "dictation" (0) and "extras" (3) puts it before
    // "extras".
    const auto at = std::find_if(types.begin(), types.end(),
                                 [place](const FeatureType& other) { return rank(other.name) > place; });
    types.insert(at, std::move(type));
}

std::vector<std::unique_ptr<NotchFeature>> FeatureHub::makeFeatures(const std::vector<FeatureType>& types) {
    std::vector<std::unique_ptr<NotchFeature>> features;
    for (const FeatureType& type : types) {
        // An empty maker and one that returns null are both skipped, because the hub calls its
        // features without a null check.
        if (type.make) {
            if (std::unique_ptr<NotchFeature> feature = type.make()) {
                features.push_back(std::move(feature));
            }
        }
    }
    return features;
}

QVariantMap FeatureHub::mergedDefaults(const std::vector<FeatureType>& types) {
    QVariantMap merged;
    for (const FeatureType& type : types) {
        if (!type.defaultSettings) {
            continue;
        }
        const QVariantMap defaults = type.defaultSettings();
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            if (!merged.contains(it.key())) {
                merged.insert(it.key(), it.value());
            }
        }
    }
    return merged;
}

// Calls that come before the feature is made are dropped, not replayed. The hub loses none this
// way, as it attaches before it switches or sends a layout.
void DeferredFeature::attach(const FeatureEnvironment& environment) {
    if (made_ || !make_) {
        return;
    }
    made_ = make_();
    if (made_) {
        made_->attach(environment);
    }
}

void DeferredFeature::saveBeforeQuit() {
    if (made_) {
        made_->saveBeforeQuit();
    }
}

void DeferredFeature::detach() {
    if (made_) {
        made_->detach();
    }
}

void DeferredFeature::setEnabled(bool enabled) {
    if (made_) {
        made_->setEnabled(enabled);
    }
}

void DeferredFeature::jarsChanged(const JarLayout& jars) {
    if (made_) {
        made_->jarsChanged(jars);
    }
}

void DeferredFeature::systemWillSleep() {
    if (made_) {
        made_->systemWillSleep();
    }
}

void DeferredFeature::systemDidWake() {
    if (made_) {
        made_->systemDidWake();
    }
}

// A feature that was not made has no veto.
bool DeferredFeature::allowsPeek(const LiveActivity& activity) const {
    return !made_ || made_->allowsPeek(activity);
}

EarLayout DeferredFeature::adjustEars(const EarLayout& layout) const {
    return made_ ? made_->adjustEars(layout) : layout;
}

FeatureHub::FeatureHub(std::vector<std::unique_ptr<NotchFeature>> features, FeatureBus& bus)
    : features_(std::move(features)), bus_(bus) {}

FeatureHub::~FeatureHub() = default;

void FeatureHub::start(const FeatureEnvironment& environment, const JarLayout& jars) {
    if (started_) {
        return;
    }
    // Set before apply is called, which does nothing on a hub that is not started.
    started_ = true;
    for (const auto& feature : features_) {
        feature->attach(environment);
    }
    apply(jars);
}

void FeatureHub::apply(const JarLayout& jars) {
    if (!started_) {
        return;
    }
    for (const auto& feature : features_) {
        const std::optional<Jar> jar = feature->jar();
        const bool wanted = !jar || jars.isEnabled(*jar);
        const auto it = enabled_.find(feature.get());
        // A feature without an entry has not been told its state, so the first apply calls
        // setEnabled even when the answer is false.
        if (it == enabled_.end() || it->second != wanted) {
            // Recorded before the call, so enabledState() already gives the new value if the
            // feature asks while it switches.
            enabled_[feature.get()] = wanted;
            feature->setEnabled(wanted);
        }
        // Sent to features that are off as well, and after the switch, so a feature gets the
        // layout in its new state.
        feature->jarsChanged(jars);
    }
}

void FeatureHub::stop() {
    if (!started_) {
        return;
    }
    // Cleared first, so a second stop, or an apply that a feature causes while it stops, does
    // nothing.
    started_ = false;
    // Switching a feature off may already end its work the slow way (a transcript's drain),
    // which a quitting app never waits for.
    for (const auto& feature : features_) {
        feature->saveBeforeQuit();
    }
    for (const auto& feature : features_) {
        const auto it = enabled_.find(feature.get());
        if (it != enabled_.end() && it->second) {
            feature->setEnabled(false);
        }
    }
    // After this a new start sends each feature its state afresh.
    enabled_.clear();
    for (const auto& feature : features_) {
        feature->detach();
    }
}

EarLayout FeatureHub::adjustEars(const EarLayout& layout) const {
    EarLayout result = layout;
    for (const auto& feature : features_) {
        // Each feature gets the layout the one before it returned, so a later feature can change
        // an earlier one's result.
        result = feature->adjustEars(result);
    }
    const auto isTranscript = [](const LiveActivity& a) { return a.source() == ActivitySource::callTranscript; };
    std::optional<LiveActivity> transcript;
    // Searches the layout as it came in, not the rewritten one: the indicator is put back only if
    // it was there before the features ran.
    for (const LiveActivity& activity : layout.activities()) {
        if (isTranscript(activity)) {
            transcript = activity;
            break;
        }
    }
    if (!transcript) {
        return result;
    }
    const std::vector<LiveActivity> kept = result.activities();
    if (std::any_of(kept.begin(), kept.end(), isTranscript)) {
        return result;
    }
    // The transcript takes the first place and the others move down. If the features left A, B and
    // C, the result is transcript, A, B, and C is lost.
    EarLayout restored;
    restored.primary = transcript;
    std::vector<LiveActivity> others;
    for (const LiveActivity& activity : kept) {
        if (!isTranscript(activity)) {
            others.push_back(activity);
        }
    }
    if (others.size() > 0) {
        restored.secondary = others[0];
    }
    if (others.size() > 1) {
        restored.tertiary = others[1];
    }
    // Privacy keeps what the features made of it.
    restored.privacy = result.privacy;
    return restored;
}

// Unlike sleep and wake, this is asked even when the hub is not started; with no features every
// peek is allowed.
bool FeatureHub::allowsPeek(const LiveActivity& activity) const {
    for (const auto& feature : features_) {
        if (!feature->allowsPeek(activity)) {
            return false;
        }
    }
    return true;
}

void FeatureHub::systemWillSleep() {
    if (!started_) {
        return;
    }
    for (const auto& feature : features_) {
        feature->systemWillSleep();
    }
}

void FeatureHub::systemDidWake() {
    if (!started_) {
        return;
    }
    for (const auto& feature : features_) {
        feature->systemDidWake();
    }
}

// The pointer serves only as a key and is not followed. The answer is empty again after stop, and
// for a feature of another hub.
std::optional<bool> FeatureHub::enabledState(const NotchFeature* feature) const {
    const auto it = enabled_.find(feature);
    if (it == enabled_.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace orbly
