#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace corvana {

// A found update as the checker hands it to the app's delegate.
struct UpdateItem {
    QString title;
    QString version;
    QString displayVersionString;
    QDateTime date;
    QUrl releasePage;
    QString notes;
    bool operator==(const UpdateItem&) const = default;
};

// Answers the checker's question for the feed to read; fixed when it is made.
class FeedURLDelegate {
public:
    explicit FeedURLDelegate(QString feedURLString) : feedURLString_(std::move(feedURLString)) {}
    const QString& feedURLString() const { return feedURLString_; }

private:
    QString feedURLString_;
};

// What the checker's windows ask of the app about scheduled finds ("gentle reminders").
class GentleReminderDelegate {
public:
    virtual ~GentleReminderDelegate() = default;
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // Whether the checker itself shows a scheduled find.
    virtual bool shouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) const = 0;
    virtual void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) = 0;
    virtual void didGiveUserAttention() = 0;
    virtual void willFinishUpdateSession() = 0;
};

// The update checker the updater drives: made without starting, then started once.
class UpdateFramework : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // An error text on failure.
    virtual std::optional<QString> start() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // A check the user asked for; shows the checker's own windows.
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged();
    void lastUpdateCheckDateChanged();
};

// Makes the checker for a feed, not started, with its two delegates.
using UpdateFrameworkMaker =
    std::function<std::unique_ptr<UpdateFramework>(const FeedURLDelegate& feed, GentleReminderDelegate& ui)>;

}  // namespace corvana
