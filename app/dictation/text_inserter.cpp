/*
 * Delivers finished dictation text as a chain of main-thread steps that share one Insertion.
 * `insert` offers the text to the call notes first, then finds the target window, gives it the
 * keyboard and lets it settle. `readFocusAndRoute` looks at the focused element, picks a route
 * from the policy and writes, pastes or types; `deliver` turns the paster's outcome into the
 * caller's result. When the window is lost, `lose` puts the text on the clipboard and reports the
 * loss. Steps that resume after a wait first check the alive flag, and stop without calling the
 * completion if the inserter is gone.
 */
#include "app/dictation/text_inserter.h"

#include "app/dictation/app_context_capture.h"
#include "app/shell/feature_bus.h"
#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/key_poster.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "platform/permissions/permission_probes.h"

namespace orbly {

namespace {

using Outcome = platform::WindowPaster::Outcome;

// Turns an empty string into nothing, so callers can fall back with a plain test.
std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

DictationError failure(DictationError::Kind kind) { return DictationError::of(kind); }

}  // namespace

std::function<bool()> accessibilityTrustFrom(platform::AccessibilityProbe& probe) {
    return [&probe] { return probe.offersXTest() && probe.bus() == platform::AccessibilityBus::enabled; };
}

// One insertion between its waits.
struct TextInserter::Insertion {
    QString trimmed;
    DictationContext context = DictationContext::unknown();
    Completion completion;
    platform::PasteTarget window;
    std::optional<std::int32_t> pid;
    std::optional<QString> bundleID;
    std::optional<QString> name;
    bool trusted = false;
};

// The paster is built from `services_`, not from the parameter, which has been moved from by then.
// This relies on `services_` being declared before `paster_`.
TextInserter::TextInserter(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      paster_({services_.keys, services_.clipboard, services_.scheduler}),
      alive_(std::make_shared<bool>(true)) {}

// Pending callbacks hold their own copy of the pointer, so the flag can still be read after this
// object is gone.
TextInserter::~TextInserter() {
    *alive_ = false;
}

void TextInserter::copyToClipboard(const QString& text) {
    services_.clipboard.writeText(text, true, false);
}

void TextInserter::insert(const QString& text, const DictationTarget& target, Completion completion) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        completion(std::unexpected(failure(DictationError::Kind::noSpeech)));
        return;
    }
    if (services_.bus) {
        if (const auto notes = services_.bus->dictationTarget()) {
            // The character before the notes' caret is not known here, so spacing is applied
            // without one; where it gives nothing the trimmed text is used.
            const QString spaced = DictationSpacing::apply(trimmed, std::nullopt).value_or(trimmed);
            // If the editor declines, the text goes on to the window below.
            if (notes->insertDictation(spaced)) {
                completion(Inserted{L10n::string(QStringLiteral("CallNotes"), QStringLiteral("Call notes")), true});
                return;
            }
        }
    }

