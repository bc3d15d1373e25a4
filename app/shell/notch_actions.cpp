/*
 * Carries out notch commands by calling the host, the model's services and the collaborators. A
 * URL is parsed, put off to a later event-loop turn and passed through whenReady() to perform(),
 * which picks a helper by the command's type. Commands need both a model and a host, which
 * attach() supplies; resumeWaiters() has to follow, because attach() does not start the waiting
 * tasks. A message that the open panel refuses is parked in pendingMessage_ and tried again once
 * the model reports a collapse.
 */
#include "app/shell/notch_actions.h"

#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/panel_keyboard.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/notch_url.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace orbly {

namespace {

const QString doubleControlKey = QStringLiteral("orbly.doubleControlOpens");

// Focus sessions last 1 to 1440 minutes, whatever asked for them.
constexpr std::int64_t minimumFocusMinutes = 1;
// The upper bound is one day: 1440 * 60 = 86400 seconds.
constexpr std::int64_t maximumFocusMinutes = 1440;


}  // namespace

// The bell may be empty and the clock null; beep() and uptime() check for that on each call. The
// default scheduler is installed here, so setScheduler() can replace it afterwards.
NotchActions::NotchActions(std::function<void()> beep, const Clock* clock, platform::KeyEventTap* keyTap,
                           QObject* parent)
    : QObject(parent),
      beep_(std::move(beep)),
      clock_(clock),
      doubleControl_(keyTap) {
    scheduler_ = [this](double seconds, std::function<void()> task) {
        // Rounded up so the task does not run early: 0.0121 s becomes 13 ms. The clamp turns a
        // negative delay into 0 and keeps the conversion to int in range.
        const double ms = std::clamp(std::ceil(seconds * 1000), 0.0, double(INT_MAX));
        QTimer::singleShot(int(ms), this, std::move(task));
    };
}

// Disconnects before the members go. The QObject base would also drop these connections, but only
// after model_, overlay_ and the others have been destroyed.
NotchActions::~NotchActions() {
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
}

double NotchActions::uptime() const {
    return clock_ ? clock_->uptime() : SystemClock::shared()->uptime();
}

// MARK: attaching

NotchViewModel* NotchActions::model() const {
    return model_;
}

// Can be called again: the old connections go first, so no signal is handled twice. The same list
// holds the connection made by followDoubleControlSetting(), so that call belongs after this one.
void NotchActions::attach(NotchViewModel* model, NotchHost* host, QObject* hostObject) {
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
    cancellables_.clear();
    model_ = model;
    host_ = NotchHostRef(host, hostObject);
    keyboard_ = std::make_unique<PanelKeyboard>(*this);
    lastPresentation_.reset();
    if (model) {
        // Starting from the model's current presentation means that a first signal without a real
        // change triggers nothing.
        lastPresentation_ = model->presentation();
        cancellables_.push_back(
            connect(model, &NotchViewModel::presentationChanged, this, &NotchActions::presentationChanged));
        cancellables_.push_back(connect(model, &NotchViewModel::peekChanged, this, &NotchActions::peekChanged));
    }
    QPointer<NotchActions> self(this);
    doubleControl_.onDoubleTap = [self] {
        if (self) {
            self->toggle();
        }
    };
}

// The list of changed keys is ignored: any settings change rereads this one value, so setEnabled()
// may get the same value repeatedly.
void NotchActions::followDoubleControlSetting(SettingsStore& settings) {
    doubleControl_.setEnabled(settings.boolValue(doubleControlKey));
    QPointer<SettingsStore> store(&settings);
    cancellables_.push_back(connect(&settings, &SettingsStore::changed, this, [this, store](const QStringList&) {
        if (store) {
            doubleControl_.setEnabled(store->boolValue(doubleControlKey));
        }
    }));
}

// The list is emptied by the swap before anything is queued, so a task that arrives later starts a
// new list and no task is queued twice.
void NotchActions::resumeWaiters() {
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiters_);
    // Each resumes after the current event, in the order they came: the controller's
    // start finishes (the panel is placed) before any of them acts.
    for (auto& task : waiting) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    }
}

// Both are weak references, so this can turn false again after attach() when the model or the host
// goes away.
bool NotchActions::isReady() const {
    return model_ && host_;
}

// When ready, the task runs inside this call, before it returns; callers must not count on a
// delay.
void NotchActions::whenReady(std::function<void()> task) {
    if (isReady()) {
        task();
    } else {
        waiters_.push_back(std::move(task));
    }
}

void NotchActions::beep() const {
    if (beep_) {
        beep_();
    }
}

// MARK: reactions

