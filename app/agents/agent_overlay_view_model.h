#pragma once

#include "kit/agents/agent_board.h"
#include "kit/agents/agent_event.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

// What the agent overlay's views show for one AgentDisplay: which view, its texts, sizes
// and, from the two contrast inputs (the view's environment and the system flag), its
// opacities and line widths. The views only lay out and draw. Main thread only.
class AgentOverlayViewModel : public QObject {
    Q_OBJECT
    // "approval", "peek", "working", or "" with nothing to show.
    Q_PROPERTY(QString kind READ kind NOTIFY displayChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY displayChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY displayChanged)
    // The approval card.
    Q_PROPERTY(QString title READ title NOTIFY displayChanged)
    Q_PROPERTY(QString tool READ tool NOTIFY displayChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY displayChanged)
    Q_PROPERTY(QString preview READ preview NOTIFY displayChanged)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY displayChanged)
    Q_PROPERTY(bool hasBadge READ hasBadge NOTIFY displayChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY displayChanged)
    Q_PROPERTY(QString badgeLabel READ badgeLabel NOTIFY displayChanged)
    Q_PROPERTY(QString cardLabel READ cardLabel NOTIFY displayChanged)
    Q_PROPERTY(QString allowHint READ allowHint NOTIFY displayChanged)
    Q_PROPERTY(QString denyHint READ denyHint NOTIFY displayChanged)
    Q_PROPERTY(QString allowText READ allowText CONSTANT)
    Q_PROPERTY(QString denyText READ denyText CONSTANT)
    Q_PROPERTY(QString terminalText READ terminalText CONSTANT)
    // The peek row.
    Q_PROPERTY(QString peekTitle READ peekTitle NOTIFY displayChanged)
    Q_PROPERTY(bool hasPeekMessage READ hasPeekMessage NOTIFY displayChanged)
    Q_PROPERTY(QString peekMessage READ peekMessage NOTIFY displayChanged)
    Q_PROPERTY(QString peekSymbol READ peekSymbol NOTIFY displayChanged)
    Q_PROPERTY(QColor peekSymbolColor READ peekSymbolColor NOTIFY displayChanged)
    Q_PROPERTY(QString dismissText READ dismissText CONSTANT)
    // The working chip.
    Q_PROPERTY(QString chipText READ chipText NOTIFY displayChanged)
    Q_PROPERTY(double chipHeight READ chipHeight CONSTANT)
    // Colours.
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    // The system's increased-contrast flag (NotchLook's).
    Q_PROPERTY(bool systemContrast READ systemContrast NOTIFY contrastChanged)
    // Follow only the system flag.
    Q_PROPERTY(double secondaryOpacity READ secondaryOpacity NOTIFY contrastChanged)
    Q_PROPERTY(double badgeFillOpacity READ badgeFillOpacity NOTIFY contrastChanged)
    Q_PROPERTY(double terminalOpacity READ terminalOpacity NOTIFY contrastChanged)
public:
    static constexpr double cardWidth = 380;
    static constexpr double cardRadius = 16;
    static constexpr double peekWidth = 320;
    static constexpr double peekRadius = 14;
    static constexpr double chipHeightPoints = 22;
    static constexpr qsizetype chipProjectLimit = 28;
    static constexpr int fadeMilliseconds = 180;
    static constexpr int fadeReducedMilliseconds = 100;

    explicit AgentOverlayViewModel(QObject* parent = nullptr);

    void setDisplay(const std::optional<AgentDisplay>& display);
    const std::optional<AgentDisplay>& display() const { return display_; }

    // What the buttons and the row do (the controller's, holding it weakly).
    std::function<void(std::uint64_t, AgentDecision)> onAnswer;
    std::function<void()> onDismiss;

    QString kind() const;
    double contentWidth() const;
    double cornerRadius() const;
    QString title() const;
    QString tool() const;
    bool hasPreview() const;
    QString preview() const;
    QString previewLabel() const;
    bool hasBadge() const { return queued() > 0; }
    QString badgeText() const;
    QString badgeLabel() const;
    QString cardLabel() const;
    QString allowHint() const;
    QString denyHint() const;
    QString allowText() const;
    QString denyText() const;
    QString terminalText() const;
    QString peekTitle() const;
    bool hasPeekMessage() const;
    QString peekMessage() const;
    QString peekSymbol() const;
    QColor peekSymbolColor() const;
    QString dismissText() const;
    QString chipText() const;
    double chipHeight() const { return chipHeightPoints; }
    static QColor amber() { return QColor::fromRgbF(1.0f, 0.7f, 0.2f); }
    static QColor teal();

    bool systemContrast() const;
    double secondaryOpacity() const { return systemContrast() ? 0.8 : 0.56; }
    double badgeFillOpacity() const { return systemContrast() ? 0.1 : 0.045; }
    double terminalOpacity() const { return systemContrast() ? 0.6 : 0.32; }
    // Those that also follow the view's environment (the views pass both inputs, so their
    // bindings follow either).
    Q_INVOKABLE static double borderOpacity(bool environmentContrast, bool systemContrast);
    Q_INVOKABLE static double borderWidth(bool environmentContrast, bool systemContrast);
    // The card's title and preview: plain white with increased contrast.
    Q_INVOKABLE static double titleOpacity(bool environmentContrast, bool systemContrast);
    Q_INVOKABLE static double previewOpacity(bool environmentContrast);
    Q_INVOKABLE int fadeDuration(bool reduceMotion) const;
    // A type-scale style ("headline", "callout", …) with the weight the view asks for
    // ("" keeps the style's); digits tabular when asked.
    Q_INVOKABLE QFont font(const QString& style, const QString& weight = {}, bool tabularDigits = false) const;

    // "allow", "deny" or "ask" for the shown approval; anything else does nothing.
    Q_INVOKABLE void answer(const QString& decision);
    Q_INVOKABLE void dismiss();

    // Starts the fade from transparent (the controller's fade-in).
    void requestFadeIn() { Q_EMIT fadeIn(); }

Q_SIGNALS:
    void displayChanged();
    void contrastChanged();
    void fadeIn();

private:
    const AgentDisplay::Approval* approval() const;
    const AgentPeek* peek() const;
    std::int64_t queued() const;

    std::optional<AgentDisplay> display_;
};

}  // namespace orbly
