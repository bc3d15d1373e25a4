/*
 * Plays the part of the bus from an in-memory map of players. Property reads go through a queue,
 * answered at once or one by one through answerNextRead, while the other queries answer inside the
 * call. The map changes whether or not the client is running, but signals go out only while it
 * runs, after the map is updated, so a slot already sees the new state.
 */
#include "platform/mpris/mpris_client.h"

namespace orbly::platform {

void FakeMprisClient::listPlayers(std::function<void(QStringList)> done) {
    QStringList names;
    for (const auto& [name, player] : players) {
        names.append(name);
    }
    done(names);
}

void FakeMprisClient::desktopEntry(const QString& busName, std::function<void(std::optional<QString>)> done) {
    const auto it = players.find(busName);
    done(it == players.end() ? std::nullopt : it->second.desktopEntry);
}

void FakeMprisClient::playerProperties(const QString& busName, std::function<void(std::optional<QVariantMap>)> done) {
    ++reads;
    // Queued even when answered at once. With older reads still waiting, the immediate answer goes
    // to the oldest of them, not to this one.
    pendingReads.emplace_back(busName, std::move(done));
    if (answerAtOnce) {
        answerNextRead();
    }
}

void FakeMprisClient::position(const QString& busName, std::function<void(std::optional<qlonglong>)> done) {
    const auto it = players.find(busName);
    if (it == players.end() || !it->second.properties || !it->second.properties->contains(QStringLiteral("Position"))) {
        done(std::nullopt);
        return;
    }
    done(it->second.properties->value(QStringLiteral("Position")).toLongLong());
}

bool FakeMprisClient::answerNextRead() {
    if (pendingReads.empty()) {
        return false;
    }
    // Taken out of the queue before the callback runs, since that callback may start another read
    // and change the vector.
    auto [busName, done] = std::move(pendingReads.front());
    pendingReads.erase(pendingReads.begin());
    const auto it = players.find(busName);
    done(it == players.end() ? std::nullopt : it->second.properties);
    return true;
}

void FakeMprisClient::callPlayer(const QString& busName, const QString& method, const QVariantList& arguments,
                                 std::function<void(bool)> done) {
    // Recorded before the player is looked up, so calls to unknown names are kept as well.
    calls.push_back({busName, method, arguments});
    if (done) {
        done(players.contains(busName));
    }
}

void FakeMprisClient::appear(const QString& busName, Player player) {
    players[busName] = std::move(player);
    if (running) {
        Q_EMIT playerAppeared(busName);
    }
}

void FakeMprisClient::vanish(const QString& busName) {
    if (players.erase(busName) > 0 && running) {
        Q_EMIT playerVanished(busName);
    }
}

void FakeMprisClient::change(const QString& busName, const QVariantMap& changed, const QStringList& invalidated) {
    // An unknown name is added here without playerAppeared, and hasOwner is true for it from then
    // on.
    auto& properties = players[busName].properties;
    if (!properties) {
        properties = QVariantMap{};
    }
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        properties->insert(it.key(), it.value());
    }
    if (running) {
        Q_EMIT propertiesChanged(busName, changed, invalidated);
    }
}

}  // namespace orbly::platform
