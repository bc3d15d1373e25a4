#pragma once

#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orbly {

// One way of reading media players. The now-playing service runs several, merges what
// they report and hands commands to the one that reports the followed session. Main
// thread only.
class NowPlayingProvider {
public:
    virtual ~NowPlayingProvider() = default;

    virtual QString name() const = 0;
    // Set by the service: the provider's complete current list; empty when it sees
    // nothing playing.
    std::function<void(const std::vector<NowPlayingInfo>&)> onChange;

    // Both harmless when repeated.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Reads the players again now and reports; a provider that always pushes may do nothing.
    virtual void refresh() {}
    // Whether the command was handed on.
    virtual bool send(const NowPlayingCommand& command, const NowPlayingInfo& info) = 0;
    // The session's artwork bytes, or none, on the main thread; at once with
    // info.artworkData unless the provider can find more.
    virtual void loadArtwork(const NowPlayingInfo& info, std::function<void(std::optional<QByteArray>)> completion) {
        completion(info.artworkData);
    }
    // Reads the system's media services, which follow any app.
    virtual bool usesPrivateAPI() const = 0;

    // Providers that read named players themselves: the service tells them which players
    // a higher-precedence provider already reports (they skip those), and re-reads them
    // every few seconds while the panel shows one of theirs playing, since they are not
    // told when the playhead moves.
    virtual bool readsPlayersDirectly() const { return false; }
    // The question is asked of a session identifier (NowPlayingInfo::id).
    virtual void setShouldQuery(std::function<bool(const QString& sessionID)>) {}
    // Whether the user asked for media from any app ("nowPlayingAnyApp"), for a provider
    // that reads more players then.
    virtual void setAnyApp(bool) {}
};

}  // namespace orbly
