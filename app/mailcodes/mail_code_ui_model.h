#pragma once

#include "kit/bridge/mail_code_board.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

// The six callbacks of the mail-code views, installed by the centre.
struct MailCodeActions {
    std::function<void(const QString& id, bool paste)> copy = [](const QString&, bool) {};
    std::function<void(const QString& id)> open = [](const QString&) {};
    std::function<void(const QString& id)> dismiss = [](const QString&) {};
    std::function<void(std::int64_t step)> page = [](std::int64_t) {};
    std::function<void(bool hovered)> hover = [](bool) {};
    std::function<void(bool allowed)> allow = [](bool) {};
};

// What the mail-code views show, with every decision made here: the current card, its
// countdown and ring, the labels, help tags and hints. The views only draw it and call
// the actions. Main thread only.
class MailCodeUIModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool askingToPair READ askingToPair NOTIFY changed)
    Q_PROPERTY(QString presentation READ presentationName NOTIFY changed)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY changed)
    Q_PROPERTY(bool isCode READ isCode NOTIFY changed)
    Q_PROPERTY(QString cardId READ cardId NOTIFY changed)
    Q_PROPERTY(QString sender READ sender NOTIFY changed)
    Q_PROPERTY(QString accountText READ accountText NOTIFY changed)
    Q_PROPERTY(QColor accountColor READ accountColor NOTIFY changed)
    Q_PROPERTY(QString display READ display NOTIFY changed)
    Q_PROPERTY(QString host READ host NOTIFY changed)
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QString chipSymbol READ chipSymbol NOTIFY changed)
    Q_PROPERTY(QString countdown READ countdown NOTIFY changed)
    Q_PROPERTY(QString countdownLabel READ countdownLabel NOTIFY changed)
    Q_PROPERTY(double ringFraction READ ringFraction NOTIFY changed)
    Q_PROPERTY(bool ringOrange READ ringOrange NOTIFY changed)
    Q_PROPERTY(QColor ringColor READ ringColor NOTIFY changed)
    Q_PROPERTY(QColor copyFill READ copyFill NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY changed)
    Q_PROPERTY(QString copyHelp READ copyHelp NOTIFY changed)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY changed)
    Q_PROPERTY(QString senderBadge READ senderBadge NOTIFY changed)
    Q_PROPERTY(QString overflow READ overflow NOTIFY changed)
    Q_PROPERTY(QString pasteHint READ pasteHint NOTIFY changed)
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString pairingQuestion READ pairingQuestion CONSTANT)
    Q_PROPERTY(QString pairingNote READ pairingNote CONSTANT)
    Q_PROPERTY(QString notNowLabel READ notNowLabel CONSTANT)
    Q_PROPERTY(QString allowLabel READ allowLabel CONSTANT)
    Q_PROPERTY(QString linkTitle READ linkTitle CONSTANT)
    Q_PROPERTY(QString dismissLabel READ dismissLabel CONSTANT)
    Q_PROPERTY(QString moreCodesLabel READ moreCodesLabel CONSTANT)
    Q_PROPERTY(QString chipHint READ chipHint CONSTANT)
public:
    // The ring turns orange below this share of the card's lifetime.
    static constexpr double orangeBelow = 0.15;

    explicit MailCodeUIModel(double now = 0, QObject* parent = nullptr);

    // The centre changes the board in place, then publishes.
    MailCodeBoard& board() { return board_; }
    const MailCodeBoard& board() const { return board_; }
    void publish() { Q_EMIT changed(); }

    double now() const { return now_; }
    void setNow(double now);
    MailCodePresentation presentation() const { return presentation_; }
    void setPresentation(MailCodePresentation presentation);
    const std::optional<QString>& copiedID() const { return copiedID_; }
    void setCopiedID(std::optional<QString> id);
    bool askingToPair() const { return askingToPair_; }
    void setAskingToPair(bool asking);
    // Whether keys can be synthesised (the paste hint and the Copy button's help tag).
    bool trusted() const { return trusted_; }
    void setTrusted(bool trusted);

    MailCodeActions actions;

    QString presentationName() const { return toString(presentation_); }
    bool hasCard() const { return board_.current() != nullptr; }
    bool isCode() const;
    QString cardId() const;
    QString sender() const;
    // "· " and the account, or empty without one.
    QString accountText() const;
    // The account's colour, or white at 50 % without one or for one that does not parse.
    QColor accountColor() const;
    QString display() const;
    QString host() const;
    // The code's display or the link's host.
    QString chipText() const;
    QString chipSymbol() const;
    QString countdown() const;
    QString countdownLabel() const;
    double ringFraction() const;
    bool ringOrange() const { return ringFraction() < orangeBelow; }
    // Orange below 15 % of the lifetime, else white at 85 %.
    QColor ringColor() const;
    // Teal while copied, else white at 16 %.
    QColor copyFill() const;
    bool copied() const;
    QString copyLabel() const;
    QString copyHelp() const;
    QString openLabel() const;
    QString senderBadge() const;
    QString overflow() const;
    QString pasteHint() const;
    QString announcement() const;
    static QString title();
    static QString pairingQuestion();
    static QString pairingNote();
    static QString notNowLabel();
    static QString allowLabel();
    static QString linkTitle();
    static QString dismissLabel();
    static QString moreCodesLabel();
    static QString chipHint();

    // The fade's length in milliseconds.
    Q_INVOKABLE int fadeDuration(bool reduceMotion) const { return reduceMotion ? 100 : 200; }

    // The views' calls, forwarded to the actions.
    Q_INVOKABLE void copy(const QString& id, bool paste) { actions.copy(id, paste); }
    Q_INVOKABLE void open(const QString& id) { actions.open(id); }
    Q_INVOKABLE void dismiss(const QString& id) { actions.dismiss(id); }
    Q_INVOKABLE void page(int step) { actions.page(step); }
    Q_INVOKABLE void hover(bool hovered) { actions.hover(hovered); }
    Q_INVOKABLE void allow(bool allowed) { actions.allow(allowed); }

Q_SIGNALS:
    void changed();
    // The panel was ordered in: the content fades from transparent.
    void fadeInRequested();

private:
    const MailCodeCard* card() const { return board_.current(); }

    MailCodeBoard board_;
    double now_ = 0;
    MailCodePresentation presentation_ = MailCodePresentation::hidden;
    std::optional<QString> copiedID_;
    bool askingToPair_ = false;
    bool trusted_ = false;
};

}  // namespace orbly