    auto insertion = std::make_shared<Insertion>();
    insertion->trimmed = trimmed;
    insertion->context = target.context;
    // The completion is moved here, so from this point on it must be called through `insertion`.
    insertion->completion = std::move(completion);
    // The app and window the run started in; the one in front for a target that names none.
    const std::optional<platform::RunningApplication> app =
        target.app ? target.app : services_.capture.targetApplication();
    if (!app) {
        insertion->completion(std::unexpected(failure(DictationError::Kind::insertionFailed)));
        return;
    }
    insertion->pid = app->pid;
    const auto appBundle = nonEmpty(app->identity.bundleID);
    // The name comes from the app's own bundle and falls back to the context, while the bundle ID
    // below prefers the context. An app with an empty bundle ID therefore still gets the context's
    // name, if there is one.
    insertion->name = appBundle ? std::optional(services_.apps.displayName(*appBundle)) : target.context.appName;
    insertion->bundleID = target.context.bundleID ? target.context.bundleID : appBundle;
    // X11 has no secure keyboard entry: password fields are refused by their role.
    insertion->trusted = services_.accessibilityTrusted && services_.accessibilityTrusted();
    const std::optional<platform::PasteTarget> window = platform::pasteTargetOf(*app, &services_.apps);
    // A target without a pid is judged by its window alone.
    const bool gone = !window || !services_.keys.windowExists(window->window) ||
                      (app->pid && !services_.keys.isRunning(*app->pid));
    // Tested before `gone`, so without the right the caller hears about the permission and not
    // about a lost window.
    if (!insertion->trusted) {
        // Nothing is activated or sent without the right to: the text goes on the clipboard.
        readFocusAndRoute(std::move(insertion));
        return;
    }
    if (gone) {
        lose(std::move(insertion));
        return;
    }
    insertion->window = *window;
    // The callback checks the alive flag before it touches `this`, since the inserter may have
    // been destroyed while focus was changing.
    paster_.focus(window->window, [this, alive = alive_, insertion](bool focused, bool activated) mutable {
        if (!*alive) {
            return;
        }
        if (!focused) {
            lose(std::move(insertion));
            return;
        }
        // The window had the keyboard already, so there is no activation to wait for.
        if (!activated) {
            readFocusAndRoute(std::move(insertion));
            return;
        }
        // Reading at once could still find the accessibility tree as it was before the activation,
        // and so the wrong focused element.
        services_.scheduler(activationDelay, [this, alive, insertion]() mutable {
            if (*alive) {
                readFocusAndRoute(std::move(insertion));
            }
        });
    });
}

// The window is gone or would not take the keyboard: nothing is typed anywhere, and the
// text waits on the clipboard.
void TextInserter::lose(std::shared_ptr<Insertion> insertion) {
    qCWarning(lcDictation).noquote() << QStringLiteral("the window dictated into is gone or refused the keyboard; "
                                                       "the text is on the clipboard");
    copyToClipboard(insertion->trimmed);
    insertion->completion(std::unexpected(failure(DictationError::Kind::targetLost)));
}

// Without trust or a pid nothing is read, and both `focused` and `role` stay empty.
void TextInserter::readFocusAndRoute(std::shared_ptr<Insertion> insertion) {
    std::optional<platform::AccessibleElement> focused;
    std::optional<QString> role;
    if (insertion->trusted && insertion->pid) {
        const platform::AccessibilityCallTimeout timeout(readTimeout);
        if (const auto application = services_.accessibility.application(*insertion->pid)) {
            focused = services_.accessibility.focusedElement(*application);
        }
        if (focused) {
            role = platform::accessibleRoleName(services_.accessibility, *focused);
        }
    }
    const bool browser = DictationAppCategories::isBrowser(insertion->bundleID);
    // The first argument stands for secure keyboard entry and is fixed at false. The length is
    // given in graphemes, so a letter with a combining accent counts once, unlike the code points
    // used in `insertByAccessibility`.
    const auto route = DictationInsertionPolicy::route(false, role, std::nullopt, insertion->trusted,
                                                       insertion->bundleID, browser, insertion->context.category,
                                                       text::graphemeCount(insertion->trimmed));
    // Without a readable character before the caret, spacing is worked out as if there were none.
    std::optional<QString> previous;
    if (focused) {
        const platform::AccessibilityCallTimeout timeout(readTimeout);
        previous = characterBeforeCaret(*focused);
    }
    const QString spaced = DictationSpacing::apply(insertion->trimmed, previous).value_or(insertion->trimmed);
    const bool keep = services_.settings.boolValue(DictationSettings::Keys::keepOnClipboard);
    // Shared by two routes. The clipboard setting turns both paste flags off together; the alive
    // flag is checked again because the outcome arrives later.
    const auto pasteThen = [this, alive = alive_, insertion, spaced, keep] {
        paster_.pasteText(insertion->window, {spaced, !keep, !keep}, [this, alive, insertion](Outcome outcome) mutable {
            if (*alive) {
                deliver(std::move(insertion), outcome);
            }
        });
    };
    switch (route) {
    case DictationInsertionRoute::refuseSecure:
        insertion->completion(std::unexpected(failure(DictationError::Kind::secureField)));
        return;
    case DictationInsertionRoute::needsAccessibility:
        // The clipboard gets the trimmed text, since spacing fitted to one caret would be wrong
        // wherever the user pastes it.
        copyToClipboard(insertion->trimmed);
        insertion->completion(std::unexpected(DictationError::permissionDenied(SystemPermission::accessibility)));
        return;
    case DictationInsertionRoute::accessibilityThenPaste: {
        bool written = false;
        if (focused) {
            const platform::AccessibilityCallTimeout timeout(readTimeout);
            written = insertByAccessibility(*focused, spaced);
        }
        // Only a write that reported failure goes on to paste; pasting after a successful one
        // would insert the text twice.
        if (written) {
            insertion->completion(Inserted{insertion->name, true});
            return;
        }
        pasteThen();
        return;
    }
    case DictationInsertionRoute::paste:
        pasteThen();
        return;
    case DictationInsertionRoute::type:
        paster_.type(insertion->window, spaced, DictationInsertionPolicy::typingLimit,
                     [this, alive = alive_, insertion](Outcome outcome) mutable {
                         if (*alive) {
                             deliver(std::move(insertion), outcome);
                         }
                     });
        return;
    }
}

