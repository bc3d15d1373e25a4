/*
 * Wraps the clipboard for the extras tools and fetches another application's selection. A
 * terminal's selection is read directly; otherwise the run goes from sendCopy to poll to collect,
 * each handing on one shared Capture. The clipboard's change count tells when the copy has
 * arrived. Each run ends in one call of done, except that destroying the pasteboard drops the run
 * without calling it.
 */
#include "app/extras/extras_pasteboard.h"

#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/paste_method.h"
#include "platform/clipboard/window_paster.h"

namespace orbly {

// The state of one run, kept alive by whichever callback is pending.
struct ExtrasPasteboard::Capture {
    std::optional<std::uint32_t> window;
    std::int64_t startCount = 0;
    // Empty for a terminal and when the contents were too large to save; nothing is put back then.
    std::optional<Snapshot> saved;
    int polls = 0;
    std::function<void(std::optional<QString>)> done;
};

ExtrasPasteboard::ExtrasPasteboard(Environment environment) : env_(std::move(environment)) {
    // Without both services there is no paster, and sendCopy posts the key without focusing a
    // window.
    if (env_.keys && env_.clipboard) {
        paster_ = std::make_unique<platform::WindowPaster>(
            platform::WindowPaster::Services{*env_.keys, *env_.clipboard, env_.scheduler});
    }
}

ExtrasPasteboard::~ExtrasPasteboard() = default;

std::int64_t ExtrasPasteboard::write(const QString& text, bool transient) {
    env_.clipboard->writeText(text, false, transient);
    // Read after the write, so a caller can compare it later to learn whether something else has
    // written since.
    return env_.clipboard->changeCount();
}

std::optional<ExtrasPasteboard::Snapshot> ExtrasPasteboard::snapshot() {
    return env_.clipboard->snapshot();
}

void ExtrasPasteboard::restore(const Snapshot& snapshot) {
    env_.clipboard->restore(snapshot);
}

std::optional<QString> ExtrasPasteboard::string(bool allowConcealed) {
    // The concealed marker stands for the password managers' hint too.
    if (!allowConcealed && env_.clipboard->types().contains(platform::ClipboardTypes::concealed)) {
        return std::nullopt;
    }
    return env_.clipboard->string();
}

std::optional<platform::RunningApplication> ExtrasPasteboard::frontmostOtherApp() {
    if (!env_.workspace) {
        return std::nullopt;
    }
    auto front = env_.workspace->frontmostApplication();
    // An application in front that gives no process id counts as another one.
    if (!front || (front->pid && *front->pid == env_.ownPid)) {
        return std::nullopt;
    }
    return front;
}

void ExtrasPasteboard::copySelection(const platform::RunningApplication& app,
                                     std::function<void(std::optional<QString>)> done) {
    auto capture = std::make_shared<Capture>();
    const std::optional<platform::PasteTarget> target = platform::pasteTargetOf(app, env_.apps);
    const bool terminal = target && (target->terminal || platform::PasteMethod::of(*target).primary);
    capture->window = target ? std::optional(target->window) : std::nullopt;
    // The count and the contents are recorded before any key is sent; later they would already
    // include the copy.
    capture->startCount = env_.clipboard->changeCount();
    capture->saved = terminal ? std::nullopt : snapshot();
    capture->done = std::move(done);
    const std::weak_ptr<int> alive = alive_;
    env_.scheduler(selectionDelay, [this, alive, capture, terminal] {
        // Tested before any member is touched, because the captured this dangles once the
        // pasteboard is gone.
        if (alive.expired()) {
            return;
        }
        if (terminal) {
            capture->done(env_.clipboard->primaryText());
            return;
        }
        sendCopy(capture);
    });
}

void ExtrasPasteboard::sendCopy(std::shared_ptr<Capture> capture) {
    // Without a window of its own the application is the one with the keyboard.
    if (!capture->window || !paster_) {
        // With no key poster nothing is sent, and unless the clipboard changes otherwise the
        // polling runs out and answers nothing.
        if (env_.keys) {
            env_.keys->postControlC();
        }
        poll(capture);
        return;
    }
    const std::weak_ptr<int> alive = alive_;
    paster_->focus(*capture->window, [this, alive, capture](bool focused, bool) {
        if (alive.expired()) {
            return;
        }
        if (!focused) {
            capture->done(std::nullopt);
            return;
        }
        // Needs no test: a paster exists only when there is a key poster.
        env_.keys->postControlC();
        poll(capture);
    });
}

void ExtrasPasteboard::poll(std::shared_ptr<Capture> capture) {
    const std::weak_ptr<int> alive = alive_;
    env_.scheduler(pollInterval, [this, alive, capture] {
        if (alive.expired()) {
            return;
        }
        // The first look comes after 25 ms and the last is the 24th, so the wait ends after about
        // 24 × 0.025 = 0.6 s.
        ++capture->polls;
        if (env_.clipboard->changeCount() != capture->startCount) {
            collect(capture);
            return;
        }
        if (capture->polls < pollCount) {
            poll(capture);
            return;
        }
        // A copy that came after the last look is undone all the same.
        if (env_.clipboard->changeCount() != capture->startCount && capture->saved) {
            restore(*capture->saved);
        }
        capture->done(std::nullopt);
    });
}

// Reads one interval after the change was seen, not at once.
void ExtrasPasteboard::collect(std::shared_ptr<Capture> capture) {
    const std::weak_ptr<int> alive = alive_;
    env_.scheduler(pollInterval, [this, alive, capture] {
        if (alive.expired()) {
            return;
        }
        // Read before the restore, which would replace the copied text. Concealed contents give no
        // text, but the old clipboard is put back all the same.
        const auto text = string(false);
        if (capture->saved) {
            restore(*capture->saved);
        }
        capture->done(text);
    });
}

}  // namespace orbly
