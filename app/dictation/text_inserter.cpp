#include "app/dictation/text_inserter.h"

#include "app/dictation/app_context_capture.h"
#include "app/shell/feature_bus.h"
#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/key_poster.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "platform/permissions/permission_probes.h"

namespace orbly {

namespace {

// The terminals among the apps that take pastes: they paste with Control+Shift+V.
const QStringList& knownTerminals() {
    static const QStringList terminals{
        QStringLiteral("com.apple.terminal"),     QStringLiteral("com.googlecode.iterm2"),
        QStringLiteral("com.mitchellh.ghostty"),  QStringLiteral("dev.warp.warp-stable"),
        QStringLiteral("net.kovidgoyal.kitty"),   QStringLiteral("io.alacritty"),
        QStringLiteral("com.github.wez.wezterm"),
    };
    return terminals;
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

}  // namespace

std::function<bool()> accessibilityTrustFrom(platform::AccessibilityProbe& probe) {
    return [&probe] { return probe.offersXTest() && probe.bus() == platform::AccessibilityBus::enabled; };
}

// One insertion between its waits.
struct TextInserter::Target {
    QString trimmed;
    DictationContext context = DictationContext::unknown();
    Completion completion;
    std::optional<std::int32_t> pid;
    std::optional<QString> bundleID;
    std::optional<QString> name;
    bool trusted = false;
};

TextInserter::TextInserter(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), alive_(std::make_shared<bool>(true)) {}

TextInserter::~TextInserter() {
    *alive_ = false;
}

void TextInserter::copyToClipboard(const QString& text) {
    services_.clipboard.writeText(text, true, false);
}

bool TextInserter::isTerminal(const std::optional<QString>& bundleID) const {
    if (!bundleID) {
        return false;
    }
    if (knownTerminals().contains(bundleID->toLower())) {
        return true;
    }
    // Any other terminal by its desktop entry's category.
    const std::optional<platform::InstalledApp> app = services_.apps.find(*bundleID);
    return app && app->terminalEmulator;
}

void TextInserter::insert(const QString& text, const DictationContext& context, Completion completion) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        completion(std::unexpected(DictationError::of(DictationError::Kind::noSpeech)));
        return;
    }
    if (services_.bus) {
        if (const auto target = services_.bus->dictationTarget()) {
            const QString spaced = DictationSpacing::apply(trimmed, std::nullopt).value_or(trimmed);
            if (target->insertDictation(spaced)) {
                completion(L10n::string(QStringLiteral("CallNotes"), QStringLiteral("Call notes")));
                return;
            }
        }
    }

    auto target = std::make_shared<Target>();
    target->trimmed = trimmed;
    target->context = context;
    target->completion = std::move(completion);
    // The context's process while it runs, else the capture's target app.
    std::optional<platform::RunningApplication> app;
    if (context.processID && services_.keys.isRunning(*context.processID)) {
        // The app in front or the capture's target tells its identity; any other process
        // is known by its pid alone.
        app = services_.capture.targetApplication();
        if (!app || app->pid != context.processID) {
            app = platform::RunningApplication{};
            app->pid = context.processID;
        }
    } else {
        app = services_.capture.targetApplication();
    }
    if (!app || (app->pid && !services_.keys.isRunning(*app->pid))) {
        target->completion(std::unexpected(DictationError::of(DictationError::Kind::insertionFailed)));
        return;
    }
    target->pid = app->pid;
    const auto appBundle = nonEmpty(app->identity.bundleID);
    target->name = appBundle ? std::optional(services_.apps.displayName(*appBundle)) : context.appName;
    target->bundleID = context.bundleID ? context.bundleID : appBundle;
    // X11 has no secure keyboard entry: password fields are refused by their role.
    target->trusted = services_.accessibilityTrusted && services_.accessibilityTrusted();
    if (!target->trusted) {
        readFocusAndRoute(std::move(target));
        return;
    }
    const auto front = services_.workspace.frontmostApplication();
    const bool inFront = front && front->pid && target->pid && *front->pid == *target->pid;
    if (inFront || !target->pid) {
        readFocusAndRoute(std::move(target));
        return;
    }
    // A process without a window to activate gets the keys as if it were in front.
    services_.keys.activate(*target->pid);
    services_.scheduler(activationDelay, [this, alive = alive_, target]() mutable {
        if (*alive) {
            readFocusAndRoute(std::move(target));
        }
    });
}