void TextInserter::deliver(std::shared_ptr<Insertion> insertion, Outcome outcome) {
    switch (outcome) {
    case Outcome::confirmed:
        insertion->completion(Inserted{insertion->name, true});
        return;
    // Still a success for the caller, but marked unconfirmed: the keys went out and nothing showed
    // that the app took the text.
    case Outcome::sent:
        insertion->completion(Inserted{insertion->name, false});
        return;
    case Outcome::notFocused:
        lose(std::move(insertion));
        return;
    case Outcome::unavailable:
        insertion->completion(std::unexpected(failure(DictationError::Kind::insertionFailed)));
        return;
    }
}

// Reads the one position before the selection's start: with the caret at 5 it asks for 4 to 5. At
// 0 there is nothing before it.
std::optional<QString> TextInserter::characterBeforeCaret(const platform::AccessibleElement& element) {
    const auto range = services_.accessibility.selection(element);
    if (!range || range->location <= 0) {
        return std::nullopt;
    }
    const auto before = services_.accessibility.text(element, range->location - 1, range->location);
    if (!before || before->isEmpty()) {
        return std::nullopt;
    }
    // The last code point of what came back.
    const auto points = before->toStdU32String();
    return QString::fromStdU32String(std::u32string(1, points.back()));
}

// Replaces the selection and checks the result by length. False sends the caller on to paste, so
// each precondition is tested before anything is written.
bool TextInserter::insertByAccessibility(const platform::AccessibleElement& element, const QString& text) {
    auto& client = services_.accessibility;
    if (!client.isEditable(element)) {
        return false;
    }
    // Read before the write, as the later check needs the old length; an element that cannot give
    // one is left untouched.
    const auto before = client.characterCount(element);
    if (!before) {
        return false;
    }
    const auto selection = client.selection(element);
    if (!selection) {
        return false;
    }
    if (!client.replaceText(element, *selection, text)) {
        return false;
    }
    // Offsets count code points.
    const int expected = *before - selection->length + static_cast<int>(text.toStdU32String().size());
    const auto after = client.characterCount(element);
    // The write was accepted and only the check failed, so it counts as done; false here would
    // risk a second copy by paste.
    if (!after) {
        return true;
    }
    // Any change in length counts, as an app may adjust what it receives. An unchanged length
    // passes only when the new text is as long as the selection it replaced; otherwise the write
    // had no effect.
    return *after == expected || *after != *before;
}

}  // namespace orbly
