#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orbly {

// The call in progress (the calls model); the bus only carries it.
struct CallContext;

// When something ran: from start to end, never ending before it starts.
struct DateInterval {
    QDateTime start;
    QDateTime end;
    bool operator==(const DateInterval&) const = default;
};

// Takes dictated text in place of the program in front (the call notes' editor while its
// window has the keyboard).
class DictationTextTarget {
public:
    virtual ~DictationTextTarget() = default;
    // True when the target took the text; nothing else is typed then.
    virtual bool insertDictation(const QString& text) = 0;
};

// The state the features share with each other and with the shell. One per app (the
// delegate's, handed to the areas as `FeatureContext::bus`); main thread only. Each setter signals only on a change.
class FeatureBus : public QObject {
    Q_OBJECT
public:
    // How long finished dictations are remembered.
    static constexpr double recentDictationWindow = 7200;

    explicit FeatureBus(QObject* parent = nullptr);

    const std::shared_ptr<const CallContext>& currentCall() const { return currentCall_; }
    void setCurrentCall(std::shared_ptr<const CallContext> call);

    bool callModeActive() const { return callModeActive_; }
    void setCallModeActive(bool active);

    // The number of items on the shelf, as the shelf publishes it (0 without a shelf).
    int shelfItemCount() const { return shelfItemCount_; }
    void setShelfItemCount(int count);

    bool dictationActive() const { return dictationActive_; }
    const std::vector<DateInterval>& recentDictations() const { return recentDictations_; }
    const std::optional<QDateTime>& dictationStart() const { return dictationStart_; }
    // A run starts or ends at `now`; an ending run joins the recent ones, and runs that
    // ended two hours or more before it are forgotten.
    void setDictationActive(bool active, const QDateTime& now);

    std::shared_ptr<DictationTextTarget> dictationTarget() const { return dictationTarget_.lock(); }
    void setDictationTarget(const std::shared_ptr<DictationTextTarget>& target) { dictationTarget_ = target; }
    // Clears the target only when it is still this one.
    void resignDictationTarget(const DictationTextTarget* target);

Q_SIGNALS:
    void currentCallChanged();
    void callModeActiveChanged(bool active);
    void shelfItemCountChanged(int count);
    void dictationActiveChanged(bool active);
    void recentDictationsChanged();

private:
    std::shared_ptr<const CallContext> currentCall_;
    bool callModeActive_ = false;
    int shelfItemCount_ = 0;
    bool dictationActive_ = false;
    std::vector<DateInterval> recentDictations_;
    std::weak_ptr<DictationTextTarget> dictationTarget_;
    std::optional<QDateTime> dictationStart_;
};

}  // namespace orbly
