/*
 * Builds the value that says which extras card is shown and derives its title, width and name from
 * the kind alone. Each factory fills only the fields its kind uses and leaves the others at their
 * defaults, so two cards of one kind compare equal exactly when those fields match.
 */
#include "app/extras/extras_card.h"

#include "kit/foundation/l10n.h"

namespace orbly {

QString extrasString(const char* key) {
    return L10n::string(QStringLiteral("Extras"), QString::fromUtf8(key));
}

ExtrasCard ExtrasCard::colorCard(const ColorCard& card, ClipboardColor::Format copied) {
    ExtrasCard result;
    result.kind = Kind::color;
    result.color = card;
    result.copied = copied;
    return result;
}

ExtrasCard ExtrasCard::translationCard(QObject* job) {
    ExtrasCard result;
    result.kind = Kind::translation;
    result.translation = job;
    return result;
}

// A default-made card already has the stats kind, so nothing needs setting.
ExtrasCard ExtrasCard::statsCard() {
    return ExtrasCard{};
}

QString ExtrasCard::title() const {
    switch (kind) {
    case Kind::color:
        return extrasString("Picked Colour");
    case Kind::translation:
        return extrasString("Translation");
    case Kind::stats:
        return extrasString("System Stats");
    }
    return {};
}

double ExtrasCard::contentWidth() const {
    return kind == Kind::translation ? 360 : 300;
}

QString ExtrasCard::kindName(Kind kind) {
    switch (kind) {
    case Kind::color:
        return QStringLiteral("color");
    case Kind::translation:
        return QStringLiteral("translation");
    case Kind::stats:
        return QStringLiteral("stats");
    }
    return {};
}

}  // namespace orbly
