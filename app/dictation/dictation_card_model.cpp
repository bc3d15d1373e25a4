/*
 * Holds the card's content and visibility, signalling only real changes, and runs the stored
 * button callbacks. Setting equal content or the same visibility again emits nothing, so repeated
 * shows cause no needless view updates.
 */
#include "app/dictation/dictation_card_model.h"

namespace orbly {

void DictationCardModel::setContent(const Content& content) {
    if (content == content_) {
        return;
    }
    content_ = content;
    Q_EMIT contentChanged();
}

void DictationCardModel::setVisible(bool visible) {
    if (visible == visible_) {
        return;
    }
    visible_ = visible;
    Q_EMIT visibleChanged();
}

void DictationCardModel::start() {
    // A copy: the callback may replace itself.
    const auto action = onStart;
    if (action) {
        action();
    }
}

void DictationCardModel::cancel() {
    const auto action = onCancel;
    if (action) {
        action();
    }
}

}  // namespace orbly
