/*
 * Runs one colour pick from the sampler's start to its answer. `pick` hides the overlay and starts
 * the sampler, whose callback hands the result to `finish`; that ends in a notch message for a
 * refusal, in nothing for a pick without a colour, or in a copy, a card and an announcement. The
 * flag set in between keeps a second pick from starting.
 */
#include "app/extras/extras_color_picker.h"

#include "app/extras/extras_card.h"
#include "app/extras/extras_overlay.h"
#include "app/extras/extras_pasteboard.h"
#include "kit/extras/color_card.h"
#include "kit/extras/extras_defaults.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/notch_message.h"
#include "platform/feedback/screen_reader.h"

#include <QPointer>

namespace orbly {

ExtrasColorPicker::ExtrasColorPicker(Environment environment) : env_(environment) {}

ExtrasColorPicker::~ExtrasColorPicker() = default;

void ExtrasColorPicker::pick(ExtrasOverlay& overlay) {
    if (sampling_ || !env_.sampler) {
        return;
    }
    overlay.hide();
    // Set before the sampler starts, so an answer given within the call itself still leaves the
    // flag cleared.
    sampling_ = true;
    const std::weak_ptr<int> alive = alive_;
    const QPointer<ExtrasOverlay> target(&overlay);
    env_.sampler->sample([this, alive, target](const platform::SampleResult& result) {
        // With the picker gone no member may be touched; with only the overlay gone the flag must
        // still be reset, or no later pick could start.
        if (alive.expired()) {
            return;
        }
        if (!target) {
            sampling_ = false;
            return;
        }
        finish(result, *target);
    });
}

void ExtrasColorPicker::finish(const platform::SampleResult& result, ExtrasOverlay& overlay) {
    // Cleared ahead of the early returns, so a refused or empty pick can be tried again.
    sampling_ = false;
    if (result.refused) {
        // A pick that ends without a word looks like a key that does nothing.
        if (env_.showMessage) {
            if (const auto message = NotchMessage::make(
                    extrasString("The colour picker couldn't start"),
                    QStringView(extrasString("Another program holds the pointer or the keyboard.")),
                    QStringView(u"eyedropper"), 4.0)) {
                env_.showMessage(*message);
            }
        }
        return;
    }
    if (!result.color) {
        return;
    }
    const platform::SampledColor* color = &*result.color;
    const ColorCard card = ColorCard::fromComponents(color->red, color->green, color->blue);
    const auto format = env_.settings ? ExtrasDefaults::colorFormat(*env_.settings) : ClipboardColor::Format::hex;
    const QString text = card.text(format);
    if (env_.pasteboard) {
        env_.pasteboard->write(text, false);
    }
    overlay.show(ExtrasCard::colorCard(card, format));
    if (env_.screenReader) {
        env_.screenReader->announce(L10n::format(QStringLiteral("Extras"), QStringLiteral("Copied %@"), {text}));
    }
}

}  // namespace orbly
