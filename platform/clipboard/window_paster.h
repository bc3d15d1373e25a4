#pragma once

#include "kit/dictation/dictation_insertion.h"
#include "kit/foundation/main_thread.h"
#include "platform/clipboard/paste_method.h"
#include "platform/clipboard/system_clipboard.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace orbly::platform {

// The one way the app puts text into another program: every paster (dictation, Insert
// Again, snippets, the clipboard history, mail codes) goes through it. It first gives the
// chosen window the keyboard and reads back that it has it, so keys never land in a
// window the user moved to meanwhile; nothing is sent when the window is gone or the
// window manager refused it. It pastes with the chord the program takes (owning PRIMARY
// too for terminals), or types where no chord fits, and tells whether the program read
// what was pasted. The user's clipboard is given back once the program has read it.
// Main thread; every wait runs on the scheduler.
class WindowPaster {
public:
    struct Services {
        KeyPoster& keys;
        SystemClipboard& clipboard;
        MainThreadScheduler scheduler;
    };

    enum class Outcome {
        // The program read the pasted text from the clipboard or PRIMARY.
        confirmed,
        // The keys went to the window; nothing tells whether the program took them.
        sent,
        // The window is gone or did not get the keyboard: nothing was sent.
        notFocused,
        // Keys cannot be synthesised here.
        unavailable,
    };

    struct Text {
        QString text;
        // The concealed and transient markers, so clipboard histories skip the text.
        bool markers = true;
        // The user's clipboard comes back afterwards (unless they copied meanwhile).
        bool restore = true;
    };

    using Done = std::function<void(Outcome)>;

    // The keyboard focus is read this often after an activation, this many times.
    static constexpr double focusPollInterval = 0.025;
    static constexpr int focusPolls = 40;
    // The clipboard is given back no sooner than this after the chord...
    static constexpr double restoreDelay = DictationClipboardRestore::restoreDelay;
    // ...and once the program has read it, or at the latest after this.
    static constexpr double readWait = 2.0;
    static constexpr double readPollInterval = 0.1;
    static constexpr double chunkDelay = 0.004;
    static constexpr qsizetype chunkUnits = 20;
    static constexpr qsizetype noLimit = std::numeric_limits<qsizetype>::max();

    explicit WindowPaster(Services services);
    ~WindowPaster();
    WindowPaster(const WindowPaster&) = delete;
    WindowPaster& operator=(const WindowPaster&) = delete;

    bool canPost() const { return services_.keys.canPost(); }

    // Gives the window the keyboard: `done(true, false)` at once when it has it,
    // `done(true, true)` once an activation moved it there, `done(false, …)` when the window
    // is gone or did not take the keyboard in time.
    void focus(std::uint32_t window, std::function<void(bool focused, bool activated)> done);
    // The text on the clipboard (and PRIMARY for a terminal), the paste chord, the clipboard
    // given back; a terminal of no known family is typed to instead.
    void pasteText(const PasteTarget& target, Text text, Done done);
    // What the clipboard holds already, pasted; it stays there. A terminal that pastes
    // PRIMARY gets the clipboard's text there for the paste.
    void pasteClipboard(const PasteTarget& target, Done done);
    // The text typed, at most `limit` characters, every line break as Shift+Return; stops
    // (notFocused) when the window loses the keyboard on the way.
    void type(const PasteTarget& target, const QString& text, qsizetype limit, Done done);

private:
    struct Paste;

    void pasteFocused(const PasteTarget& target, std::optional<Text> text, Done done);
    void awaitRead(std::shared_ptr<Paste> paste, double waited);
    void endPaste(std::shared_ptr<Paste> paste, Outcome outcome);
    void typeChunks(std::shared_ptr<Paste> paste, std::size_t next);
    void pollFocus(std::uint32_t window, int polls, std::function<void(bool, bool)> done);

    Services services_;
    // Saved is none when the clipboard was too large to keep.
    DictationClipboardRestoreQueue<std::optional<ClipboardSnapshot>> restoreQueue_;
    // PRIMARY as it was before the first terminal paste in flight.
    std::optional<ClipboardSnapshot> primarySaved_;
    int primaryInFlight_ = 0;
    // Cleared on destruction, so waits that end later do nothing.
    std::shared_ptr<bool> alive_;
};

}  // namespace orbly::platform
