/*
 * Carries out the app's scripted actions by turning each request into a notch command, a shelf
 * change or a task store call, and answers through a completion with success or a refusal
 * sentence. Input that can be judged on its own, such as a blank title or a non-finite duration,
 * is refused before any waiting. Most actions then pass through whenReady, which holds the step
 * until the notch is ready and drops it once the ShortcutsActions object is gone. Reminders take
 * another path: the store is called on a serial queue and its result is posted back to the main
 * thread.
 */
#include "app/shell/shortcuts_actions.h"

#include "app/shell/notch_actions.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/new_file_placement.h"
#include "kit/foundation/qstring_text.h"
#include "kit/notch/notch_command.h"
#include "kit/notch/notch_message.h"
#include "kit/shelf/shelf_output_naming.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "platform/calendar/task_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace orbly {

namespace {

// The task store's calls of these actions, off the main thread, in order.
SerialQueue& shortcutsReminderQueue() {
    // Created on first use and shared by every ShortcutsActions in the process, so reminders from
    // two instances still run one after another.
    static SerialQueue queue("app.corvana.orbly.shortcuts.reminders");
    return queue;
}

// One day. A timer asked for 2000 minutes is cut to 1440, which is 86400 seconds.
constexpr double maximumTimerMinutes = 1440;
constexpr std::int64_t maximumFocusMinutes = 1440;

// An empty text after trimming counts as none.
std::optional<QString> trimmedText(const std::optional<QString>& value) {
    if (!value) {
        return std::nullopt;
    }
    QString result = text::trimmed(*value);
    if (result.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

std::unexpected<NotchIntentError> refusal(const QString& message) {
    return std::unexpected(NotchIntentError{message});
}

}  // namespace

// MARK: tab options

QString toString(NotchTabOption option) {
    switch (option) {
    case NotchTabOption::home:
        return QStringLiteral("home");
    case NotchTabOption::shelf:
        return QStringLiteral("shelf");
    case NotchTabOption::clipboard:
        return QStringLiteral("clipboard");
    case NotchTabOption::calendar:
        return QStringLiteral("calendar");
    case NotchTabOption::timers:
        return QStringLiteral("timers");
    case NotchTabOption::notes:
        return QStringLiteral("notes");
    }
    // Reached only by a value outside the enum, such as one cast from an integer; the result is
    // then a null string.
    return {};
}

// Compares with the text toString gives for each option, so the two directions cannot drift apart.
// The match is exact: "home" is found, "Home" and " home" are not. An option left out of
// allNotchTabOptions would not be found here.
std::optional<NotchTabOption> notchTabOptionFromString(QStringView rawValue) {
    for (NotchTabOption option : allNotchTabOptions) {
        if (rawValue == toString(option)) {
            return option;
        }
    }
    return std::nullopt;
}

QString displayName(NotchTabOption option) {
    switch (option) {
    case NotchTabOption::home:
        return QStringLiteral("Home");
    case NotchTabOption::shelf:
        return QStringLiteral("Shelf");
    case NotchTabOption::clipboard:
        return QStringLiteral("Clipboard");
    case NotchTabOption::calendar:
        return QStringLiteral("Calendar");
    case NotchTabOption::timers:
        return QStringLiteral("Timers");
    case NotchTabOption::notes:
        return QStringLiteral("Notes");
    }
    return {};
}

// Maps by position: the option's number indexes kAllNotchTabs, so home reads entry 0 and notes
// entry 5. Both lists must keep the same order; moving a tab in just one of them would open the
// wrong panel.
NotchTab panelTab(NotchTabOption option) {
    return kAllNotchTabs[std::size_t(option)];
}

// MARK: actions

const QString ShortcutsActions::shelfOff = QStringLiteral("The Shelf jar is turned off in Orbly Settings.");
const QString ShortcutsActions::shelfUnavailable = QStringLiteral("The shelf is not available.");
const QString ShortcutsActions::noFileRead = QStringLiteral("None of the files could be read.");
const QString ShortcutsActions::timerRefused = QStringLiteral(
    "Orbly couldn't start the timer. Check that the Timers jar is on and that no more than 8 timers are running.");
const QString ShortcutsActions::focusRefused =
    QStringLiteral("Orbly couldn't start the focus session. Check that the Timers jar is on.");
const QString ShortcutsActions::tabHidden = QStringLiteral("That tab is hidden. Show it in Orbly Settings › Jars.");
const QString ShortcutsActions::messageNeedsTitle = QStringLiteral("The message needs a title.");
const QString ShortcutsActions::reminderNeedsTitle = QStringLiteral("The reminder needs a title.");
const QString ShortcutsActions::remindersUnavailable = QStringLiteral("This version of Orbly can't add reminders.");
const QString ShortcutsActions::remindersStoreDown =
    QStringLiteral("Reminders need Evolution Data Server, which isn't running.");
const QString ShortcutsActions::noDefaultRemindersList = QStringLiteral("There's no default Reminders list.");
const QString ShortcutsActions::readOnlyRemindersList = QStringLiteral("The default Reminders list is read-only.");
const QString ShortcutsActions::reminderNotSaved = QStringLiteral("Couldn't add the reminder");
const QString ShortcutsActions::dictationOff = QStringLiteral("The Dictation jar is turned off in Orbly Settings.");

ShortcutsActions::ShortcutsActions(NotchActions& actions, Options options)
    : actions_(actions), options_(std::move(options)) {}

ShortcutsActions::~ShortcutsActions() {
    // A task still on the process-wide queue holds the store: it ends here, while the app
    // is whole, rather than in the process's exit, after the store's module has torn down
    // its own state (quitting during a fetch crashed the app).
    if (drainsTaskQueue_) {
        // Answers posted by that work find alive_ gone when they run, and are dropped. A runner
        // supplied through the options is not waited for.
        shortcutsReminderQueue().waitUntilIdle();
    }
}

// The step captures this, so it must not run after destruction. The weak pointer to alive_ expires
// with the object, and then neither the step nor the completion inside it is called. No lock is
// needed while steps and destruction both stay on the main thread.
void ShortcutsActions::whenReady(std::function<void()> step) {
    actions_.whenReady([alive = std::weak_ptr<int>(alive_), step = std::move(step)] {
        if (!alive.expired()) {
            step();
        }
    });
}

// Worked values: -5 and 0 give 1, 0.02 gives round(1.2) = 1, and 1.5 gives 90. The finite test has
// to come first, because NaN compares false with everything and would pass both limits unchanged.
std::optional<double> ShortcutsActions::timerSeconds(double minutes) {
    if (!std::isfinite(minutes)) {
        return std::nullopt;
    }
    if (minutes <= 1.0 / 60) {
        return 1;
    }
    return std::round(std::min(minutes, maximumTimerMinutes) * 60);
}

// Worked values: 0.3 gives 1, 2.5 gives 3 (std::round moves halves away from zero) and 9999 gives
// 1440. The cap comes before the cast because converting a double too large for the integer type
// is undefined.
std::optional<std::int64_t> ShortcutsActions::focusMinutes(double minutes) {
    if (!std::isfinite(minutes)) {
        return std::nullopt;
    }
    if (minutes <= 1) {
        return 1;
    }
    return std::int64_t(std::round(std::min(minutes, double(maximumFocusMinutes))));
}

// Compares paths with their symbolic links resolved, so a file reached through a link into the
// temporary folder counts too. canonicalFilePath is empty for a path that doesn't exist; without
// the test for that, an empty folder would leave "/" as the prefix and every absolute path would
// match.
bool ShortcutsActions::isTemporary(const QString& path) const {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QString temporary = QFileInfo(options_.temporaryFolder).canonicalFilePath();
    if (resolved.isEmpty() || temporary.isEmpty()) {
        return false;
    }
    // The added slash keeps siblings out: with "/tmp" as the folder, "/tmp/a.txt" matches and
    // "/tmpfiles/a.txt" does not.
    return resolved == temporary || resolved.startsWith(temporary + QLatin1Char('/'));
}

// Each failure gives nothing rather than an error, and addFilesToShelf then leaves that file out
// and goes on with the rest.
std::optional<QString> ShortcutsActions::importFile(const QString& path) const {
    const QFileInfo info(path);
    // A relative path would be read against this process's folder, not the caller's.
    if (!QDir::isAbsolutePath(path) || !info.isFile() || !info.isReadable()) {
        return std::nullopt;
    }
    if (!isTemporary(path)) {
        // The shelf points at the user's own file.
        return info.absoluteFilePath();
    }
    if (!options_.shelfOutputFolder) {
        return std::nullopt;
    }
    const QString folder = QDir::cleanPath(*options_.shelfOutputFolder);
    if (!ensureDirectory(folder.toStdString())) {
        return std::nullopt;
    }
    const QString name = ShelfOutputNaming::sanitize(info.fileName(), QStringLiteral("Shortcut File"));
    // The name is placed inside the output folder, so a slash in it would point to some other
    // folder.
    if (name.contains(QLatin1Char('/'))) {
        return std::nullopt;
    }
    // The copy takes the first free name only once it is whole, never replacing a file that
    // got the name meanwhile.
    const std::filesystem::path output = folder.toStdString();
    auto copy = copyToTemporaryFile(output, path.toStdString());
    if (copy && options_.beforePlacing) {
        options_.beforePlacing(folder);
    }
    // A failed copy is passed on as it is, so the one test below covers both steps and the log
    // shows the error of whichever failed.
    auto placed = copy ? placeExclusively(*copy, output, name.toStdString()) : copy;
    if (!placed) {
        qCWarning(lcShelf).noquote() << "could not copy" << path << "to the shelf:"
                                     << QString::fromStdString(placed.error().description());
        return std::nullopt;
    }
    // The final name may differ from the one asked for, so the path comes from the placing step
    // and is not rebuilt from folder and name.
    return QString::fromStdString(placed->string());
}

// Why the shelf refuses: its jar is off, or (with the jar on) the shelf is missing.
QString ShortcutsActions::shelfRefusal() const {
    // A missing model counts as the jar being off. jarOn can only be true when there is a model,
    // so the test below must read it first, before it follows the pointer.
    NotchViewModel* model = actions_.model();
    const bool jarOn = model && model->jars().isEnabled(Jar::shelf);
    return jarOn && !model->services().shelf ? shelfUnavailable : shelfOff;
}

// Files that importFile turns down are left out silently: of three files with one unreadable, two
// are added and the answer is success. The call is refused with noFileRead only when nothing is
// left, which includes an empty list.
void ShortcutsActions::addFilesToShelf(const QStringList& files, Done done) {
    whenReady([this, files, done = std::move(done)] {
        NotchViewModel* model = actions_.model();
        ShelfStore* shelf = model ? model->services().shelf : nullptr;
        // Tested before any import, so a call refused here leaves no copies behind in the output
        // folder.
        if (!model || !model->jars().isEnabled(Jar::shelf) || !shelf) {
            done(refusal(shelfRefusal()));
            return;
        }
        std::vector<QString> locations;
        for (const QString& file : files) {
            if (const std::optional<QString> location = importFile(file)) {
                locations.push_back(*location);
            }
        }
        if (locations.empty()) {
            done(refusal(noFileRead));
            return;
        }
        shelf->add(locations);
        done({});
    });
}

// A missing model or shelf gives an empty list, not a refusal, so this action always answers with
// success when its step runs.
void ShortcutsActions::getShelfFiles(FilesDone done) {
    whenReady([this, done = std::move(done)] {
        QStringList files;
        NotchViewModel* model = actions_.model();
        if (ShelfStore* shelf = model ? model->services().shelf : nullptr) {
            for (const QString& path : shelf->orderedItemPaths()) {
                if (QFileInfo::exists(path)) {
                    files.append(path);
                }
            }
        }
        done(files);
    });
}

void ShortcutsActions::clearShelf(Done done) {
    whenReady([this, done = std::move(done)] {
        // The reason is looked up only after the command failed, so it reflects the jar and shelf
        // as they are at that moment.
        if (!actions_.perform(NotchCommand::clearShelf())) {
            done(refusal(shelfRefusal()));
            return;
        }
        done({});
    });
}

// The minutes are converted first, so a non-finite number is refused without waiting for the
// notch. The label is trimmed as the step is built: "  Tea " becomes "Tea", and a blank label
// becomes none.
void ShortcutsActions::startTimer(double minutes, const std::optional<QString>& label, Done done) {
    const std::optional<double> seconds = timerSeconds(minutes);
    if (!seconds) {
        done(refusal(timerRefused));
        return;
    }
    whenReady([this, seconds = *seconds, label = trimmedText(label), done = std::move(done)] {
        // Readiness is asked again here; having been called by whenReady is not taken as proof of
        // it.
        if (actions_.isReady() && actions_.startTimer(label, seconds)) {
            done({});
            return;
        }
        done(refusal(timerRefused));
    });
}

// Follows the order of startTimer: convert, refuse a non-finite number at once, then wait. The
// command receives whole minutes, already within the limits of focusMinutes.
void ShortcutsActions::startFocusSession(double minutes, Done done) {
    const std::optional<std::int64_t> whole = focusMinutes(minutes);
    if (!whole) {
        done(refusal(focusRefused));
        return;
    }
    whenReady([this, whole = *whole, done = std::move(done)] {
        if (!actions_.perform(NotchCommand::startFocus(whole))) {
            done(refusal(focusRefused));
            return;
        }
        done({});
    });
}

void ShortcutsActions::openNotchTab(NotchTabOption tab, Done done) {
    whenReady([this, tab, done = std::move(done)] {
        // The command is only tested for success, so every failure is answered with the same
        // sentence.
        if (!actions_.perform(NotchCommand::openPanel(panelTab(tab)))) {
            done(refusal(tabHidden));
            return;
        }
        done({});
    });
}

void ShortcutsActions::showNotchMessage(const QString& title, const std::optional<QString>& subtitle,
                                        const std::optional<QString>& symbol, double seconds, Done done) {
    // The views point into the subtitle and symbol arguments, which stay alive throughout this
    // call.
    const std::optional<NotchMessage> message =
        NotchMessage::make(title, subtitle ? std::optional<QStringView>(*subtitle) : std::nullopt,
                           symbol ? std::optional<QStringView>(*symbol) : std::nullopt, seconds);
    if (!message) {
        // Refused at once, before waiting for the notch.
        done(refusal(messageNeedsTitle));
        return;
    }
    whenReady([this, message = *message, done = std::move(done)] {
        // When the notch is not ready the message is not shown, yet the answer is still success.
        if (actions_.isReady()) {
            actions_.showMessage(message);
        }
        done({});
    });
}

// The task is built on the main thread and then handed over together with a shared pointer to the
// store. The queued work captures no pointer to this object, so it can finish even when the object
// is already gone.
void ShortcutsActions::addReminder(const QString& title, std::optional<double> minutes, Done done) {
    const QString trimmed = text::trimmed(title);
    if (trimmed.isEmpty()) {
        done(refusal(reminderNeedsTitle));
        return;
    }
    if (!options_.tasks) {
        done(refusal(remindersUnavailable));
        return;
    }
    platform::NewTask task{trimmed, std::nullopt, std::nullopt};
    if (minutes && std::isfinite(*minutes) && *minutes > 0) {
        const double now = options_.now ? options_.now() : SystemClock::shared()->now();
        // All in seconds until the last step: at 1000000, a reminder in 10 minutes falls at
        // 1000600, which becomes 1000600000 milliseconds.
        const double at = now + std::min(*minutes, maximumReminderMinutes) * 60;
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(std::llround(at * 1000));
        // Due to the minute in the user's zone; the alarm at the very moment.
        QDateTime due = moment.toLocalTime();
        // Drops the seconds: asked at 14:03:20 for 10 minutes ahead, the reminder is due at
        // 14:13:00 while its alarm stays at 14:13:20.
        due.setTime(QTime(due.time().hour(), due.time().minute()));
        task.due = due;
        task.alarm = moment;
    }
    // Set up by the first reminder that needs it. Without one the flag stays false and the
    // destructor does not wait.
    if (!options_.runTasks) {
        options_.runTasks = [](std::move_only_function<void()> work) { shortcutsReminderQueue().async(std::move(work)); };
        drainsTaskQueue_ = true;
    }
    // The answer comes back on the main thread, unless these actions are gone by then.
    std::weak_ptr<int> alive = alive_;
    options_.runTasks([store = options_.tasks, task, alive, done = std::move(done)]() mutable {
        // Keeps this starting value when the store isn't available, so that case reaches the
        // switch below like an error from add.
        std::expected<QString, platform::TaskStoreError> added = std::unexpected(platform::TaskStoreError::unavailable);
        if (store->isAvailable()) {
            added = store->add(task);
        }
        postToMainThread(QCoreApplication::instance(), [alive, added, done = std::move(done)] {
            // Tested on the main thread, where the object is also destroyed, so it cannot vanish
            // between this test and the answer.
            if (alive.expired()) {
                return;
            }
            if (added) {
                done({});
                return;
            }
            switch (added.error()) {
            case platform::TaskStoreError::unavailable:
                done(refusal(remindersStoreDown));
                return;
            case platform::TaskStoreError::noDefaultList:
                done(refusal(noDefaultRemindersList));
                return;
            case platform::TaskStoreError::readOnly:
                done(refusal(readOnlyRemindersList));
                return;
            // These two have no sentence of their own and leave the switch for the general one
            // below.
            case platform::TaskStoreError::notFound:
            case platform::TaskStoreError::saveFailed:
                break;
            }
            done(refusal(reminderNotSaved));
        });
    });
}

// Missing extensions and a command that does not run end alike, with a beep and dictationOff. When
// the notch is not ready, the same refusal comes without the beep.
void ShortcutsActions::startDictation(Done done) {
    whenReady([this, done = std::move(done)] {
        if (!actions_.isReady()) {
            done(refusal(dictationOff));
            return;
        }
        PaletteExtensions* extensions = actions_.collaborators().extensions;
        if (extensions && extensions->run(FeatureCommandID::dictationToggle, std::nullopt)) {
            done({});
            return;
        }
        actions_.beep();
        done(refusal(dictationOff));
    });
}

}  // namespace orbly
