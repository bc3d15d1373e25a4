#pragma once

#include "app/shell/feature_bus.h"
#include "app/shell/notch_host.h"
#include "kit/activities/activity_source.h"
#include "kit/activities/ear_layout.h"
#include "kit/activities/live_activity.h"
#include "kit/notch/jar.h"
#include "kit/notch/jar_layout.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

class NotchViewModel;

// What every feature gets of the shell when the hub starts.
struct FeatureEnvironment {
    // The notch's UI state (owned by the controller, which outlives the features' use).
    QPointer<NotchViewModel> model;
    // The notch controller, held weakly.
    NotchHostRef host;
    FeatureBus* bus = nullptr;
    // Puts the source's live activity on the board; nothing removes it. Main thread.
    std::function<void(ActivitySource, const std::optional<LiveActivity>&)> setActivity;
    // Asks for a short peek of the activity, for the seconds given or else for the
    // board's time for its kind. The shell's own peek rules still apply. Main thread.
    std::function<void(const LiveActivity&, std::optional<double>)> peek;
};

// A large feature of the app (dictation, call notes, call transcripts, extras) as the
// notch sees it. The hub attaches it once, switches it with its jar and forwards sleep
// and wake; it may veto peeks and rewrite the ears. Main thread only.
class NotchFeature {
public:
    virtual ~NotchFeature() = default;

    // The jar that switches the feature; nothing means always on.
    virtual std::optional<Jar> jar() const = 0;
    // Once when the hub starts; the feature keeps what it needs.
    virtual void attach(const FeatureEnvironment& environment) = 0;
    // Once when the hub stops, before any feature is switched off or detached: saves what
    // the user would lose at quit (an open transcript) while everything still runs.
    virtual void saveBeforeQuit() {}
    // Once when the hub stops, after the feature was switched off: releases everything
    // it set up.
    virtual void detach() = 0;
    virtual void setEnabled(bool enabled) = 0;
    // The current jar layout, on every apply.
    virtual void jarsChanged(const JarLayout&) {}
    virtual void systemWillSleep() = 0;
    virtual void systemDidWake() {}
    // Whether a peek of this activity may show now.
    virtual bool allowsPeek(const LiveActivity&) const { return true; }
    // May change what the ears show.
    virtual EarLayout adjustEars(const EarLayout& layout) const { return layout; }
};

// One kind of feature: its settings defaults (registered at launch, before any feature
// exists) and how to make it.
struct FeatureType {
    QString name;
    std::function<QVariantMap()> defaultSettings;
    std::function<std::unique_ptr<NotchFeature>()> make;
};

// A feature whose work is made when the hub first attaches it, not when the hub is made;
// until then, and when its maker makes nothing, it answers as a feature that does nothing.
// A later attach is ignored. Main thread only.
class DeferredFeature final : public NotchFeature {
public:
    using Maker = std::function<std::shared_ptr<NotchFeature>()>;

    DeferredFeature(std::optional<Jar> jar, Maker make) : jar_(jar), make_(std::move(make)) {}

    std::optional<Jar> jar() const override { return jar_; }
    void attach(const FeatureEnvironment& environment) override;
    void saveBeforeQuit() override;
    void detach() override;
    void setEnabled(bool enabled) override;
    void jarsChanged(const JarLayout& jars) override;
    void systemWillSleep() override;
    void systemDidWake() override;
    bool allowsPeek(const LiveActivity& activity) const override;
    EarLayout adjustEars(const EarLayout& layout) const override;

    // The feature made at attach; null before.
    NotchFeature* made() const { return made_.get(); }

private:
    std::optional<Jar> jar_;
    Maker make_;
    std::shared_ptr<NotchFeature> made_;
};

// Owns the features, switches each with its jar and passes the shell's questions to
// them in their fixed order. Main thread only.
class FeatureHub {
public:
    // The names of the four feature types, in hub order.
    static const QStringList& hubOrder();
    // Puts the type in its place in the list by `hubOrder` (an unknown name goes last),
    // replacing a type of the same name.
    static void addType(std::vector<FeatureType>& types, FeatureType type);
    // One feature of every type, in the list's order; a type that makes nothing is left out.
    static std::vector<std::unique_ptr<NotchFeature>> makeFeatures(const std::vector<FeatureType>& types);
    // The defaults of every type merged in order; the earlier type keeps a shared key.
    static QVariantMap mergedDefaults(const std::vector<FeatureType>& types);

    FeatureHub(std::vector<std::unique_ptr<NotchFeature>> features, FeatureBus& bus);
    ~FeatureHub();
    FeatureHub(const FeatureHub&) = delete;
    FeatureHub& operator=(const FeatureHub&) = delete;

    // Attaches every feature once and applies the jars; a started hub ignores it.
    void start(const FeatureEnvironment& environment, const JarLayout& jars);
    // Switches each feature whose wish changed, then tells every feature the layout.
    void apply(const JarLayout& jars);
    // Lets every feature save first, then switches off the features that are on, then
    // detaches all.
    void stop();
    // The features' rewrite of the ears, which may not drop the call-transcript
    // indicator.
    EarLayout adjustEars(const EarLayout& layout) const;
    // Every feature in order; the first refusal ends the question.
    bool allowsPeek(const LiveActivity& activity) const;
    // Forwarded to every feature in order while the hub runs.
    void systemWillSleep();
    void systemDidWake();

    const std::vector<std::unique_ptr<NotchFeature>>& features() const { return features_; }
    FeatureBus& bus() const { return bus_; }
    bool isStarted() const { return started_; }
    // The state last passed to the feature's setEnabled; nothing before the first.
    std::optional<bool> enabledState(const NotchFeature* feature) const;

private:
    std::vector<std::unique_ptr<NotchFeature>> features_;
    FeatureBus& bus_;
    std::map<const NotchFeature*, bool> enabled_;
    bool started_ = false;
};

}  // namespace orbly
