#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace orbly::platform {

// Plays the app's named system sounds ("Glass", "Ping") without waiting for them to end.
class EventSounds {
public:
    virtual ~EventSounds() = default;
    // False only when no sound has the name (the caller may try another); a sound that
    // exists but could not be played counts as played.
    virtual bool play(const QString& name) = 0;
};

// For tests: the names in `available` play and are remembered in order.
class FakeEventSounds final : public EventSounds {
public:
    bool play(const QString& name) override {
        if (!available.contains(name)) {
            return false;
        }
        played.append(name);
        return true;
    }

    QSet<QString> available{QStringLiteral("Glass"), QStringLiteral("Ping")};
    QStringList played;
};

}  // namespace orbly::platform
