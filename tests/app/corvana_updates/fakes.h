/*
 * Stands in for the checker, storage, fetcher, windows and timer that update code works with.
 * Settings and records sit in public fields or in objects passed by pointer, so a test can still
 * reach them once the fake belongs to other code. Nothing happens later by itself: fetches answer
 * within the call, and windows close and timers fire only when the test calls the stored function.
 */
#pragma once

#include "corvana/updates/feed_update_framework.h"

#include <map>
#include <vector>

// A checker whose answers the test sets.
class FakeFramework : public corvana::UpdateFramework {
public:
    // What start() returns: nullopt is success, a text is the reason for failure.
    std::optional<QString> startError;
    bool canCheck = true;
    std::optional<QDateTime> lastCheck;
    bool automatic = false;
    int starts = 0;
    int checks = 0;
    // Counts every call of the setter, even with an unchanged value, so that needless writes show
    // up.
    int automaticWrites = 0;

    std::optional<QString> start() override {
        ++starts;
        return startError;
    }
    bool canCheckForUpdates() const override { return canCheck; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        ++automaticWrites;
        automatic = on;
    }
    void checkForUpdates() override { ++checks; }

    // The field changes before the signal, so a slot that reads canCheckForUpdates() gets the new
    // value. Writing canCheck directly emits nothing.
    void setCanCheck(bool can) {
        canCheck = can;
        emit canCheckForUpdatesChanged();
    }
};

// Each setter overwrites without comparing, so an older version can replace a newer one in
// newestSeen. The optional values stay empty until written.
class MemoryStorage : public corvana::UpdateStorage {
public:
    bool automatic = false;
    std::optional<QDateTime> last;
    std::optional<QString> newestSeen;
    bool automaticChecks() const override { return automatic; }
    void setAutomaticChecks(bool on) override { automatic = on; }
    std::optional<QDateTime> lastCheckDate() const override { return last; }
    void setLastCheckDate(const QDateTime& date) override { last = date; }
    std::optional<QString> newestSeenVersion() const override { return newestSeen; }
    void setNewestSeenVersion(const QString& version) override { newestSeen = version; }
};

// Serves fixed bodies by URL and records what was asked; answers at once.
class MapFetcher : public corvana::FeedFetcher {
public:
    // Neither pointer is owned, so the map and the list must outlive the fetcher. Answers can be
    // changed between fetches.
    std::map<QString, Result>* responses;
    std::vector<QString>* requested;
    MapFetcher(std::map<QString, Result>* responses, std::vector<QString>* requested)
        : responses(responses), requested(requested) {}
    // done runs before fetch() returns, so a caller must have its state ready beforehand.
    void fetch(const QUrl& url, std::function<void(Result)> done) override {
        requested->push_back(url.toString());
        const auto it = responses->find(url.toString());
        // A URL that doesn't match a key exactly gets the error "404". A listed answer is copied
        // and can be served again.
        done(it == responses->end() ? Result(std::unexpected(QStringLiteral("404"))) : it->second);
    }
};

struct WindowLog {
    std::vector<QString> shown;
    // Callback of the window shown last, empty before the first. Calling it plays the part of the
    // user closing that window.
    std::function<void()> close;
};

class RecordingWindows : public corvana::UpdateWindows {
public:
    explicit RecordingWindows(WindowLog* log) : log(log) {}
    WindowLog* log;
    void showUpdateAvailable(const QString& appName, const corvana::UpdateItem& item, std::function<void()> closed) override {
        log->shown.push_back(appName + QLatin1Char(' ') + item.displayVersionString + QStringLiteral(" is available"));
        log->close = std::move(closed);
    }
    void showUpToDate(const QString& appName, const QString& version, std::function<void()> closed) override {
        log->shown.push_back(appName + QLatin1Char(' ') + version + QStringLiteral(" is up to date."));
        log->close = std::move(closed);
    }
    void showCheckFailed(const QString& reason, std::function<void()> closed) override {
        log->shown.push_back(QStringLiteral("Couldn't check for updates. ") + reason);
        log->close = std::move(closed);
    }
};

struct TimerLog {
    // The last delay asked for. Calling fire doesn't clear it; only cancel() does.
    std::optional<std::chrono::milliseconds> armed;
    std::function<void()> fire;
};

class ManualTimer : public corvana::CheckTimer {
public:
    explicit ManualTimer(TimerLog* log) : log(log) {}
    TimerLog* log;
    // Only records the request, so no real time passes. Arming again replaces the earlier delay
    // and callback.
    void arm(std::chrono::milliseconds delay, std::function<void()> fire) override {
        log->armed = delay;
        log->fire = std::move(fire);
    }
    void cancel() override {
        log->armed.reset();
        // Leaves fire empty, so a test must not call it after a cancel.
        log->fire = nullptr;
    }
};
