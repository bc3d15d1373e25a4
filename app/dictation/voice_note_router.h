#pragma once

#include "kit/dictation/voice_note.h"
#include "kit/dictation/voice_note_destination.h"
#include "kit/timers/calendar.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

namespace platform {
class TaskStore;
}

// Sends a voice note to the app's own notes or to the default task list, and keeps the
// last outcome with its message. Nothing here is ever asked of the user: the notes are
// ours, and the task lists are reachable exactly while the data server answers. Main
// thread; the task store's blocking add runs on `runTasks` and answers back here.
class VoiceNoteRouter final : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind { sent, needsPermission, failed, empty };
        Kind kind = Kind::empty;
        std::optional<VoiceNoteDestination> destination;

        static Outcome sent(VoiceNoteDestination d) { return {Kind::sent, d}; }
        static Outcome needsPermission(VoiceNoteDestination d) { return {Kind::needsPermission, d}; }
        static Outcome failed(VoiceNoteDestination d) { return {Kind::failed, d}; }
        static Outcome empty() { return {Kind::empty, std::nullopt}; }

        // The localised text the notch and the screen reader give.
        QString message() const;
        // The notch message's symbol.
        QString symbol() const;
        bool operator==(const Outcome&) const = default;
    };
    using Completion = std::function<void(Outcome)>;

    enum class AutomationPermission { granted, notDetermined, denied, unavailable };
    enum class RemindersAccess { fullAccess, denied };

    struct Services {
        // Adds a note with the text to the notes and selects it: false when the notes are
        // full; none when there are no notes to add to.
        std::function<std::optional<bool>(const QString&)> addNote;
        // Null: no task lists.
        std::shared_ptr<platform::TaskStore> tasks;
        // Runs blocking work away from the main thread; unset: a serial queue of its own.
        std::function<void(std::function<void()>)> runTasks;
        // The calendar that reads due times out of the text.
        Calendar calendar = Calendar::current();
    };

    static constexpr int defaultHour = 9;
    static constexpr int tonightHour = 20;

    explicit VoiceNoteRouter(Services services, QObject* parent = nullptr);
    ~VoiceNoteRouter() override;

    // Delivers the note. An empty note and reminders without access only set the last
    // outcome and call nothing; every other path completes once, on the main thread,
    // after the last outcome was set.
    void route(const VoiceNote& note, VoiceNoteDestination destination, Completion completion);
    void saveToNotes(const VoiceNote& note, Completion completion);
    void addReminder(const VoiceNote& note, Completion completion);
    // Reads whether the task lists answer (denied until first read; the app is made
    // before anything may wait on the session bus).
    void refreshPermissions();

    AutomationPermission notesPermission() const { return notesPermission_; }
    RemindersAccess remindersAccess() const { return remindersAccess_; }
    const std::optional<Outcome>& lastOutcome() const { return lastOutcome_; }
    void setLastOutcome(Outcome outcome);

Q_SIGNALS:
    void changed();

private:
    void complete(Outcome outcome, const Completion& completion);

    Services services_;
    AutomationPermission notesPermission_ = AutomationPermission::granted;
    RemindersAccess remindersAccess_ = RemindersAccess::denied;
    std::optional<Outcome> lastOutcome_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbly
