#pragma once

#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_error.h"
#include "kit/dictation/dictation_insertion.h"
#include "kit/foundation/main_thread.h"
#include "platform/accessibility/accessibility_client.h"
#include "platform/clipboard/system_clipboard.h"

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
// focused text element through accessibility, a paste with the user's clipboard given
// back, or typed keys. Main thread; the waits run on the scheduler and never block.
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

    // The receiving app's name (none when nothing names it), or why nothing was inserted.
    using Result = std::expected<std::optional<QString>, DictationError>;
    using Completion = std::function<void(Result)>;

    static constexpr double activationDelay = 0.15;
    static constexpr double chunkDelay = 0.004;
    static constexpr std::chrono::milliseconds readTimeout{250};
    static constexpr qsizetype chunkUnits = 20;

    explicit TextInserter(Services services, QObject* parent = nullptr);
    ~TextInserter() override;

    void insert(const QString& text, const DictationContext& context, Completion completion);
    // The text alone with the concealed marker; saves and restores nothing.
    void copyToClipboard(const QString& text);

private:
    struct Target;
    struct Paste;

    void readFocusAndRoute(std::shared_ptr<Target> target);
    std::optional<QString> characterBeforeCaret(const platform::AccessibleElement& element);
    bool insertByAccessibility(const platform::AccessibleElement& element, const QString& text);
    void paste(const QString& text, bool terminal, std::function<void(bool)> done);
    void type(const QString& text, std::function<void()> done);
    void typeChunks(std::shared_ptr<std::vector<DictationTypingChunks::Chunk>> chunks, std::size_t next,
                    std::function<void()> done);
    bool isTerminal(const std::optional<QString>& bundleID) const;

    Services services_;
    // Saved is none when the clipboard was too large to keep.
    DictationClipboardRestoreQueue<std::optional<platform::ClipboardSnapshot>> restoreQueue_;
    // Cleared on destruction, so waits that end later do nothing.
    std::shared_ptr<bool> alive_;
};

// Accessibility as the permission centre grants it: synthesised keys on the display and
// an enabled accessibility bus (keys alone read "not asked yet"). Reads the probe on each
// call; the probe outlives the function.
std::function<bool()> accessibilityTrustFrom(platform::AccessibilityProbe& probe);

}  // namespace orbly
