#pragma once

#include "kit/foundation/main_thread.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/observers/workspace.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

namespace platform {
class InstalledApps;
class KeyPoster;
class WindowPaster;
}

// The clipboard operations the extras tools share: writing text, saving and putting back
// the whole clipboard round a write of their own, reading text that is not concealed,
// the application in front, and taking that application's selected text with Control+C.
// Main thread only.
class ExtrasPasteboard {
public:
    using Snapshot = platform::ClipboardSnapshot;

    struct Environment {
        platform::SystemClipboard* clipboard = nullptr;
        platform::KeyPoster* keys = nullptr;
        platform::Workspace* workspace = nullptr;
        MainThreadScheduler scheduler;
        // This process.
        std::int32_t ownPid = 0;
        // Tells terminals by their desktop entries; none: by their window class alone.
        platform::InstalledApps* apps = nullptr;
    };

    static constexpr double selectionDelay = 0.12;
    static constexpr double pollInterval = 0.025;
    static constexpr int pollCount = 24;

    explicit ExtrasPasteboard(Environment environment);
    ~ExtrasPasteboard();

    // Replaces the contents with the text; a transient write carries the marker history
    // keepers skip. Returns the change count after the write.
    std::int64_t write(const QString& text, bool transient);
    // Nothing when the contents come to more than 16 MiB.
    std::optional<Snapshot> snapshot();
    void restore(const Snapshot& snapshot);
    // The plain text; without allowConcealed nothing when the contents are marked secret.
    std::optional<QString> string(bool allowConcealed);
    // The application in front, unless it is this one.
    std::optional<platform::RunningApplication> frontmostOtherApp();
    // Sends Control+C to the application's window once it has the keyboard (to the window
    // with the keyboard when the application names none) and answers the text it copied,
    // then puts the clipboard back as it was. Nothing when the application copies nothing
    // within about 0.6 s, or its window will not take the keyboard. A terminal is sent no
    // key (Control+C would interrupt its program): what is selected in it is read from
    // PRIMARY. `done` runs later, on the main thread.
    void copySelection(const platform::RunningApplication& app, std::function<void(std::optional<QString>)> done);

private:
    struct Capture;
    void poll(std::shared_ptr<Capture> capture);
    void collect(std::shared_ptr<Capture> capture);

    void sendCopy(std::shared_ptr<Capture> capture);

    Environment env_;
    std::unique_ptr<platform::WindowPaster> paster_;
    // Expires with the pasteboard: a capture in flight then stops.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbly
