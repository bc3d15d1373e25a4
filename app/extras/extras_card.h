#pragma once

#include "kit/clipboard/clipboard_color.h"
#include "kit/extras/color_card.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace orbly {

// What the extras overlay shows: the picked colour with the format it was copied in, a
// translation (its job, shared with whoever runs it) or the live statistics.
struct ExtrasCard {
    enum class Kind { color, translation, stats };

    Kind kind = Kind::stats;
    ColorCard color;
    ClipboardColor::Format copied = ClipboardColor::Format::hex;
    QPointer<QObject> translation;

    static ExtrasCard colorCard(const ColorCard& card, ClipboardColor::Format copied);
    static ExtrasCard translationCard(QObject* job);
    static ExtrasCard statsCard();

    // "Picked Colour", "Translation" or "System Stats", localised.
    QString title() const;
    // The card's content width in points: 360 for a translation, else 300.
    double contentWidth() const;
    static QString kindName(Kind kind);

    bool operator==(const ExtrasCard& other) const {
        return kind == other.kind && color == other.color && copied == other.copied &&
               translation == other.translation;
    }
};

// A text of the extras table, localised.
QString extrasString(const char* key);

// The padding of the card's frame on each edge.
inline constexpr double kExtrasCardPadding = 12;

}  // namespace orbly