void NotchActions::presentationChanged() {
    if (!model_) {
        return;
    }
    const NotchPresentation presentation = model_->presentation();
    // The signal alone does not prove a change. Without this test a repeated collapsed signal
    // would clear the overlay again.
    if (lastPresentation_ == presentation) {
        return;
    }
    lastPresentation_ = presentation;
    if (presentation != NotchPresentation::collapsed) {
        return;
    }
    overlay_.setMessage(std::nullopt);
    overlay_.setFocusPending(false);
    if (!pendingMessage_) {
        return;
    }
    const PendingMessage pending = *pendingMessage_;
    // Taken out before the expiry test, so an expired message is dropped here and not tried again
    // at the next collapse.
    pendingMessage_.reset();
    // The limit itself counts as expired, and so would a NaN, since the comparison is negated.
    if (!(pending.expires > uptime())) {
        return;
    }
    QPointer<NotchActions> self(this);
    // The message goes through showMessage() again. If the panel was reopened during the delay and
    // the host refuses once more, it is parked again with a new expiry.
    scheduler_(pendingMessageDelay, [self, message = pending.message] {
        if (self) {
            self->showMessage(message);
        }
    });
}

void NotchActions::peekChanged() {
    // A peek replaces the message.
    if (model_ && model_->peek()) {
        overlay_.setMessage(std::nullopt);
    }
}

void NotchActions::toggle() {
    NotchHost* host = host_.get();
    if (!host) {
        return;
    }
    if (host->isOpen()) {
        host->dismiss();
    } else {
        host->open(std::nullopt, true);
    }
}

// MARK: commands

bool NotchActions::perform(const NotchCommand& command) {
    // Later helpers use model_ and host_ without testing them, so this check has to come first.
    if (!isReady()) {
        return false;
    }
    NotchHost& host = *host_.get();
    return std::visit(
        [&](const auto& value) -> bool {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, NotchCommand::OpenPanel>) {
                // Only a named tab can be refused; without one the host is opened directly.
                if (!value.tab) {
                    host.open(std::nullopt, true);
                    return true;
                }
                return openTab(*value.tab);
            } else if constexpr (std::is_same_v<Case, NotchCommand::StartTimer>) {
                return startTimer(value.label, value.seconds);
            } else if constexpr (std::is_same_v<Case, NotchCommand::StartFocus>) {
                // Clamped before multiplying, so no length overflows the seconds.
                const std::int64_t minutes = std::clamp(value.minutes.value_or(NotchCommand::defaultFocusMinutes),
                                                        minimumFocusMinutes, maximumFocusMinutes);
                // A request for 0 minutes gives 60 seconds, one for 5000 gives 86400.
                return startTimer(L10n::string(QStringLiteral("Focus")), double(minutes * 60));
            } else if constexpr (std::is_same_v<Case, NotchCommand::RunShortcut>) {
                if (!collaborators_.shortcuts) {
                    beep();
                    return false;
                }
                // True means the shortcut was handed over; how it ends is not known here.
                collaborators_.shortcuts->run(value.name);
                return true;
            } else if constexpr (std::is_same_v<Case, NotchCommand::SearchClipboard>) {
                return searchClipboard(value.text);
            } else if constexpr (std::is_same_v<Case, NotchCommand::NewNote>) {
                return newNote(value.text);
            } else if constexpr (std::is_same_v<Case, NotchCommand::ShowMessage>) {
                // Counts as handled even when the message is parked or dropped, since
                // showMessage() reports nothing back.
                showMessage(value.message);
                return true;
            } else if constexpr (std::is_same_v<Case, NotchCommand::RunExtension>) {
                return runExtension(value.id, value.argument);
            } else if constexpr (std::is_same_v<Case, NotchCommand::TogglePanel>) {
                toggle();
                return true;
            } else if constexpr (std::is_same_v<Case, NotchCommand::ClosePanel>) {
                host.dismiss();
                return true;
            } else if constexpr (std::is_same_v<Case, NotchCommand::OpenPalette>) {
                return openPalette();
            } else {
                // Keeps the chain complete: a new command type without its own branch would land
                // here and fail to compile.
                static_assert(std::is_same_v<Case, NotchCommand::ClearShelf>);
                return clearShelf();
            }
        },
        command.value);
}

// Relies on perform() having checked model_ and host_. A tab the user has hidden is refused, not
// shown.
bool NotchActions::openTab(NotchTab tab) {
    if (!contains(model_->tabs().visible, tab)) {
        beep();
        return false;
    }
    host_->open(tab, true);
    return true;
}

bool NotchActions::searchClipboard(const QString& text) {
    ClipboardService* clipboard = model_->services().clipboard;
    if (!contains(model_->tabs().visible, NotchTab::clipboard) || !clipboard) {
        beep();
        return false;
    }
    host_->open(NotchTab::clipboard, true);
    // Replaces text and scope together, so a narrower scope left from an earlier search cannot
    // hide matches.
    clipboard->setFilter(ClipboardFilter{text, ClipboardScope::all});
    if (keyboard_) {
        keyboard_->focusTextField(searchFocusDelay);
    }
    return true;
}

