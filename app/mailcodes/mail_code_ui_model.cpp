/*
 * Turns the board's current card, the clock value, the copied id and two flags into the texts,
 * colours and numbers the views bind to. Nothing derived is stored: each getter computes its
 * result again from those inputs, and the single changed() signal tells the bindings to read them.
 * A setter emits only when its value differs, while edits made in place through board() reach the
 * views after publish().
 */
#include "app/mailcodes/mail_code_ui_model.h"

#include "kit/bridge/mail_code_text.h"
#include "kit/foundation/l10n.h"

namespace orbly {

MailCodeUIModel::MailCodeUIModel(double now, QObject* parent) : QObject(parent), now_(now) {}

// The countdown, its label and the ring are computed from now_, so moving it is what makes them
// advance.
void MailCodeUIModel::setNow(double now) {
    if (now != now_) {
        now_ = now;
        Q_EMIT changed();
    }
}

void MailCodeUIModel::setPresentation(MailCodePresentation presentation) {
    if (presentation != presentation_) {
        presentation_ = presentation;
        Q_EMIT changed();
    }
}

// The mark belongs to a card id, not to the model: paging to another card shows Copy again, and
// coming back shows Copied. nullopt clears it.
void MailCodeUIModel::setCopiedID(std::optional<QString> id) {
    if (id != copiedID_) {
        copiedID_ = std::move(id);
        Q_EMIT changed();
    }
}

void MailCodeUIModel::setAskingToPair(bool asking) {
    if (asking != askingToPair_) {
        askingToPair_ = asking;
        Q_EMIT changed();
    }
}

void MailCodeUIModel::setTrusted(bool trusted) {
    if (trusted != trusted_) {
        trusted_ = trusted;
        Q_EMIT changed();
    }
}

bool MailCodeUIModel::isCode() const {
    return card() && card()->code();
}

QString MailCodeUIModel::cardId() const {
    return card() ? card()->id() : QString();
}

QString MailCodeUIModel::sender() const {
    return card() ? card()->sender() : QString();
}

QString MailCodeUIModel::accountText() const {
    // An account that is present but empty counts as none, so the separator dot is not shown
    // alone.
    if (!card() || !card()->account() || card()->account()->isEmpty()) {
        return {};
    }
    return QStringLiteral("· ") + *card()->account();
}

QColor MailCodeUIModel::accountColor() const {
    const auto color = card() ? MailCodeText::accountColor(card()->accountColor()) : std::nullopt;
    if (!color) {
        return QColor::fromRgbF(1, 1, 1, 0.5);
    }
    return QColor::fromRgbF(static_cast<float>(color->red), static_cast<float>(color->green),
                            static_cast<float>(color->blue), 1);
}

// Empty for a link card as well as without a card.
QString MailCodeUIModel::display() const {
    return card() && card()->code() ? card()->code()->display.text() : QString();
}

QString MailCodeUIModel::host() const {
    return card() && card()->link() ? card()->link()->host : QString();
}

// Without a card isCode() is false, so the text comes from host() and is empty, while chipSymbol()
// gives the link symbol.
QString MailCodeUIModel::chipText() const {
    return isCode() ? display() : host();
}

QString MailCodeUIModel::chipSymbol() const {
    return isCode() ? QStringLiteral("key.fill") : QStringLiteral("link");
}

QString MailCodeUIModel::countdown() const {
    // Time left on the scale of now_: an expiry of 1000 with now_ at 940 passes on 60. It is not
    // clamped here, so after the expiry a negative value is passed.
    return card() ? MailCodeText::countdown(static_cast<double>(card()->expiresAt()) - now_) : QString();
}

QString MailCodeUIModel::countdownLabel() const {
    return L10n::format(QStringLiteral("Expires in %@"), {countdown()});
}

// The 0 returned without a card lies below orangeBelow, so ringOrange() is true then; hasCard()
// tells the two cases apart.
double MailCodeUIModel::ringFraction() const {
    return card() ? card()->remainingFraction(now_) : 0;
}

// The comparison is strict: a fraction of 0.14 is orange, exactly 0.15 is still white.
QColor MailCodeUIModel::ringColor() const {
    // The system orange of the dark appearance.
    return ringOrange() ? QColor(255, 159, 10) : QColor::fromRgbF(1, 1, 1, 0.85f);
}

QColor MailCodeUIModel::copyFill() const {
    // The system teal of the dark appearance.
    return copied() ? QColor(64, 200, 224) : QColor::fromRgbF(1, 1, 1, 0.16f);
}

bool MailCodeUIModel::copied() const {
    // Compared on each read, so a mark left for a card that is no longer current has no effect.
    return card() && copiedID_ && *copiedID_ == card()->id();
}

QString MailCodeUIModel::copyLabel() const {
    return copied() ? L10n::string(QStringLiteral("Copied")) : L10n::string(QStringLiteral("Copy"));
}

// Follows trusted_ and not the copied state, so the help tag stays the same while the label
// changes to Copied.
QString MailCodeUIModel::copyHelp() const {
    return trusted_ ? L10n::string(QStringLiteral("Copy (Alt-click to paste)")) : L10n::string(QStringLiteral("Copy"));
}

QString MailCodeUIModel::openLabel() const {
    return card() && card()->verified() ? L10n::string(QStringLiteral("Open"))
                                        : L10n::string(QStringLiteral("Open in Parcelle"));
}

QString MailCodeUIModel::senderBadge() const {
    return card() ? MailCodeText::senderBadge(*card()) : QString();
}

QString MailCodeUIModel::overflow() const {
    return board_.overflowLabel().value_or(QString());
}

QString MailCodeUIModel::pasteHint() const {
    return isCode() && trusted_ ? L10n::string(QStringLiteral("Alt Paste")) : QString();
}

QString MailCodeUIModel::announcement() const {
    return card() ? MailCodeText::announcement(*card()) : QString();
}

// The static labels from here on read no model state, so their properties are CONSTANT and
// changed() does not refresh them.
QString MailCodeUIModel::title() {
    return L10n::string(QStringLiteral("Verification code"));
}

QString MailCodeUIModel::pairingQuestion() {
    return L10n::string(QStringLiteral("Show verification codes from Parcelle here?"));
}

QString MailCodeUIModel::pairingNote() {
    // Nothing here can keep a window out of screenshots, so the card does not claim it.
    return L10n::string(QStringLiteral("Codes stay on this computer and expire in minutes."));
}

QString MailCodeUIModel::notNowLabel() {
    return L10n::string(QStringLiteral("Not Now"));
}

QString MailCodeUIModel::allowLabel() {
    return L10n::string(QStringLiteral("Allow"));
}

QString MailCodeUIModel::linkTitle() {
    return L10n::string(QStringLiteral("Sign-in link"));
}

QString MailCodeUIModel::dismissLabel() {
    return L10n::string(QStringLiteral("Dismiss"));
}

QString MailCodeUIModel::moreCodesLabel() {
    return L10n::string(QStringLiteral("More codes waiting"));
}

QString MailCodeUIModel::chipHint() {
    return L10n::string(QStringLiteral("Hover to show the code card"));
}

}  // namespace orbly
