#pragma once

#include "kit/notch/notch_tab.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class NotchActions;
namespace platform {
class TaskStore;
}

// A tab as the scripted actions name it.
enum class NotchTabOption { home, shelf, clipboard, calendar, timers, notes };

inline constexpr std::array<NotchTabOption, 6> allNotchTabOptions{
    NotchTabOption::home,   NotchTabOption::shelf,  NotchTabOption::clipboard,
    NotchTabOption::calendar, NotchTabOption::timers, NotchTabOption::notes};

// "home" … "notes"; nothing for any other text.
QString toString(NotchTabOption option);
std::optional<NotchTabOption> notchTabOptionFromString(QStringView rawValue);
// "Home" … "Notes".
QString displayName(NotchTabOption option);
// The panel tab of the same place: notes is the scratchpad.
NotchTab panelTab(NotchTabOption option);

// A refusal, with the sentence the caller shows unchanged.
struct NotchIntentError {
    QString message;
    bool operator==(const NotchIntentError&) const = default;
};

// The app's scripted actions (offered on the session bus): files onto the shelf and
// back, clearing it, a timer, a focus session, a tab, a message in the notch, a
// reminder and dictation. Each answers once through its completion, on the main thread;
// all but the reminder wait until the notch is ready. Main thread only.
class ShortcutsActions {
public:
    using Done = std::function<void(std::expected<void, NotchIntentError>)>;
    using FilesDone = std::function<void(std::expected<QStringList, NotchIntentError>)>;

    struct Options {
        // Where copies of temporary files go; none: such files are skipped.
        std::optional<QString> shelfOutputFolder;
        // The process's temporary folder (files under it are copied, not parked).
        QString temporaryFolder;
        // Tests: runs once a copy is written and before it takes its name.
        std::function<void(const QString& folder)> beforePlacing;
        // The user's task lists, where scripted reminders go; none: they are refused.
        std::shared_ptr<platform::TaskStore> tasks;
        // Runs the task store's calls off the main thread; a queue of its own when unset.
        std::function<void(std::move_only_function<void()>)> runTasks;
        // Wall time, seconds since 1970; the system clock when unset.
        std::function<double()> now;
    };

    // The refusal sentences.
    static const QString shelfOff;
    // The Shelf jar is on but the shelf itself is missing.
    static const QString shelfUnavailable;
    static const QString noFileRead;
    static const QString timerRefused;
    static const QString focusRefused;
    static const QString tabHidden;
    static const QString messageNeedsTitle;
    static const QString reminderNeedsTitle;
    static const QString remindersUnavailable;
    // The task store does not run (nothing on the desktop to allow).
    static const QString remindersStoreDown;
    static const QString noDefaultRemindersList;
    static const QString readOnlyRemindersList;
    static const QString reminderNotSaved;
    // Reminders are due at most a year of minutes ahead.
    static constexpr double maximumReminderMinutes = 525600;
    static const QString dictationOff;

    ShortcutsActions(NotchActions& actions, Options options);
    ~ShortcutsActions();

    void addFilesToShelf(const QStringList& files, Done done);
    // The shelf's files that still exist, in shelf order.
    void getShelfFiles(FilesDone done);
    void clearShelf(Done done);
    void startTimer(double minutes, const std::optional<QString>& label, Done done);
    void startFocusSession(double minutes, Done done);
    void openNotchTab(NotchTabOption tab, Done done);
    void showNotchMessage(const QString& title, const std::optional<QString>& subtitle,
                          const std::optional<QString>& symbol, double seconds, Done done);
    // A non-finite, zero or negative number of minutes means no due date; otherwise it is
    // due then (to the minute) with one alarm at that very moment. Does not wait for the
    // notch; answers once the store has.
    void addReminder(const QString& title, std::optional<double> minutes, Done done);
    void startDictation(Done done);

    // A timer's seconds for the minutes asked: 1 up to a second's worth, else at most a
    // day, rounded; nothing for a non-finite number.
    static std::optional<double> timerSeconds(double minutes);
    // A focus session's whole minutes: 1 to 1440; nothing for a non-finite number.
    static std::optional<std::int64_t> focusMinutes(double minutes);
    // The location to park for a file, copying it first when it lies in a temporary
    // folder; nothing when it cannot be read or copied.
    std::optional<QString> importFile(const QString& path) const;
    bool isTemporary(const QString& path) const;

private:
    // Runs the step once the notch is ready, unless these actions are gone by then.
    void whenReady(std::function<void()> step);
    QString shelfRefusal() const;

    NotchActions& actions_;
    Options options_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool drainsTaskQueue_ = false;
};

}  // namespace orbly
