#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orbly::platform {

// The media players on the session bus that speak MPRIS (bus names under
// "org.mpris.MediaPlayer2."). Every call answers asynchronously on the main thread; a
// call the player does not answer within callTimeout fails. Signals come on the main
// thread, only between start and stop.
class MprisClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr const char* namePrefix = "org.mpris.MediaPlayer2.";
    static constexpr int callTimeoutMs = 3000;

    // Follows the players' names and the Player interface's property changes. Calling it
    // twice is harmless, as is stop while stopped.
    virtual void start() = 0;
    virtual void stop() = 0;

    // Whether the bus name has an owner, as last seen.
    virtual bool hasOwner(const QString& busName) const = 0;
    // The MPRIS bus names that have an owner now.
    virtual void listPlayers(std::function<void(QStringList)> done) = 0;
    // The root interface's DesktopEntry; none on failure or when the player names none.
    virtual void desktopEntry(const QString& busName, std::function<void(std::optional<QString>)> done) = 0;
    // GetAll on the Player interface, demarshalled (Metadata as a QVariantMap, object
    // paths as text); none on failure.
    virtual void playerProperties(const QString& busName,
                                  std::function<void(std::optional<QVariantMap>)> done) = 0;
    // The Player interface's Position alone (µs), which no signal carries; none on failure.
    virtual void position(const QString& busName, std::function<void(std::optional<qlonglong>)> done) = 0;
    // Calls a method of the Player interface. Arguments: PlayPause, Next, Previous take
    // none; Seek takes the offset in µs (qlonglong); SetPosition the track id (text, sent
    // as an object path) and the position in µs. `done` (may be empty) says whether the
    // player answered without error.
    virtual void callPlayer(const QString& busName, const QString& method, const QVariantList& arguments,
                            std::function<void(bool)> done = {}) = 0;

Q_SIGNALS:
    void playerAppeared(const QString& busName);
    void playerVanished(const QString& busName);
    // PropertiesChanged of the Player interface.
    void propertiesChanged(const QString& busName, const QVariantMap& changed, const QStringList& invalidated);
    // The Player interface's Seeked: the new position in µs.
    void seeked(const QString& busName, qlonglong positionMicros);
};

// For tests: players set by hand; calls answer when the test says so (or at once when
// `answerAtOnce`), and every call is recorded.
class FakeMprisClient final : public MprisClient {
    Q_OBJECT
public:
    using MprisClient::MprisClient;

    struct Player {
        std::optional<QString> desktopEntry;
        // What GetAll answers; none fails.
        std::optional<QVariantMap> properties;
    };
    struct Call {
        QString busName;
        QString method;
        QVariantList arguments;
        bool operator==(const Call&) const = default;
    };

    void start() override { running = true; }
    void stop() override { running = false; }
    bool hasOwner(const QString& busName) const override { return players.contains(busName); }
    void listPlayers(std::function<void(QStringList)> done) override;
    void desktopEntry(const QString& busName, std::function<void(std::optional<QString>)> done) override;
    void playerProperties(const QString& busName, std::function<void(std::optional<QVariantMap>)> done) override;
    void position(const QString& busName, std::function<void(std::optional<qlonglong>)> done) override;
    void callPlayer(const QString& busName, const QString& method, const QVariantList& arguments,
                    std::function<void(bool)> done = {}) override;

    // Adds (or replaces) a player and, while running, signals it.
    void appear(const QString& busName, Player player);
    void vanish(const QString& busName);
    void change(const QString& busName, const QVariantMap& changed, const QStringList& invalidated = {});
    // Answers the oldest pending GetAll with the player's properties of this moment.
    bool answerNextRead();

    bool running = false;
    bool answerAtOnce = true;
    std::map<QString, Player> players;
    std::vector<Call> calls;
    int reads = 0;
    std::vector<std::pair<QString, std::function<void(std::optional<QVariantMap>)>>> pendingReads;
};

}  // namespace orbly::platform
