/*
 * Gives tests direct control over a now playing service's inputs. A test builds sessions with
 * track, feeds them in through FakeProvider::report and reads the resulting commands from sent.
 * Work the service hands to the background waits in ManualBackground until runAll, so a test can
 * look at the state before and after it. Nothing here starts a thread or a timer.
 */
#pragma once

#include "app/home/now_playing_provider.h"
#include "kit/media/now_playing_info.h"

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orbly::testing {

// The defaults describe a playing Spotify track of 200 seconds at its start. Artist and album are
// fixed, so two sessions with different titles differ as tracks by the title alone.
inline NowPlayingInfo track(const QString& title, bool playing = true, std::optional<double> elapsed = 0,
                            std::optional<double> duration = 200,
                            std::optional<QString> bundleID = QStringLiteral("com.spotify.client"),
                            NowPlayingInfo::Source source = NowPlayingInfo::Source::spotify) {
    return NowPlayingInfo(source, title, QStringLiteral("Sigur Rós"), QStringLiteral("Ágætis byrjun"), playing,
                          duration, elapsed, std::nullopt, std::nullopt, std::move(bundleID));
}

// Work meant for the background, run when the test says so.
struct ManualBackground {
    std::deque<std::function<void()>> jobs;
    // The returned function keeps a pointer to this object, so the object must outlive whatever
    // holds the function and must not be moved.
    std::function<void(std::function<void()>)> executor() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    // Runs every queued job and delivers what they posted to the main thread.
    void runAll() {
        while (!jobs.empty()) {
            // The job is taken off the queue before it runs, because it may queue more jobs. Those
            // are run in the same call, in the order they were added.
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        QCoreApplication::sendPostedEvents();
    }
};

// A provider driven by the test.
class FakeProvider final : public NowPlayingProvider {
public:
    FakeProvider(QString name, bool privateAPI, bool direct = false)
        : name_(std::move(name)), privateAPI_(privateAPI), direct_(direct) {}

    QString name() const override { return name_; }
    void start() override {
        running = true;
        ++starts;
    }
    void stop() override {
        running = false;
        ++stops;
    }
    void refresh() override {
        ++refreshes;
        if (onRefresh) {
            onRefresh();
        }
    }
    // The command is recorded even when accepts is false, so a test can tell a refused command
    // from one that was never sent.
    bool send(const NowPlayingCommand& command, const NowPlayingInfo& info) override {
        sent.emplace_back(command, info);
        return accepts;
    }
    void loadArtwork(const NowPlayingInfo& info, std::function<void(std::optional<QByteArray>)> completion) override {
        // Bytes already in the session are answered at once, inside the call. Otherwise the
        // completion is kept, and the test decides when it is answered and with what.
        if (info.artworkData) {
            completion(info.artworkData);
            return;
        }
        artworkRequests.push_back(std::move(completion));
    }
    bool usesPrivateAPI() const override { return privateAPI_; }
    bool readsPlayersDirectly() const override { return direct_; }
    void setShouldQuery(std::function<bool(const QString&)> hook) override { shouldQuery = std::move(hook); }

    // What send answers: whether the command was handed on to a player.
    bool accepts = true;

    // Works whether or not the provider is running, so a test can imitate a report that arrives
    // after stop. Before anyone listens it does nothing.
    void report(const std::vector<NowPlayingInfo>& list) {
        if (onChange) {
            onChange(list);
        }
    }

    bool running = false;
    int starts = 0;
    int stops = 0;
    int refreshes = 0;
    std::function<void()> onRefresh;
    std::vector<std::pair<NowPlayingCommand, NowPlayingInfo>> sent;
    std::vector<std::function<void(std::optional<QByteArray>)>> artworkRequests;
    std::function<bool(const QString&)> shouldQuery;

private:
    QString name_;
    bool privateAPI_;
    bool direct_;
};

}  // namespace orbly::testing
