#pragma once

#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/command_palette.h"
#include "kit/notch/hot_key_spec.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class DictationController;
class PaletteExtensionRegistry;

// The card's question when a link asks to start dictation.
class DictationLinkCard {
public:
    virtual ~DictationLinkCard() = default;
    // Shows "Start dictation?" naming the app text would go to (none: no app); its Start
    // and Cancel buttons call the two functions.
    virtual void showConfirm(const std::optional<QString>& appName, std::function<void()> onStart,
                             std::function<void()> onCancel) = 0;
    virtual bool showsConfirm() const = 0;
    virtual void hide() = 0;
};

// Dictation's palette extension "dictation" and its link requests: the toggle starts a
// hands-free run or finishes the one going, the other commands open the dictation
// windows. A link may open none of the windows and may start a run only after the user
// said Start on the card; a declined or unanswered question refuses links for a while.
// Main thread only; deadlines run on the uptime clock.
class DictationCommands {
public:
    struct Services {
        explicit Services(const Clock& clock) : clock(clock) {}

        const Clock& clock;
        MainThreadScheduler scheduler = mainThreadTimerScheduler();
        // Null: no card, so links are refused.
        std::shared_ptr<DictationLinkCard> card;
        // The trigger shortcut as registered; none when none is.
        std::function<std::optional<HotKeySpec>()> registeredShortcut = [] { return std::optional<HotKeySpec>{}; };
        // The name of the app text would go to.
        std::function<std::optional<QString>()> targetAppName = [] { return std::optional<QString>{}; };
        // The dictation windows; an unset one leaves its command unhandled.
        std::function<void()> openHistory;
        std::function<void()> openDictionary;
        std::function<void()> openSetup;
    };

    static inline const QString extensionID = QStringLiteral("dictation");
    static inline const QString toggleID = QStringLiteral("dictation.toggle");
    static inline const QString historyID = QStringLiteral("dictation.history");
    static inline const QString dictionaryID = QStringLiteral("dictation.dictionary");
    static inline const QString setupID = QStringLiteral("dictation.setup");
    // The palette closes before the toggle acts.
    static constexpr double paletteDelay = 0.2;

    explicit DictationCommands(Services services);
    ~DictationCommands();
    DictationCommands(const DictationCommands&) = delete;
    DictationCommands& operator=(const DictationCommands&) = delete;

    // The controller the commands drive; it must outlive them or be replaced by null first.
    void setController(DictationController* controller) { controller_ = controller; }

    // None while the feature is off.
    QList<PaletteItem> paletteItems() const;
    // Whether the command was handled; a command from a link carries the argument "url".
    bool runPaletteCommand(const QString& id, const std::optional<QString>& argument);
    void toggleFromPalette();
    bool askToStartFromLink();
    // The card's Start during a link question.
    void confirmLinkStart();
    // Ends the question; with `cooldown`, links are refused for the next 30 s.
    void dismissLinkConfirmation(bool cooldown);

    // Adds the commands as the palette extension "dictation" (they are held weakly), or
    // takes them out again.
    static void registerIn(PaletteExtensionRegistry& registry, std::weak_ptr<DictationCommands> commands);
    static void unregisterFrom(PaletteExtensionRegistry& registry);

    bool asking() const { return asking_; }
    const std::optional<double>& cooldownUntil() const { return cooldownUntil_; }

private:
    bool ready() const;

    Services services_;
    DictationController* controller_ = nullptr;
    bool asking_ = false;
    std::optional<double> cooldownUntil_;
    Generation timeout_;
    std::shared_ptr<DictationCommands*> self_;
};

}  // namespace orbly
