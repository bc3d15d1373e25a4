/*
 * Runs one update check at a time, at the user's request or a day after the last one. A check
 * fetches the feed, then its signature, verifies and parses the bytes, and lets judge() pick an
 * item. Success, failure and the deadline alike end in finish(), which stores the date, arms the
 * next check and decides whether a window or the app's delegate tells the user. The shared flags
 * alive_ and running_ tell a late callback that the checker is gone or its check is over.
 */
#include "corvana/updates/feed_update_framework.h"

#include "corvana/updates/appcast.h"
#include "corvana/updates/corvana_updater.h"
#include "corvana/updates/feed_signature.h"

#include <QTimer>

#include <utility>

namespace corvana {

namespace {

class QtCheckTimer final : public CheckTimer {
public:
    QtCheckTimer() {
        timer_.setSingleShot(true);
        // A day's wait can come a little late.
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            // What runs may cancel or arm this timer again: it runs from a copy of its own.
            const std::function<void()> fire = std::exchange(fire_, nullptr);
            if (fire) {
                fire();
            }
        });
    }
    void arm(std::chrono::milliseconds delay, std::function<void()> fire) override {
        // Arming again replaces both the callback and the wait, so at most one wake-up is pending.
        fire_ = std::move(fire);
        // QTimer's interval is an int of milliseconds: a longer wait re-arms on waking.
        const auto capped = std::min(delay, std::chrono::milliseconds(std::numeric_limits<int>::max()));
        // The cap is about 24.8 days, far above the 24-hour check interval.
        timer_.start(capped);
    }
    void cancel() override {
        timer_.stop();
        fire_ = nullptr;
    }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

std::unique_ptr<CheckTimer> makeQtCheckTimer() {
    return std::make_unique<QtCheckTimer>();
}

// The feed's text is copied, but `ui` is kept by reference and must outlive the checker. Timers
// and clock get defaults here; storage, fetcher and windows do not, and start() refuses to run
// without them.
FeedUpdateFramework::FeedUpdateFramework(const FeedURLDelegate& feed, GentleReminderDelegate& ui, Options options)
    : feedURLString_(feed.feedURLString()), ui_(ui), options_(std::move(options)) {
    if (!options_.timer) {
        options_.timer = makeQtCheckTimer();
    }
    if (!options_.deadline) {
        options_.deadline = makeQtCheckTimer();
    }
    if (!options_.now) {
        options_.now = [] { return QDateTime::currentDateTimeUtc(); };
    }
}

// alive_ is cleared before the cancels, so a fetch or window callback that runs from here on
// returns without touching the checker.
FeedUpdateFramework::~FeedUpdateFramework() {
    *alive_ = false;
    options_.timer->cancel();
    options_.deadline->cancel();
    if (options_.fetcher) {
        options_.fetcher->cancel();
    }
}

// The checks come before started_ is set: after an error the checker stays idle and start() may be
// called again. Once started, a repeat call changes nothing and reports no error.
std::optional<QString> FeedUpdateFramework::start() {
    if (started_) {
        return std::nullopt;
    }
    if (!options_.storage || !options_.fetcher || !options_.windows) {
        return QStringLiteral("the checker is missing its storage, network or windows.");
    }
    if (options_.publicKey.size() != 32) {
        return QStringLiteral("the public key is not 32 bytes.");
    }
    const QUrl feed(feedURLString_);
    if (feed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || feed.host().isEmpty()) {
        return QStringLiteral("the feed is not an https URL.");
    }
    started_ = true;
    emit canCheckForUpdatesChanged();
    scheduleNext();
    return std::nullopt;
}

std::optional<QDateTime> FeedUpdateFramework::lastUpdateCheckDate() const {
    return options_.storage ? options_.storage->lastCheckDate() : std::nullopt;
}

bool FeedUpdateFramework::automaticallyChecksForUpdates() const {
    return options_.storage && options_.storage->automaticChecks();
}

void FeedUpdateFramework::setAutomaticallyChecksForUpdates(bool on) {
    if (!options_.storage || options_.storage->automaticChecks() == on) {
        return;
    }
    // Stored first, because scheduleNext() reads the setting back: off leaves the timer cancelled,
    // on arms it from the last check's date.
    options_.storage->setAutomaticChecks(on);
    scheduleNext();
}

void FeedUpdateFramework::checkForUpdates() {
    check(true);
}

void FeedUpdateFramework::scheduleNext() {
    options_.timer->cancel();
    if (!started_ || checking_ || !automaticallyChecksForUpdates()) {
        return;
    }
    const QDateTime now = options_.now();
    const auto last = options_.storage->lastCheckDate();
    // Never checked: now. A last check in the future (the clock went back) counts as now.
    qint64 waitMs = 0;
    if (last && last->isValid() && *last <= now) {
        const QDateTime due = last->addSecs(std::chrono::duration_cast<std::chrono::seconds>(kCheckInterval).count());
        // A last check 5 hours ago gives a wait of 19 hours; one 30 hours ago gives -6 hours,
        // raised to 0.
        waitMs = std::max<qint64>(0, now.msecsTo(due));
    }
    options_.timer->arm(std::chrono::milliseconds(waitMs), [this] {
        // The timer may wake early for a wait longer than it holds.
        const auto last = options_.storage->lastCheckDate();
        const QDateTime now = options_.now();
        // Waking 23 h 50 min after the last check, for example, goes back to scheduleNext() for
        // the remaining 10 minutes.
        if (last && last->isValid() && *last <= now &&
            last->msecsTo(now) < std::chrono::duration_cast<std::chrono::milliseconds>(kCheckInterval).count()) {
            scheduleNext();
            return;
        }
        check(false);
    });
}

void FeedUpdateFramework::setChecking(bool checking) {
    if (checking_ == checking) {
        return;
    }
    checking_ = checking;
    emit canCheckForUpdatesChanged();
}

// A request made while a check runs is dropped, not queued. `userStarted` travels through the
// callbacks to finish(), where it decides whether a failure or an up-to-date result is shown.
void FeedUpdateFramework::check(bool userStarted) {
    if (!started_ || checking_) {
        return;
    }
    options_.timer->cancel();
    setChecking(true);
    // Each check answers once: the deadline, or its fetches.
    running_ = std::make_shared<bool>(true);
    // The callbacks hold this check's own flag. The next check puts a new one in running_, so a
    // late answer to this check still reads false.
    const auto running = running_;
    options_.deadline->arm(kCheckDeadline, [this, running, userStarted] {
        if (!*running) {
            return;
        }
        options_.fetcher->cancel();
        finish(userStarted, std::unexpected(QStringLiteral("The update server did not answer in time.")));
    });
    const QUrl feedURL(feedURLString_);
    QUrl signatureURL = feedURL;
    // The suffix goes on the path, so a query stays behind it: "/a/appcast.xml?x=1" becomes
    // "/a/appcast.xml.sig?x=1".
    signatureURL.setPath(feedURL.path() + QStringLiteral(".sig"));
    const auto alive = alive_;
    options_.fetcher->fetch(feedURL, [this, alive, running, userStarted, signatureURL](FeedFetcher::Result feed) {
        if (!*alive || !*running) {
            return;
        }
        if (!feed) {
            finish(userStarted, std::unexpected(feed.error()));
            return;
        }
        // The feed's bytes are kept in the callback, so the bytes verified are the very ones
        // parsed.
        options_.fetcher->fetch(signatureURL, [this, alive, running, userStarted,
                                               bytes = *feed](FeedFetcher::Result signature) {
            if (!*alive || !*running) {
                return;
            }
            if (!signature) {
                finish(userStarted, std::unexpected(signature.error()));
                return;
            }
            // Not a byte of the feed is read before its signature holds.
            if (!FeedSignature::verify(bytes, *signature, options_.publicKey)) {
                finish(userStarted, std::unexpected(QStringLiteral("The update feed's signature is not valid.")));
                return;
            }
            const auto items = Appcast::parse(bytes);
            if (!items) {
                finish(userStarted, std::unexpected(items.error()));
                return;
            }
            finish(userStarted, judge(*items));
        });
    });
}

// Finds the feed's highest version, compares it with the highest one stored, and only then looks
// for an item above the app's own build. An empty feed is an error once a version has been stored.
std::expected<std::optional<UpdateItem>, QString> FeedUpdateFramework::judge(const std::vector<UpdateItem>& items) {
    std::optional<QString> newest;
    for (const UpdateItem& item : items) {
        // Versions that cannot be compared count as equal, so such an item does not displace the
        // newest found so far.
        if (!newest || Appcast::compareVersions(item.version, *newest).value_or(0) > 0) {
            newest = item.version;
        }
    }
    // A genuine but old feed, replayed, must not offer what it had then as news.
    const std::optional<QString> seen = options_.storage->newestSeenVersion();
    if (seen && (!newest || Appcast::compareVersions(*newest, *seen).value_or(0) < 0)) {
        return std::unexpected(QStringLiteral("The update feed is older than one this computer has already read."));
    }
    // The stored version only moves up. If it is 120, a feed whose newest ranks as 118 was refused
    // above, 120 leaves it alone and 121 replaces it.
    if (newest && (!seen || Appcast::compareVersions(*newest, *seen).value_or(0) > 0)) {
        options_.storage->setNewestSeenVersion(*newest);
    }
    return Appcast::newestAbove(items, options_.buildVersion);
}

// Ends the running check. Clearing its flag first makes any answer still on its way a no-op. The
// date is stored for failures too, so a failed check is not retried by the schedule until a day
// later.
void FeedUpdateFramework::finish(bool userStarted, const std::expected<std::optional<UpdateItem>, QString>& outcome) {
    *running_ = false;
    options_.deadline->cancel();
    options_.storage->setLastCheckDate(options_.now());
    emit lastUpdateCheckDateChanged();
    // Must come before scheduleNext(), which arms nothing while a check is running.
    setChecking(false);
    scheduleNext();

    // Runs when the user closes a window, perhaps after the checker is gone, so it tests its own
    // copy of alive_ first.
    const auto finished = [this, alive = alive_] {
        if (*alive) {
            ui_.willFinishUpdateSession();
        }
    };
    if (!outcome) {
        qCWarning(lcUpdater, "Update check failed: %s", qUtf8Printable(outcome.error()));
        // Scheduled checks fail quietly, with the log line alone; a user who asked gets an answer.
        if (userStarted) {
            options_.windows->showCheckFailed(outcome.error(), finished);
        }
        return;
    }
    const std::optional<UpdateItem>& item = *outcome;
    if (!item) {
        if (userStarted) {
            options_.windows->showUpToDate(options_.appName, options_.shortVersion, finished);
        }
        return;
    }
    // A user-started find skips this test and opens the window. A scheduled one is left to the app
    // only if the delegate supports reminders and declines to have the checker show it.
    if (!userStarted && ui_.supportsGentleScheduledUpdateReminders() &&
        !ui_.shouldHandleShowingScheduledUpdate(*item, false)) {
        // Left to the app to announce.
        ui_.willHandleShowingUpdate(false, *item);
        return;
    }
    ui_.willHandleShowingUpdate(true, *item);
    options_.windows->showUpdateAvailable(options_.appName, *item, finished);
    ui_.didGiveUserAttention();
}

}  // namespace corvana
