/*
 * Sends a voice note to Notes or to the task store and keeps the last outcome for the interface to
 * show. Notes are saved within the call; reminders are parsed on the main thread, added through
 * `runTasks` and reported back on the main thread. Both ways end in `complete`, which records the
 * outcome and then calls the completion. Empty notes and missing reminder access only set the last
 * outcome. `changed` is emitted only when the outcome or the access really differs.
 */
#include "app/dictation/voice_note_router.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "kit/reminders/quick_reminder_parser.h"
#include "platform/calendar/task_store.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace orbly {

namespace {

QString library(const char* english) { return L10n::string(QStringLiteral("DictationLibrary"), QString::fromUtf8(english)); }

// Rounded to whole milliseconds, so 1.5 becomes 1500, and floating-point error cannot cut one off.
QDateTime moment(double secondsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(secondsSince1970 * 1000)).toLocalTime();
}

}  // namespace

QString VoiceNoteRouter::Outcome::message() const {
    const bool notes = destination == VoiceNoteDestination::notes;
    switch (kind) {
    case Kind::sent:
        return notes ? library("Saved to Notes") : library("Added to Reminders");
    case Kind::needsPermission:
        // Nothing can grant the task lists: only a missing data server leads here.
        return notes ? library("Allow Orbly to control Notes")
                     : library("Reminders need Evolution Data Server, which isn't running.");
    case Kind::failed:
        return notes ? library("Couldn't create the note") : library("Couldn't add the reminder");
    // Leaves the switch for the shared text below, which makes no use of the destination.
    case Kind::empty:
        break;
    }
    return library("Nothing to save");
}

QString VoiceNoteRouter::Outcome::symbol() const {
    if (kind == Kind::sent) {
        return destination == VoiceNoteDestination::notes ? QStringLiteral("note.text") : QStringLiteral("checklist");
    }
    return QStringLiteral("exclamationmark.triangle.fill");
}

VoiceNoteRouter::VoiceNoteRouter(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    // The default queue is owned by the function that uses it and runs one add at a time, away
    // from the main thread. A `runTasks` that is already set is kept.
    if (!services_.runTasks) {
        auto queue = std::make_shared<SerialQueue>("app.corvana.orbly.voice-notes");
        services_.runTasks = [queue](std::function<void()> work) { queue->async(std::move(work)); };
    }
}

VoiceNoteRouter::~VoiceNoteRouter() { *alive_ = false; }

void VoiceNoteRouter::setLastOutcome(Outcome outcome) {
    // The same outcome twice in a row emits nothing, so listeners cannot count saves by this
    // signal; the completion is called each time.
    if (lastOutcome_ == outcome) {
        return;
    }
    lastOutcome_ = outcome;
    Q_EMIT changed();
}

void VoiceNoteRouter::complete(Outcome outcome, const Completion& completion) {
    // Recorded first, so a completion that reads the last outcome finds this one.
    setLastOutcome(outcome);
    if (completion) {
        completion(outcome);
    }
}

void VoiceNoteRouter::refreshPermissions() {
    // No store and a store that is not available both read as denied.
    const RemindersAccess access = services_.tasks && services_.tasks->isAvailable() ? RemindersAccess::fullAccess
                                                                                    : RemindersAccess::denied;
    if (access != remindersAccess_) {
        remindersAccess_ = access;
        Q_EMIT changed();
    }
}

void VoiceNoteRouter::route(const VoiceNote& note, VoiceNoteDestination destination, Completion completion) {
    if (note.isEmpty()) {
        setLastOutcome(Outcome::empty());
        return;
    }
    if (destination == VoiceNoteDestination::notes) {
        saveToNotes(note, std::move(completion));
        return;
    }
    // Checked again for each reminder, because the data server may have started or stopped since
    // the last one.
    refreshPermissions();
    if (remindersAccess_ != RemindersAccess::fullAccess) {
        setLastOutcome(Outcome::needsPermission(VoiceNoteDestination::reminders));
        return;
    }
    addReminder(note, std::move(completion));
}

void VoiceNoteRouter::saveToNotes(const VoiceNote& note, Completion completion) {
    // An unset `addNote`, one that answers nothing and one that answers false all end as a failed
    // save.
    const std::optional<bool> added = services_.addNote ? services_.addNote(note.text) : std::nullopt;
    complete(added.value_or(false) ? Outcome::sent(VoiceNoteDestination::notes)
                                   : Outcome::failed(VoiceNoteDestination::notes),
             completion);
}

void VoiceNoteRouter::addReminder(const VoiceNote& note, Completion completion) {
    QuickReminderParser parser(services_.calendar);
    parser.defaultHour = defaultHour;
    parser.tonightHour = tonightHour;
    const VoiceNote::Reminder fields = note.reminder(parser);
    platform::NewTask task{fields.title, std::nullopt, std::nullopt, fields.notes};
    // Without a due time the task gets no alarm either.
    if (fields.due) {
        // Due to the second in the local zone; the alarm at that very moment.
        task.due = moment(*fields.due);
        task.alarm = moment(*fields.due);
    }
    const auto store = services_.tasks;
    if (!store) {
        complete(Outcome::failed(VoiceNoteDestination::reminders), completion);
        return;
    }
    // The worker uses only its own copies of the store and the task; `this` is not touched until
    // the main thread. The alive pointer is weak because a shared copy here would keep it from
    // ever expiring.
    services_.runTasks([this, store, task, alive = std::weak_ptr<bool>(alive_), completion = std::move(completion)] {
        const std::expected<QString, platform::TaskStoreError> added = store->add(task);
        // Posted to the application object, since the router may be gone by the time the add ends.
        // The reminder may then still have been saved, but no outcome is reported.
        postToMainThread(QCoreApplication::instance(), [this, alive, added, completion] {
            if (alive.expired()) {
                return;
            }
            complete(added ? Outcome::sent(VoiceNoteDestination::reminders)
                           : Outcome::failed(VoiceNoteDestination::reminders),
                     completion);
        });
    });
}

}  // namespace orbly
