// The call-notes controller's ways in: palette commands, the time stamp, the panel's
// actions and dictated text.
#include "app/calls/call_notes_controller.h"

#include "app/shell/palette_extension_registry.h"
#include "kit/calls/call_note_markdown.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/notch_command.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/platform.h"

#include <QPointer>

#include <algorithm>

namespace orbly {

namespace {

const QString callNotesTable = QStringLiteral("CallNotes");

QString callNotesText(const char* key) {
    return L10n::string(callNotesTable, QString::fromUtf8(key));
}

// The id names the item and is also the command it runs, so it has to match one that runCommand
// knows.
PaletteItem paletteItem(const QString& id, const QString& title, std::optional<QString> subtitle, const char* symbol,
                 QStringList keywords) {
    return {id, title, std::move(subtitle), QString::fromLatin1(symbol), NotchCommand::runExtension(id),
            std::move(keywords)};
}

// Drops line feeds (and carriage returns) at both ends.
QString trimNewlines(const QString& value) {
    // Blanks and tabs are kept, unlike with QString::trimmed, so the indent of a first line
    // survives. For "\n\n" the first loop moves start to 2, equal to end, and the result is empty.
    qsizetype start = 0;
    qsizetype end = value.size();
    const auto isNewline = [](QChar c) { return c == u'\n' || c == u'\r'; };
    while (start < end && isNewline(value[start])) {
        ++start;
    }
    while (end > start && isNewline(value[end - 1])) {
        --end;
    }
    return value.sliced(start, end - start);
}

}  // namespace

void CallNotesController::registerExtension() {
    // The registry is optional: without the service, or when it returns null, the palette simply
    // gets no call-note commands.
    PaletteExtensionRegistry* registry = services_.extensions ? services_.extensions() : nullptr;
    if (!registry) {
        return;
    }
    // The registry keeps these callbacks, which may outlive the controller. After that they offer
    // no items and report commands as not handled.
    QPointer<CallNotesController> self(this);
    registry->registerExtension({extensionID,
                                 [self] { return self ? self->paletteItems() : QList<PaletteItem>{}; },
                                 [self](const QString& id, const std::optional<QString>& argument) {
                                     return self && self->runCommand(id, argument);
                                 }});
}

QList<PaletteItem> CallNotesController::paletteItems() const {
    if (!enabled_) {
        return {};
    }
    // Both the wish and the panel itself must agree before the title says Hide.
    const bool visible = wantsVisible_ && panelVisible();
    // Screen sharing sees the panel where the desktop cannot keep it out.
    const bool shielded = services_.captureProtected && services_.captureProtected();
    QList<PaletteItem> items;
    items.append(paletteItem(QStringLiteral("callnotes.show"), visible ? callNotesText("Hide Call Notes") : callNotesText("Show Call Notes"),
                      shielded ? callNotesText("Private notes, hidden from most screen sharing") : callNotesText("Private notes"),
                      "note.text",
                      {QStringLiteral("call"), QStringLiteral("meeting"), QStringLiteral("notes"),
                       QStringLiteral("agenda")}));
    items.append(paletteItem(QStringLiteral("callnotes.prompter"), callNotesText("Teleprompter"), std::nullopt, "text.alignleft",
                      {QStringLiteral("prompter"), QStringLiteral("script"), QStringLiteral("speech")}));
    // Offered only with the panel in view, though the command also works when it is hidden, as
    // capture opens the panel itself.
    if (visible) {
        items.append(paletteItem(QStringLiteral("callnotes.capture"), callNotesText("Add Time Stamp to Call Notes"), std::nullopt,
                          "clock", {}));
    }
    // The policy's current call decides between the two, so the list has either End or Start and
    // never both.
    if (policy_.current) {
        items.append(paletteItem(QStringLiteral("callnotes.end"), callNotesText("End Call"), std::nullopt, "phone.down", {}));
    } else {
        items.append(paletteItem(QStringLiteral("callnotes.start"), callNotesText("Start Call Notes for This Call"), std::nullopt,
                          "phone.arrow.up.right", {}));
    }
    return items;
}

// The result says whether the command was taken. It is false while the feature is off or the
// screen is locked, for an unknown id, and for a URL that asks for anything but showing the notes.
bool CallNotesController::runCommand(const QString& id, const std::optional<QString>& argument) {
    if (!enabled_ || screenLocked_) {
        return false;
    }
    const bool fromURL = argument == FeatureCommandID::urlSource;
    if (fromURL && id != FeatureCommandID::callNotesShow) {
        return false;
    }
    if (id == FeatureCommandID::callNotesShow) {
        // A URL shows the panel rather than toggling it, so opening the same link twice does not
        // hide it again. From the palette the same id toggles.
        if (fromURL) {
            show(false);
        } else {
            toggle();
        }
        return true;
    }
    if (id == QLatin1String("callnotes.prompter")) {
        show(true);
        setMode(CallNotesMode::prompter());
        return true;
    }
    if (id == QLatin1String("callnotes.capture")) {
        capture(QString());
        return true;
    }
    if (id == QLatin1String("callnotes.start")) {
        // One reading of the clock serves both the policy and the handling of its events, so the
        // two cannot disagree about when the call began.
        const QDateTime date = now();
        handleEvents(policy_.handle(CallSignal::manualStart(), date), date);
        show(true);
        return true;
    }
    if (id == QLatin1String("callnotes.end")) {
        const QDateTime date = now();
        handleEvents(policy_.handle(CallSignal::manualEnd(), date), date);
        // Runs after the policy has taken the end of the call, so the deadline is worked out from
        // the new state.
        rescheduleDeadline();
        return true;
    }
    return false;
}

// Also the way in for a bare time stamp, with an empty string. The panel is shown, switched to
// notes and made key first; the text is changed on the next turn.
void CallNotesController::capture(const QString& captured) {
    if (!enabled_ || screenLocked_) {
        return;
    }
    if (!wantsVisible_) {
        show(false);
    }
    setMode(CallNotesMode::notes());
    if (panel_) {
        panel_->makeKey();
    }
    const QString line = CallNoteCapture::line(now(), captured, services_.locale, services_.timeZone);
    const CallNoteCapture::Insertion insertion = CallNoteCapture::insert(line, ui_->text(), CallNoteText::notes());
    nextTurn([this, insertion] {
        // The editor is tried first because its edit can be undone and places the caret. If no
        // view takes the text, it goes to the model so the captured line is not lost.
        if (!ui_->editor().replaceText(insertion.body, insertion.caret)) {
            ui_->setText(insertion.body);
        }
        focusEditor();
    });
}

// Stores the choice as the new preference as well as adding the template to the open note.
void CallNotesController::applyTemplate(CallNoteTemplate::Kind kind) {
    services_.platform.settings().setValue(CallNotesPreferences::templateKey, toString(kind));
    prefs_.templateKind = kind;
    // An existing note keeps its own creation time in the template, even when the template is
    // applied much later.
    const QDateTime start = currentNote_ ? currentNote_->createdAt : now();
    const QString body = templateBody(policy_.current, start);
    const QString current = ui_->text();
    // A note with only white space is replaced. Otherwise the template follows after exactly one
    // empty line: "Agenda\n\n\n" is cut to "Agenda", then "\n\n" and the body are added.
    const QString newText =
        current.trimmed().isEmpty() ? body : trimNewlines(current) + QStringLiteral("\n\n") + body;
    setMode(CallNotesMode::notes());
    if (!ui_->editor().replaceText(newText, newText.size())) {
        ui_->setText(newText);
    }
}

void CallNotesController::revealFolder() {
    if (!services_.store) {
        return;
    }
    // Saved before anything is revealed, so that the file manager finds the note's latest text on
    // disk.
    saveNow();
    (void)services_.store->ensureDirectory();
    // With no current note there is no file to point at, so the folder itself is opened.
    if (!currentNote_) {
        if (services_.openFolder) {
            services_.openFolder(QString::fromStdString(services_.store->directory.string()));
        }
        return;
    }
    if (services_.revealFile) {
        services_.revealFile(QString::fromStdString(services_.store->fileURL(currentNote_->key).string()));
    }
}

// True means the text went to the note's view. False, when the panel is not key, another mode is
// on or the view is out of its window, leaves the text with the caller.
bool CallNotesController::insertDictatedText(const QString& dictated) {
    if (!enabled_ || !panelKey() || !(ui_->mode() == CallNotesMode::notes())) {
        return false;
    }
    CallNoteTextView* view = ui_->editor().textView();
    if (!view || !view->isInWindow()) {
        return false;
    }
    view->insertAtSelection(dictated);
    return true;
}

void CallNotesController::installActions() {
    CallNotesActions& actions = ui_->actions();
    QPointer<CallNotesController> self(this);
    // Each action does nothing once the controller has gone.
    const auto guarded = [self](auto step) {
        // Wraps a step that takes the controller by reference, followed by whatever arguments the
        // action passes. The pointer is tested on each call, so the steps below need no check of
        // their own.
        return [self, step](auto&&... args) {
            if (self) {
                step(*self, std::forward<decltype(args)>(args)...);
            }
        };
    };
    actions.close = guarded([](CallNotesController& c) { c.hide(); });
    actions.togglePin = guarded([](CallNotesController& c) {
        // Read before the setting is written, so the test below still sees the old value if the
        // write updates the preferences. Pinning cancels a pending hide; unpinning starts none.
        const bool wasPinned = c.prefs_.pinned;
        c.services_.platform.settings().setValue(CallNotesPreferences::pinnedKey, !wasPinned);
        if (!wasPinned) {
            c.cancelHide();
        }
    });
    actions.setOpacity = guarded([](CallNotesController& c, double value) {
        c.services_.platform.settings().setValue(CallNotesPreferences::opacityKey, value);
    });
    actions.setHeight = guarded([](CallNotesController& c, double height, bool done) {
        const auto [low, high] = CallNotesPreferences::heightRange;
        const double clamped = std::clamp(height, low, high);
        // While the height is still changing, only the panel and the value in memory follow; the
        // setting is written once, when done is true. Both use the clamped height.
        if (done) {
            c.services_.platform.settings().setValue(CallNotesPreferences::heightKey, clamped);
        }
        c.prefs_.height = clamped;
        c.updatePanel();
    });
    actions.capture = guarded([](CallNotesController& c) { c.capture(QString()); });
    actions.keepOpen = guarded([](CallNotesController& c) { c.cancelHide(); });
    actions.applyTemplate = guarded([](CallNotesController& c, CallNoteTemplate::Kind kind) { c.applyTemplate(kind); });
    actions.open = guarded([](CallNotesController& c, const QString& key) {
        if (!c.services_.store) {
            return;
        }
        // A note that cannot be loaded leaves the current note and mode as they are.
        if (const auto note = c.services_.store->load(key)) {
            c.setCurrentNote(*note);
            c.setMode(CallNotesMode::notes());
        }
    });
    actions.newNote = guarded([](CallNotesController& c) { c.newNote(); });
    // Feeds the policy as the palette's start command does, but does not call show.
    actions.startCall = guarded([](CallNotesController& c) {
        const QDateTime date = c.now();
        c.handleEvents(c.policy_.handle(CallSignal::manualStart(), date), date);
    });
    actions.endCall = guarded([](CallNotesController& c) {
        const QDateTime date = c.now();
        c.handleEvents(c.policy_.handle(CallSignal::manualEnd(), date), date);
        c.rescheduleDeadline();
    });
    actions.copyNote = guarded(
        [](CallNotesController& c) { c.services_.platform.clipboard().writeText(c.ui_->text(), false); });
    actions.revealFolder = guarded([](CallNotesController& c) { c.revealFolder(); });
    actions.openSettings = guarded([](CallNotesController& c) {
        if (c.services_.openSettings) {
            c.services_.openSettings();
        }
    });
    actions.setMode = guarded([](CallNotesController& c, const CallNotesMode& mode) { c.setMode(mode); });
    // Only loads the note into the prompter; unlike saveScript below, it stores nothing.
    actions.useNoteAsScript = guarded(
        [](CallNotesController& c) { c.prompter_->loadScript(CallNoteMarkdown::scriptText(c.ui_->text())); });
    actions.saveScript = guarded([](CallNotesController& c, const QString& script) {
        // Loaded before it is stored, so the prompter has the new script even when there is no
        // store.
        c.prompter_->loadScript(script);
        if (c.services_.store) {
            (void)c.services_.store->savePrompterScript(script);
        }
        if (c.panel_) {
            c.panel_->makeKey();
        }
    });
}

}  // namespace orbly
