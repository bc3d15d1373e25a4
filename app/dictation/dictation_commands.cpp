/*
 * Offers the dictation commands in the palette and puts a question in front of those that come
 * from links. The registry asks for the items and hands back a chosen id; a window command calls
 * its opener at once, while the toggle reaches the controller after a short timer. A toggle from a
 * link goes through the card instead, and asking_, timeout_ and cooldownUntil_ carry that question
 * from showing to its answer or expiry. Delayed callbacks hold self_ weakly and do nothing once
 * the object is gone.
 */
#include "app/dictation/dictation_commands.h"

#include "app/dictation/dictation_controller.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/dictation/dictation_url_policy.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/notch_command.h"

namespace orbly {

namespace {

QString localized(const char* table, const char* english) {
    return L10n::string(QString::fromUtf8(table), QString::fromUtf8(english));
}

PaletteItem item(const QString& id, QString title, std::optional<QString> subtitle, const char* symbol,
                 QStringList keywords) {
    return {id, std::move(title), std::move(subtitle), QString::fromUtf8(symbol), NotchCommand::runExtension(id),
            std::move(keywords)};
}

}  // namespace

DictationCommands::DictationCommands(Services services)
    : services_(std::move(services)), self_(std::make_shared<DictationCommands*>(this)) {}

// A callback may have locked self_ already when the object goes away; the weak pointer no longer
// helps it, but it then finds null in the cell.
DictationCommands::~DictationCommands() { *self_ = nullptr; }

// Both closures hold the weak pointer, so the registry does not keep the commands alive. Locking
// it keeps them alive for the length of one call; once they are gone the list is empty and a
// command counts as unhandled.
void DictationCommands::registerIn(PaletteExtensionRegistry& registry, std::weak_ptr<DictationCommands> commands) {
    registry.registerExtension({extensionID,
                                [commands] {
                                    const auto self = commands.lock();
                                    return self ? self->paletteItems() : QList<PaletteItem>{};
                                },
                                [commands](const QString& id, const std::optional<QString>& argument) {
                                    const auto self = commands.lock();
                                    return self && self->runPaletteCommand(id, argument);
                                }});
}

void DictationCommands::unregisterFrom(PaletteExtensionRegistry& registry) { registry.unregisterExtension(extensionID); }

// Asked after the user pressed Start, because the feature may have been switched off, the screen
// locked or the system put to sleep while the question was showing.
bool DictationCommands::ready() const {
    return controller_ && controller_->enabled() && !controller_->asleep() && !controller_->screenLocked();
}

QList<PaletteItem> DictationCommands::paletteItems() const {
    if (!controller_ || !controller_->enabled()) {
        return {};
    }
    const bool idle = !controller_->machine().state.isActive();
    std::optional<QString> subtitle;
    // The shortcut hint belongs to the start item only; during a run the same id is listed as
    // Stop, without a subtitle.
    if (idle) {
        if (const auto shortcut = services_.registeredShortcut()) {
            subtitle = localized("Dictation", "Or hold ") + shortcut->displayString();
        }
    }
    return {
        item(toggleID, idle ? localized("Dictation", "Start Dictation") : localized("Dictation", "Stop Dictation"),
             subtitle, idle ? "waveform" : "stop.circle",
             {QStringLiteral("dictate"), QStringLiteral("dictation"), QStringLiteral("voice"), QStringLiteral("speech"),
              QStringLiteral("talk"), QStringLiteral("transcribe")}),
        item(historyID, localized("DictationLibrary", "Dictation History"), std::nullopt, "clock.arrow.circlepath",
             {QStringLiteral("dictation"), QStringLiteral("history"), QStringLiteral("insert again")}),
        item(dictionaryID, localized("DictationLibrary", "Personal Dictionary"), std::nullopt, "character.book.closed",
             {QStringLiteral("dictation"), QStringLiteral("dictionary"), QStringLiteral("words"),
              QStringLiteral("vocabulary"), QStringLiteral("replacements")}),
        item(setupID, localized("DictationLibrary", "Set Up Dictation"), std::nullopt, "checklist",
             {QStringLiteral("dictation"), QStringLiteral("permissions"), QStringLiteral("microphone"),
              QStringLiteral("setup")}),
    };
}

bool DictationCommands::runPaletteCommand(const QString& id, const std::optional<QString>& argument) {
    if (!controller_ || !controller_->enabled()) {
        return false;
    }
    // An absent argument compares unequal to the source string, so a plain palette command is not
    // taken for a link.
    const bool fromLink = argument == FeatureCommandID::urlSource;
    const std::pair<const QString&, const std::function<void()>&> windows[] = {
        {historyID, services_.openHistory}, {dictionaryID, services_.openDictionary}, {setupID, services_.openSetup}};
    for (const auto& [windowID, open] : windows) {
        if (id == windowID) {
            // Links never open the dictation windows.
            if (fromLink || !open) {
                return false;
            }
            open();
            return true;
        }
    }
    if (id != toggleID) {
        return false;
    }
    if (fromLink) {
        return askToStartFromLink();
    }
    const std::weak_ptr<DictationCommands*> weak = self_;
    services_.scheduler(paletteDelay, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->toggleFromPalette();
        }
    });
    // Reports the command as handled although the toggle runs 0.2 s later; what the toggle then
    // does is not reported back.
    return true;
}

