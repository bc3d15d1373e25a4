/*
 * Answers the card's pebble from the shared peek state and takes ownership of the interaction that
 * handles its drags.
 */
#include "app/shelf/screenshot_peek_pebble.h"

#include "app/shelf/screenshot_peek_controller.h"
#include "app/shelf/shelf_interaction.h"

namespace orbly {

ScreenshotPeekPebble::ScreenshotPeekPebble(ScreenshotPeekState& state, QObject* parent)
    : QObject(parent), state_(state) {}

void ScreenshotPeekPebble::setInteraction(ShelfInteraction* interaction) {
    interaction_ = interaction;
    if (interaction) {
        interaction->setParent(this);
    }
}

QObject* ScreenshotPeekPebble::interaction() const {
    return interaction_.data();
}

QString ScreenshotPeekPebble::helpText(const QUuid& id) const {
    // An id from an item the card has since replaced gets no tooltip.
    return id == state_.itemID() ? state_.pebbleHelp() : QString();
}

}  // namespace orbly
