#pragma once

#include "corvana/ui/onboarding/onboarding_pager.h"

#include <QEasingCurve>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvana {

// Every decision of the welcome window's paged frame: what the footer shows, what a key
// does, which side a page enters from and how it animates. The shell view feeds it the page
// binding and reads the rest; a page change comes back as `pageRequested`.
class CorvanaOnboardingShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount WRITE setPageCount NOTIFY changed)
    Q_PROPERTY(bool continueIsPrimary READ continueIsPrimary WRITE setContinueIsPrimary NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(bool hasDismiss READ hasDismiss WRITE setHasDismiss NOTIFY changed)
    // Outputs.
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY changed)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY changed)
    Q_PROPERTY(bool showsFinish READ showsFinish NOTIFY changed)
    Q_PROPERTY(bool continuePrimary READ continueIsPrimary NOTIFY changed)
    Q_PROPERTY(QString positionLabel READ positionLabel NOTIFY changed)
    Q_PROPERTY(QString direction READ direction NOTIFY changed)
    Q_PROPERTY(double insertionOffset READ insertionOffset NOTIFY changed)
    Q_PROPERTY(int transitionDuration READ transitionDuration NOTIFY changed)
    Q_PROPERTY(QEasingCurve transitionEasing READ transitionEasing NOTIFY changed)
public:
    explicit CorvanaOnboardingShellState(QObject* parent = nullptr);

    int page() const { return page_; }
    void setPage(int page);
    int pageCount() const { return pageCount_; }
    void setPageCount(int count);
    bool continueIsPrimary() const { return continueIsPrimary_; }
    void setContinueIsPrimary(bool value);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);
    bool hasDismiss() const { return hasDismiss_; }
    void setHasDismiss(bool value);

    // The pager of this moment: the binding's page clamped into the run, direction forward.
    CorvanaOnboardingPager pager() const;
    int currentPage() const { return static_cast<int>(pager().page); }
    int dotCount() const { return static_cast<int>(pager().pageCount); }
    bool showsBack() const { return !pager().isFirstPage(); }
    bool showsFinish() const { return pager().isLastPage(); }
    // "Page %lld of %lld".
    QString positionLabel() const;
    QString direction() const;
    double insertionOffset() const;
    int transitionDuration() const;
    QEasingCurve transitionEasing() const;

    // "back", "next", "finish", "dismiss" or "none" for "left", "right", "return", "escape".
    Q_INVOKABLE QString keyAction(const QString& key) const;
    // Carries an action out: next and back set the direction and ask for the page; finish
    // asks to finish; dismiss asks to dismiss, or to finish when the host gave no dismiss.
    Q_INVOKABLE void perform(const QString& action);

Q_SIGNALS:
    void changed();
    void pageRequested(int page);
    void finishRequested();
    void dismissRequested();

private:
    int page_ = 0;
    int pageCount_ = 1;
    bool continueIsPrimary_ = true;
    bool reduceMotion_ = false;
    bool hasDismiss_ = false;
    CorvanaOnboardingPager::Direction direction_ = CorvanaOnboardingPager::Direction::forward;
};

}  // namespace corvana
