#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <variant>

class QQmlEngine;

namespace orbly {

// The one place where buttons in the ears and peeks send what they do. Views never act
// themselves: they call `handler` with an action, and show or hide the shelf and mute
// affordances from the two published flags. While the live-activity centre runs, the
// handler is the centre's perform; before and after, it does nothing. One per app: the
// views' models find theirs through their QML engine. Main thread only.
class ActivityActions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canAddToShelf READ canAddToShelf NOTIFY canAddToShelfChanged)
    Q_PROPERTY(bool micMuteEnabled READ micMuteEnabled NOTIFY micMuteEnabledChanged)
public:
    // What a button asks for; equal when the same case with equal paths.
    struct Action {
        struct Reveal {
            QString path;
            bool operator==(const Reveal&) const = default;
        };
        struct Open {
            QString path;
            bool operator==(const Open&) const = default;
        };
        struct AddToShelf {
            QString path;
            bool operator==(const AddToShelf&) const = default;
        };
        struct Eject {
            QString path;
            bool operator==(const Eject&) const = default;
        };
        struct ToggleMicMute {
            bool operator==(const ToggleMicMute&) const = default;
        };
        using Payload = std::variant<Reveal, Open, AddToShelf, Eject, ToggleMicMute>;

        Payload payload;

        // Show the file in the file manager; open it with its default app; park it on the
        // shelf; eject the volume mounted at the path; mute or unmute the microphone.
        static Action reveal(QString path) { return {Reveal{std::move(path)}}; }
        static Action open(QString path) { return {Open{std::move(path)}}; }
        static Action addToShelf(QString path) { return {AddToShelf{std::move(path)}}; }
        static Action eject(QString path) { return {Eject{std::move(path)}}; }
        static Action toggleMicMute() { return {ToggleMicMute{}}; }

        bool operator==(const Action&) const = default;
    };

    // The engine's, made with its first use and owned by the engine.
    static ActivityActions& of(QQmlEngine& engine);

    explicit ActivityActions(QObject* parent = nullptr);

    std::function<void(const Action&)> handler = [](const Action&) {};

    bool canAddToShelf() const { return canAddToShelf_; }
    void setCanAddToShelf(bool value);
    bool micMuteEnabled() const { return micMuteEnabled_; }
    void setMicMuteEnabled(bool value);

    // For the views: a press of a button (names as the actions have them: "reveal",
    // "open", "addToShelf", "eject" with a path, "toggleMicMute" without). An unknown name
    // does nothing.
    Q_INVOKABLE void perform(const QString& action, const QString& path = {});

Q_SIGNALS:
    void canAddToShelfChanged();
    void micMuteEnabledChanged();

private:
    bool canAddToShelf_ = true;
    bool micMuteEnabled_ = false;
};

}  // namespace orbly
