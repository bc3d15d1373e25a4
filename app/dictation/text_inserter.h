#pragma once

#include "app/dictation/dictation_target.h"
#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_error.h"
#include "kit/dictation/dictation_insertion.h"
#include "kit/foundation/main_thread.h"
#include "platform/accessibility/accessibility_client.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/clipboard/window_paster.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace orbly {

class AppContextCapture;
class FeatureBus;
class SettingsStore;

namespace platform {
class AccessibilityProbe;
class InstalledApps;
class KeyPoster;
class Workspace;
}  // namespace platform

// Puts a dictation's finished text into its target: the feature that wants it, else the
// window the run started in, and nowhere else: that window gets the keyboard back (and is
// read back to have it) before anything is written; where it is gone or refuses, the text
// goes on the clipboard instead. Into the window it goes through accessibility, a paste
// with the user's clipboard given back, or typed keys. Main thread; the waits run on the
// scheduler and never block.
class TextInserter : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The call notes' editor may take the text first; null when there is no bus.
        FeatureBus* bus;
        AppContextCapture& capture;
        platform::Workspace& workspace;
        platform::AccessibilityClient& accessibility;
        platform::SystemClipboard& clipboard;
        platform::KeyPoster& keys;
        platform::InstalledApps& apps;
        SettingsStore& settings;
        // Accessibility granted, as the permission centre shows it.
        std::function<bool()> accessibilityTrusted;
        MainThreadScheduler scheduler;
    };

    // Where the text went: the receiving app's name (none when nothing names it), and
    // whether the app showed that it took the text (an accessibility write read back,
    // the pasted text read) rather than only being sent it.
    struct Inserted {
        std::optional<QString> appName;
        bool confirmed = true;

        bool operator==(const Inserted&) const = default;
    };
    using Result = std::expected<Inserted, DictationError>;
    using Completion = std::function<void(Result)>;

    // How long the accessibility tree is given to follow an activation.
    static constexpr double activationDelay = 0.15;
    static constexpr std::chrono::milliseconds readTimeout{250};

    explicit TextInserter(Services services, QObject* parent = nullptr);
    ~TextInserter() override;

    // Into the target's window (its app is the one in front when the target names none).
    void insert(const QString& text, const DictationTarget& target, Completion completion);
    // The text alone with the concealed marker; saves and restores nothing.
    void copyToClipboard(const QString& text);

private:
    struct Insertion;

    void readFocusAndRoute(std::shared_ptr<Insertion> insertion);
    void deliver(std::shared_ptr<Insertion> insertion, platform::WindowPaster::Outcome outcome);
    void lose(std::shared_ptr<Insertion> insertion);
    std::optional<QString> characterBeforeCaret(const platform::AccessibleElement& element);
    bool insertByAccessibility(const platform::AccessibleElement& element, const QString& text);

    Services services_;
    platform::WindowPaster paster_;
    // Cleared on destruction, so waits that end later do nothing.
    std::shared_ptr<bool> alive_;
};

// Accessibility as the permission centre grants it: synthesised keys on the display and
// an enabled accessibility bus (keys alone read "not asked yet"). Reads the probe on each
// call; the probe outlives the function.
std::function<bool()> accessibilityTrustFrom(platform::AccessibilityProbe& probe);

}  // namespace orbly
