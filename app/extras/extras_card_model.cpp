/*
 * Turns one card into the values its view binds to. The constructor makes a helper object for the
 * statistics or the translation kind only; the colour texts, badges and chips are worked out from
 * the stored card at each read. Two things change while the card is up: the tones, which follow
 * the shared look's contrast flag, and the list of marked chips, which a copy fills and a timer
 * empties.
 */
#include "app/extras/extras_card_model.h"

#include "app/extras/extras_stats_card.h"
#include "app/extras/extras_translation.h"
#include "app/shell/notch_look.h"
#include "kit/foundation/l10n.h"

#include <QPointer>
#include <QVariantMap>

namespace orbly {

namespace {

QVariantMap badge(const QString& label, double ratio) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("ratio"), ColorCard::contrastText(ratio)},
            {QStringLiteral("grade"), ColorCard::contrastGrade(ratio).value_or(QString())}};
}

bool increaseContrast() {
    return NotchLook::shared().increaseContrast();
}

}  // namespace

double ExtrasCardTones::opacity(Tone tone, bool increase) {
    switch (tone) {
    case Tone::primary:
        return increase ? 0.8 : 0.56;
    case Tone::secondary:
        return increase ? 0.6 : 0.32;
    case Tone::fill:
        return increase ? 0.1 : 0.045;
    case Tone::hairline:
        return increase ? 0.3 : 0.09;
    }
    return 1;
}

ExtrasCardModel::ExtrasCardModel(ExtrasCard card, Environment environment, QObject* parent)
    : QObject(parent), card_(std::move(card)), env_(std::move(environment)) {
    // No tone is stored: the getters ask the look again at each read, so passing its signal on is
    // enough to refresh them.
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &ExtrasCardModel::tonesChanged);
    if (card_.kind == ExtrasCard::Kind::stats) {
        stats_ = new StatsCardModel(this);
    } else if (card_.kind == ExtrasCard::Kind::translation) {
        // Reads the members, since both parameters were moved from above. The cast gives null when
        // the job is already gone or is of another type, and the runner is then made with a null
        // job.
        translation_ =
            new TranslationRunner(qobject_cast<ExtrasTranslationJob*>(card_.translation.data()), env_.relayout, this);
    }
}

QObject* ExtrasCardModel::statsObject() const {
    return stats_;
}

QObject* ExtrasCardModel::translationObject() const {
    return translation_;
}

QString ExtrasCardModel::headerTitle() const {
    return L10n::format(QStringLiteral("Extras"), QStringLiteral("Copied %@"), {card_.color.text(card_.copied)});
}

QColor ExtrasCardModel::swatch() const {
    // The swatch is opaque whatever the colour's alpha.
    const ClipboardColor& color = card_.color.color;
    return QColor(static_cast<int>(color.red), static_cast<int>(color.green), static_cast<int>(color.blue));
}

QVariantList ExtrasCardModel::badges() const {
    return {badge(extrasString("On white"), card_.color.contrastOnWhite()),
            badge(extrasString("On black"), card_.color.contrastOnBlack())};
}

QVariantList ExtrasCardModel::chips() const {
    auto chip = [](const char* label, const QString& value) {
        return QVariantMap{{QStringLiteral("label"), QString::fromLatin1(label)}, {QStringLiteral("value"), value}};
    };
    return {chip("RGB", rgb()), chip("HSL", hsl()), chip("HEX", hex())};
}

double ExtrasCardModel::primaryTone() const {
    return ExtrasCardTones::opacity(ExtrasCardTones::Tone::primary, increaseContrast());
}

double ExtrasCardModel::secondaryTone() const {
    return ExtrasCardTones::opacity(ExtrasCardTones::Tone::secondary, increaseContrast());
}

double ExtrasCardModel::fillTone() const {
    return ExtrasCardTones::opacity(ExtrasCardTones::Tone::fill, increaseContrast());
}

double ExtrasCardModel::hairlineTone() const {
    return ExtrasCardTones::opacity(ExtrasCardTones::Tone::hairline, increaseContrast());
}

QString ExtrasCardModel::closeLabel() {
    return extrasString("Close");
}

QString ExtrasCardModel::copyLabel() {
    return extrasString("Copy");
}

void ExtrasCardModel::copy(const QString& chip, const QString& value) {
    if (env_.copy) {
        env_.copy(value);
    }
    // A chip is listed once however often it is clicked, but each click starts its own timer. With
    // clicks at 0 and 1.0 s the first timer clears the mark at 1.2 s, and the second finds nothing
    // at 2.2 s and stays silent.
    if (!copied_.contains(chip)) {
        copied_.append(chip);
        Q_EMIT copiedChipsChanged();
    }
    if (!env_.scheduler) {
        return;
    }
    // The model may be destroyed before the delay is over, so the timer holds it weakly.
    const QPointer<ExtrasCardModel> self(this);
    env_.scheduler(chipMarkSeconds, [self, chip] {
        if (self && self->copied_.removeAll(chip) > 0) {
            Q_EMIT self->copiedChipsChanged();
        }
    });
}

}  // namespace orbly
