/*
 * Gives a window the keyboard, then either sends it a paste chord or types the text in chunks. A
 * chord paste writes what it needs to CLIPBOARD and PRIMARY, polls the count of the window's
 * reads, and ends in one place that gives both selections back and reports the outcome.
 * Overlapping pastes share the restore queue and the saved PRIMARY, so each paste that registered
 * with them must reach that end. Waits are scheduled callbacks rather than blocking calls, and a
 * paster destroyed during one never calls `done`.
 */
#include "platform/clipboard/window_paster.h"

#include <vector>

namespace orbly::platform {

// One paste or typing between its waits.
struct WindowPaster::Paste {
    PasteTarget target;
    Done done;
    // The clipboard is to be given back (the restore queue counts this paste).
    bool restore = false;
    // PRIMARY was written (the PRIMARY count holds this paste).
    bool primary = false;
    // The window's read count just before the chord; only a higher count is taken as a read of
    // this paste.
    std::int64_t readsBefore = 0;
    std::vector<DictationTypingChunks::Chunk> chunks;
};

// Scheduled callbacks hold their own copy of this flag and test it before touching the paster,
// which may be gone by then.
WindowPaster::WindowPaster(Services services)
    : services_(std::move(services)), alive_(std::make_shared<bool>(true)) {}

WindowPaster::~WindowPaster() {
    *alive_ = false;
}

// `done` runs before this returns when the window already has the keyboard or cannot be activated;
// otherwise it runs from a later poll.
void WindowPaster::focus(std::uint32_t window, std::function<void(bool, bool)> done) {
    KeyPoster& keys = services_.keys;
    if (window != 0 && keys.holdsFocus(window)) {
        done(true, false);
        return;
    }
    if (window == 0 || !keys.activateWindow(window)) {
        done(false, false);
        return;
    }
    // 40 polls 0.025 s apart give the window about one second to take the keyboard.
    pollFocus(window, focusPolls, std::move(done));
}

void WindowPaster::pollFocus(std::uint32_t window, int polls, std::function<void(bool, bool)> done) {
    services_.scheduler(focusPollInterval, [this, alive = alive_, window, polls, done = std::move(done)]() mutable {
        if (!*alive) {
            return;
        }
        // Focus is tested before the remaining polls, so the last poll can still succeed. A window
        // that has vanished ends the wait early.
        if (services_.keys.holdsFocus(window)) {
            done(true, true);
        } else if (polls <= 1 || !services_.keys.windowExists(window)) {
            done(false, true);
        } else {
            pollFocus(window, polls - 1, std::move(done));
        }
    });
}

void WindowPaster::pasteText(const PasteTarget& target, Text text, Done done) {
    if (!canPost()) {
        done(Outcome::unavailable);
        return;
    }
    focus(target.window, [this, alive = alive_, target, text = std::move(text), done = std::move(done)](bool focused,
                                                                                                         bool) mutable {
        if (!*alive) {
            return;
        }
        if (!focused) {
            done(Outcome::notFocused);
            return;
        }
        pasteFocused(target, std::move(text), std::move(done));
    });
}

void WindowPaster::pasteClipboard(const PasteTarget& target, Done done) {
    if (!canPost()) {
        done(Outcome::unavailable);
        return;
    }
    focus(target.window, [this, alive = alive_, target, done = std::move(done)](bool focused, bool) mutable {
        if (!*alive) {
            return;
        }
        if (!focused) {
            done(Outcome::notFocused);
            return;
        }
        pasteFocused(target, std::nullopt, std::move(done));
    });
}

void WindowPaster::pasteFocused(const PasteTarget& target, std::optional<Text> text, Done done) {
    SystemClipboard& clipboard = services_.clipboard;
    const PasteMethod method = PasteMethod::of(target);
    // Read before anything is written. No `text` means the clipboard's own contents are being
    // pasted.
    const std::optional<QString> content = text ? std::optional(text->text) : clipboard.string();
    // Typing leaves here before either selection is written, so there is nothing to give back.
    if (method.kind == PasteMethod::Kind::type) {
        type(target, content.value_or(QString()), noLimit, std::move(done));
        return;
    }
    auto paste = std::make_shared<Paste>();
    paste->target = target;
    paste->done = std::move(done);
    const bool markers = !text || text->markers;
    if (text) {
        if (text->restore) {
            // The order matters: the queue gets the count from before the write here and the one
            // after it in markOurs, so that the app's own write can be told from a copy the user
            // makes later.
            restoreQueue_.willPaste(clipboard.changeCount(), [&clipboard] { return clipboard.snapshot(); });
            paste->restore = true;
        }
        clipboard.writeText(text->text, markers, markers);
        if (paste->restore) {
            restoreQueue_.markOurs(clipboard.changeCount());
        }
    }
    if (method.primary && content) {
        // Only the first of overlapping pastes saves PRIMARY; a later one would save the earlier
        // paste's text. With two in flight the count goes 0, 1, 2, and the restore waits until it
        // is back at 0.
        if (primaryInFlight_++ == 0) {
            primarySaved_ = clipboard.primarySnapshot();
        }
        clipboard.writePrimaryText(*content, markers, markers);
        paste->primary = true;
    }
    // The keys go to whatever has the keyboard now: read it once more right before them.
    if (!services_.keys.holdsFocus(target.window)) {
        // Ends through endPaste because the selections may have been written already and must be
        // given back.
        endPaste(std::move(paste), Outcome::notFocused);
        return;
    }
    // Taken before the chord, or a quick read could slip into the baseline and go unnoticed.
    paste->readsBefore = clipboard.readsBy(target.window);
    services_.keys.postChord(method.chord);
    awaitRead(std::move(paste), 0);
}

void WindowPaster::awaitRead(std::shared_ptr<Paste> paste, double waited) {
    // The first wait lasts the whole restoreDelay, even if the program reads sooner; after that it
    // checks every readPollInterval. Were the delay 0.5, checks would fall at 0.5, 0.6 and so on
    // up to 2.0.
    const double step = waited < restoreDelay ? restoreDelay - waited : readPollInterval;
    services_.scheduler(step, [this, alive = alive_, paste = std::move(paste), waited, step]() mutable {
        if (!*alive) {
            return;
        }
        const bool read = services_.clipboard.readsBy(paste->target.window) > paste->readsBefore;
        if (read) {
            // The small tolerance absorbs rounding in the summed steps, which could otherwise land
            // just under readWait and cost another poll.
            endPaste(std::move(paste), Outcome::confirmed);
        } else if (waited + step >= readWait - 1e-9) {
            endPaste(std::move(paste), Outcome::sent);
        } else {
            awaitRead(std::move(paste), waited + step);
        }
    });
}

void WindowPaster::endPaste(std::shared_ptr<Paste> paste, Outcome outcome) {
    SystemClipboard& clipboard = services_.clipboard;
    if (paste->restore) {
        // The outer optional says whether the queue hands anything back now, the inner one whether
        // the clipboard was small enough to save.
        if (auto saved = restoreQueue_.pasteFinished(clipboard.changeCount()); saved && *saved) {
            // An empty clipboard stays empty.
            if ((*saved)->formats.isEmpty()) {
                clipboard.clear();
            } else {
                clipboard.restore(**saved);
            }
        }
    }
    if (paste->primary && --primaryInFlight_ == 0) {
        // A selection the user made meanwhile stays.
        if (primarySaved_ && clipboard.ownsPrimary()) {
            clipboard.restorePrimary(*primarySaved_);
        }
        // Dropped even when it was not restored, so the next paste saves PRIMARY afresh.
        primarySaved_.reset();
    }
    // Called last, once the shared state is settled, so the callback may start another paste.
    paste->done(outcome);
}

void WindowPaster::type(const PasteTarget& target, const QString& text, qsizetype limit, Done done) {
    if (!canPost()) {
        done(Outcome::unavailable);
        return;
    }
    auto paste = std::make_shared<Paste>();
    paste->target = target;
    paste->done = std::move(done);
    paste->chunks = DictationTypingChunks::split(text, chunkUnits, limit);
    // A caller that already focused the window passes straight through, as focus answers at once.
    focus(target.window, [this, alive = alive_, paste](bool focused, bool) mutable {
        if (!*alive) {
            return;
        }
        if (!focused) {
            paste->done(Outcome::notFocused);
            return;
        }
        typeChunks(std::move(paste), 0);
    });
}

void WindowPaster::typeChunks(std::shared_ptr<Paste> paste, std::size_t next) {
    KeyPoster& keys = services_.keys;
    if (next >= paste->chunks.size()) {
        keys.endTyping();
        paste->done(Outcome::sent);
        return;
    }
    // Checked before each chunk, so a focus change stops the typing there; chunks already typed
    // stay in the window.
    if (!keys.holdsFocus(paste->target.window)) {
        keys.endTyping();
        paste->done(Outcome::notFocused);
        return;
    }
    const auto& chunk = paste->chunks[next];
    if (chunk.kind == DictationTypingChunks::Chunk::Kind::newline) {
        keys.postShiftReturn();
    } else {
        keys.typeText(chunk.text);
    }
    services_.scheduler(chunkDelay, [this, alive = alive_, paste = std::move(paste), next]() mutable {
        if (*alive) {
            typeChunks(std::move(paste), next + 1);
        }
    });
}

}  // namespace orbly::platform
