/*
 * Finds the text to translate, wraps it in a job and shows that job as a card. Settings and the
 * frontmost application are read at once; the rest runs through the scheduler and, when a
 * selection can be copied, through a second callback. Both callbacks check that the command still
 * exists before using it. Either way ends in translate, which shows a message if no usable text
 * was found and otherwise replaces the current job.
 */
#include "app/extras/extras_translate_command.h"

#include "app/extras/extras_card.h"
#include "app/extras/extras_overlay.h"
#include "app/extras/extras_pasteboard.h"
#include "kit/extras/extras_defaults.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/notch_message.h"
#include "platform/clipboard/key_poster.h"

namespace orbly {

ExtrasTranslateCommand::ExtrasTranslateCommand(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

ExtrasTranslateCommand::~ExtrasTranslateCommand() = default;

std::optional<QString> ExtrasTranslateCommand::clipboardText() const {
    // A password manager's concealed entry counts as nothing.
    return env_.pasteboard ? env_.pasteboard->string(false) : std::nullopt;
}

void ExtrasTranslateCommand::translateSelection(ExtrasOverlay& overlay) {
    const QString stored = env_.settings ? env_.settings->stringValue(ExtrasDefaults::translateTargetKey).value_or(QString())
                                         : QString();
    const QString target =
        TranslateText::resolvedTarget(stored, env_.preferredLanguages ? env_.preferredLanguages() : QStringList());
    // Read before anything waits: the application in front may change.
    const std::optional<platform::RunningApplication> front =
        env_.pasteboard ? env_.pasteboard->frontmostOtherApp() : std::nullopt;
    const bool useSelection = env_.settings && env_.settings->boolValue(ExtrasDefaults::translateUseSelectionKey);
    const bool trusted = env_.keys && env_.keys->canPost();
    // One missing condition is enough to skip the selection. Without a pasteboard front is empty,
    // so the copy further down can use the pasteboard unchecked.
    const bool clipboardOnly = !front || !useSelection || !trusted;
    QPointer<ExtrasOverlay> overlayRef = &overlay;
    // Expires with the command, whose member is the only lasting owner. The callbacks capture a
    // bare this and must test it first.
    std::weak_ptr<int> alive = alive_;
    env_.scheduler(0, [this, alive, clipboardOnly, front, target, overlayRef] {
        if (alive.expired()) {
            return;
        }
        if (clipboardOnly) {
            translate(clipboardText(), TranslateText::Source::clipboard, true, target, overlayRef);
            return;
        }
        env_.pasteboard->copySelection(*front, [this, alive, target, overlayRef](std::optional<QString> selection) {
            if (alive.expired()) {
                return;
            }
            // A selection that yields no usable text falls back to the clipboard. The flag stays
            // false there, so the message still suggests selecting text.
            if (TranslateText::prepare(selection)) {
                translate(selection, TranslateText::Source::selection, false, target, overlayRef);
            } else {
                translate(clipboardText(), TranslateText::Source::clipboard, false, target, overlayRef);
            }
        });
    });
}

void ExtrasTranslateCommand::translate(std::optional<QString> text, TranslateText::Source source, bool clipboardOnly,
                                       const QString& target, QPointer<ExtrasOverlay> overlay) {
    const std::optional<QString> prepared = TranslateText::prepare(text);
    if (!prepared) {
        const QString title = clipboardOnly ? extrasString("Copy some text first") : extrasString("Select or copy some text first");
        if (env_.showMessage) {
            if (auto message = NotchMessage::make(title, extrasString("Then choose Translate Selection again."),
                                                  u"translate", 3.0)) {
                env_.showMessage(*message);
            }
        }
        return;
    }
    // The overlay may have been destroyed while the selection was being copied; then no job is
    // created.
    if (!overlay) {
        return;
    }
    // The old job is kept until the overlay has taken the new card, and is then deleted from the
    // event loop rather than in the middle of this call.
    QPointer<ExtrasTranslationJob> previous = job_;
    job_ = new ExtrasTranslationJob(*prepared, target, source, env_.services, this);
    overlay->show(ExtrasCard::translationCard(job_));
    // Starts only after the card is handed over, since start can change the phase before it
    // returns.
    job_->start();
    if (previous) {
        previous->deleteLater();
    }
}

}  // namespace orbly