bool NotchActions::newNote(const std::optional<QString>& text) {
    ScratchpadStore* notes = model_->services().scratchpad;
    if (!model_->jars().isEnabled(Jar::scratchpad) || !notes) {
        beep();
        return false;
    }
    if (!notes->addNote(text)) {
        // Full: the store says so and keeps the text.
        notes->refuseNewNote(text);
        return false;
    }
    // The note is already stored. When the tab is hidden the panel is left as it is, and the
    // command still counts as handled.
    if (contains(model_->tabs().visible, NotchTab::scratchpad)) {
        host_->open(NotchTab::scratchpad, true);
    }
    return true;
}

bool NotchActions::clearShelf() {
    ShelfStore* shelf = model_->services().shelf;
    if (!model_->jars().isEnabled(Jar::shelf) || !shelf) {
        beep();
        return false;
    }
    // Removal comes before the save, so what is written is the emptied shelf.
    shelf->removeAllItems();
    shelf->save();
    return true;
}

bool NotchActions::runExtension(const QString& id, const std::optional<QString>& argument) {
    if (!collaborators_.extensions || !collaborators_.extensions->run(id, argument)) {
        beep();
        return false;
    }
    return true;
}

bool NotchActions::openPalette() {
    PaletteController* palette = collaborators_.palette;
    if (!palette) {
        beep();
        return false;
    }
    if (palette->isVisible()) {
        palette->hide();
    } else {
        palette->show();
    }
    return true;
}

// Also callable from outside perform(), so it tests model_ itself.
bool NotchActions::startTimer(const std::optional<QString>& label, double seconds) {
    if (!model_) {
        beep();
        return false;
    }
    TimerService* timers = model_->services().timers;
    if (!model_->jars().isEnabled(Jar::timers) || !timers) {
        beep();
        return false;
    }
    // Success is read from the timer IDs before and after the start. From {A, B} to {A, B, C}
    // gives true, and so does {B, C}, where the count alone would show no change; an unchanged {A,
    // B} means the service refused.
    const std::vector<QUuid> before = timers->timerIDs();
    const std::set<QUuid> known(before.begin(), before.end());
    timers->start(label, seconds);
    const std::vector<QUuid> after = timers->timerIDs();
    return std::any_of(after.begin(), after.end(), [&known](const QUuid& id) { return !known.contains(id); });
}

void NotchActions::showMessage(const NotchMessage& message) {
    NotchHost* host = host_.get();
    if (!host) {
        return;
    }
    // The desktop has no announcement channel to pass a shown message to.
    if (host->showMessage(message)) {
        return;
    }
    // Refused although the panel is closed: waiting for a collapse would be pointless, so the
    // message is dropped.
    if (!host->isOpen()) {
        return;
    }
    // There is one slot, so a newer message replaces the waiting one. A 4-second message parked at
    // uptime 100 expires at 100 + 4 + 20 = 124: a collapse at 123 still shows it, one at 124 does
    // not.
    pendingMessage_ = PendingMessage{message, uptime() + message.seconds() + pendingMessageGrace};
}

void NotchActions::handleURLs(const QStringList& urls) {
    for (const QString& url : urls) {
        const std::optional<NotchCommand> command = NotchURL::parse(url);
        if (!command) {
            qCInfo(lcNotch).noquote() << "not a notch command:" << url;
            beep();
            continue;
        }
        QPointer<NotchActions> self(this);
        const NotchCommand value = *command;
        // Each good URL gets its own zero-delay timer, while a bad one beeps inside the loop. The
        // bell for a bad third URL therefore sounds before the first command is performed.
        QTimer::singleShot(0, this, [self, value] {
            if (self) {
                self->whenReady([self, value] {
                    if (self) {
                        self->perform(value);
                    }
                });
            }
        });
    }
}

// MARK: palette

QString NotchActions::symbol(NotchTab tab) {
    switch (tab) {
    case NotchTab::home:
        return QStringLiteral("house.fill");
    case NotchTab::shelf:
        return QStringLiteral("tray.full.fill");
    case NotchTab::clipboard:
        return QStringLiteral("list.clipboard.fill");
    case NotchTab::calendar:
        return QStringLiteral("calendar");
    case NotchTab::timers:
        return QStringLiteral("timer");
    case NotchTab::scratchpad:
        return QStringLiteral("note.text");
    }
    // Reached only by a value outside the cases above. Leaving out a default lets the compiler
    // warn when a new tab has no symbol.
    return {};
}

// Works before attach() too: the tabs are then empty, while shortcuts and extensions are still
// listed. Tabs keep the order in which the panel shows them.
PaletteContext NotchActions::paletteContent() const {
    PaletteContext context;
    if (model_) {
        for (NotchTab tab : model_->tabs().visible) {
            context.tabs.append({tab, title(tab), symbol(tab)});
        }
    }
    if (collaborators_.shortcuts) {
        context.shortcuts = collaborators_.shortcuts->available();
    }
    if (collaborators_.extensions) {
        context.extensions = collaborators_.extensions->items();
    }
    return context;
}

}  // namespace orbly
