#pragma once

#include "corvana/ui/onboarding/onboarding_pager.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QKeyEvent;
class QWindow;

namespace corvana {

// The welcome window's arrows and Escape for hosts that take them from an application-wide
// key filter instead of shortcuts. It stays out of the way of typing, of controls that use
// the arrows themselves, of popups and of other windows; Return stays with the default
// button. Placed as an invisible item in the host's tree; main thread only.
class CorvanaOnboardingKeyMonitor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount WRITE setPageCount NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY changed)
    Q_PROPERTY(bool escapeDismisses READ escapeDismisses WRITE setEscapeDismisses NOTIFY changed)
public:
    using Perform = std::function<void(CorvanaOnboardingPager::Action)>;

    explicit CorvanaOnboardingKeyMonitor(QQuickItem* parent = nullptr);
    ~CorvanaOnboardingKeyMonitor() override;

    int page() const { return static_cast<int>(pager_.page); }
    void setPage(int page);
    int pageCount() const { return static_cast<int>(pager_.pageCount); }
    void setPageCount(int count);
    bool isEnabled() const { return isEnabled_; }
    void setIsEnabled(bool value);
    bool escapeDismisses() const { return escapeDismisses_; }
    void setEscapeDismisses(bool value);
    // Receives the actions; QML hosts connect `performed` instead.
    void setPerform(Perform perform) { perform_ = std::move(perform); }

    // Whether to act on a key press delivered to `target`; true: acted on, consume it.
    bool handle(QWindow* target, const QKeyEvent& event);

    // Whether an item takes the arrow keys itself, or is a text object.
    static bool usesArrows(const QQuickItem* item);
    static bool isTextObject(const QQuickItem* item);

Q_SIGNALS:
    void changed();
    void performed(const QString& action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasSheet() const;

    int requestedPage_ = 0;
    CorvanaOnboardingPager pager_;
    bool isEnabled_ = true;
    bool escapeDismisses_ = true;
    Perform perform_;
};

}  // namespace corvana