void DictationCommands::toggleFromPalette() {
    if (controller_) {
        controller_->toggle();
    }
}

bool DictationCommands::askToStartFromLink() {
    if (!controller_) {
        return false;
    }
    const double now = services_.clock.uptime();
    using Decision = DictationURLPolicy::Decision;
    switch (DictationURLPolicy::decide(controller_->enabled(), controller_->screenLocked(), controller_->asleep(),
                                       controller_->machine().state.isActive(), asking_, cooldownUntil_, now)) {
    case Decision::refuse:
        return false;
    // Both count as handled but leave the state alone, so a repeated link adds neither a second
    // card nor a second timer.
    case Decision::ignore:
    case Decision::alreadyAsking:
        return true;
    case Decision::askToConfirm:
        break;
    }
    DictationLinkCard* card = services_.card.get();
    if (!card) {
        return false;
    }
    // Set before the card appears, because confirmLinkStart() ignores a Start while asking_ is
    // false.
    asking_ = true;
    const std::weak_ptr<DictationCommands*> weak = self_;
    card->showConfirm(
        services_.targetAppName(),
        [weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->confirmLinkStart();
            }
        },
        [weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->dismissLinkConfirmation(true);
            }
        });
    controller_->announce(localized("Dictation", "A link asked to start dictation."));
    // Each question takes a fresh token. An answer calls timeout_.next(), so this timer finds its
    // token stale and cannot end a later question; without an answer it acts like Cancel, cooldown
    // included.
    const Generation::Token token = timeout_.next();
    services_.scheduler(DictationURLPolicy::confirmationTimeout, [weak, token] {
        const auto self = weak.lock();
        if (self && *self && (*self)->timeout_.isCurrent(token)) {
            (*self)->dismissLinkConfirmation(true);
        }
    });
    return true;
}

void DictationCommands::confirmLinkStart() {
    if (!asking_) {
        return;
    }
    // The question ends before ready() is checked, so the card and the timer are dealt with even
    // if the start is then dropped. No cooldown is set, since the user agreed.
    asking_ = false;
    timeout_.next();
    if (services_.card) {
        services_.card->hide();
    }
    if (!ready()) {
        return;
    }
    controller_->startHandsFree();
}

void DictationCommands::dismissLinkConfirmation(bool cooldown) {
    timeout_.next();
    if (!asking_) {
        return;
    }
    asking_ = false;
    if (cooldown) {
        // With a cooldown of 30 s, a question declined at uptime 100 gives 130, which the next
        // link request passes to the policy along with the current uptime.
        cooldownUntil_ = services_.clock.uptime() + DictationURLPolicy::cooldown;
    }
    // Hides the card only while it still shows the question, so other content on it stays.
    if (services_.card && services_.card->showsConfirm()) {
        services_.card->hide();
    }
}

}  // namespace orbly