void TextInserter::readFocusAndRoute(std::shared_ptr<Target> target) {
    std::optional<platform::AccessibleElement> focused;
    std::optional<QString> role;
    if (target->trusted && target->pid) {
        const platform::AccessibilityCallTimeout timeout(readTimeout);
        if (const auto application = services_.accessibility.application(*target->pid)) {
            focused = services_.accessibility.focusedElement(*application);
        }
        if (focused) {
            role = platform::accessibleRoleName(services_.accessibility, *focused);
        }
    }
    const bool browser = DictationAppCategories::isBrowser(target->bundleID);
    const auto route = DictationInsertionPolicy::route(false, role, std::nullopt, target->trusted, target->bundleID,
                                                       browser, target->context.category,
                                                       text::graphemeCount(target->trimmed));
    std::optional<QString> previous;
    if (focused) {
        const platform::AccessibilityCallTimeout timeout(readTimeout);
        previous = characterBeforeCaret(*focused);
    }
    const QString spaced = DictationSpacing::apply(target->trimmed, previous).value_or(target->trimmed);
    const Result success = target->name;
    const bool terminal = isTerminal(target->bundleID);
    auto pasteThen = [this, target, success, spaced, terminal] {
        paste(spaced, terminal, [target, success](bool pasted) {
            target->completion(pasted ? success
                                      : Result(std::unexpected(DictationError::of(DictationError::Kind::insertionFailed))));
        });
    };
    switch (route) {
    case DictationInsertionRoute::refuseSecure:
        target->completion(std::unexpected(DictationError::of(DictationError::Kind::secureField)));
        return;
    case DictationInsertionRoute::needsAccessibility:
        copyToClipboard(target->trimmed);
        target->completion(std::unexpected(DictationError::permissionDenied(SystemPermission::accessibility)));
        return;
    case DictationInsertionRoute::accessibilityThenPaste: {
        bool written = false;
        if (focused) {
            const platform::AccessibilityCallTimeout timeout(readTimeout);
            written = insertByAccessibility(*focused, spaced);
        }
        if (written) {
            target->completion(success);
            return;
        }
        pasteThen();
        return;
    }
    case DictationInsertionRoute::paste:
        pasteThen();
        return;
    case DictationInsertionRoute::type:
        type(spaced, [target, success] { target->completion(success); });
        return;
    }
}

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

bool TextInserter::insertByAccessibility(const platform::AccessibleElement& element, const QString& text) {
    auto& client = services_.accessibility;
    if (!client.isEditable(element)) {
        return false;
    }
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
    if (!after) {
        return true;
    }
    return *after == expected || *after != *before;
}

void TextInserter::paste(const QString& text, bool terminal, std::function<void(bool)> done) {
    auto& clipboard = services_.clipboard;
    const bool keep = services_.settings.boolValue(DictationSettings::Keys::keepOnClipboard);
    if (!keep) {
        restoreQueue_.willPaste(clipboard.changeCount(), [&clipboard] { return clipboard.snapshot(); });
    }
    // Concealed and transient: the markers clipboard histories skip.
    clipboard.writeText(text, !keep, !keep);
    if (!keep) {
        restoreQueue_.markOurs(clipboard.changeCount());
    }
    services_.keys.postPaste(terminal);
    services_.scheduler(DictationClipboardRestore::restoreDelay, [this, alive = alive_, keep, done = std::move(done)] {
        if (!*alive) {
            return;
        }
        if (!keep) {
            if (auto saved = restoreQueue_.pasteFinished(services_.clipboard.changeCount()); saved && *saved) {
                services_.clipboard.restore(**saved);
            }
        }
        done(true);
    });
}

void TextInserter::type(const QString& text, std::function<void()> done) {
    auto chunks = std::make_shared<std::vector<DictationTypingChunks::Chunk>>(
        DictationTypingChunks::split(text, chunkUnits, DictationInsertionPolicy::typingLimit));
    typeChunks(std::move(chunks), 0, std::move(done));
}

void TextInserter::typeChunks(std::shared_ptr<std::vector<DictationTypingChunks::Chunk>> chunks, std::size_t next,
                              std::function<void()> done) {
    if (next >= chunks->size()) {
        services_.keys.endTyping();
        done();
        return;
    }
    const auto& chunk = (*chunks)[next];
    if (chunk.kind == DictationTypingChunks::Chunk::Kind::newline) {
        services_.keys.postShiftReturn();
    } else {
        services_.keys.typeText(chunk.text);
    }
    services_.scheduler(chunkDelay, [this, alive = alive_, chunks, next, done = std::move(done)]() mutable {
        if (*alive) {
            typeChunks(std::move(chunks), next + 1, std::move(done));
        }
    });
}

}  // namespace orbly
