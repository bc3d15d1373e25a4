/*
 * Turns the agent display into the plain texts, sizes, colours and fonts the overlay's view shows.
 * The controller stores a display through setDisplay(), and the getters work out their values from
 * that one copy at each read, giving an empty or default value when another kind is showing. User
 * actions travel the other way: answer() and dismiss() check that they fit what is showing, then
 * call the callbacks the controller installed.
 */
#include "app/agents/agent_overlay_view_model.h"

#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_type.h"
#include "kit/foundation/l10n.h"

#include <QHash>

namespace orbly {

namespace {

// The length is passed explicitly, so the name's bytes need not end in a zero.
QString nameOf(CodingAgent agent) {
    return QString::fromUtf8(displayName(agent).data(), static_cast<qsizetype>(displayName(agent).size()));
}

QString shortNameOf(CodingAgent agent) {
    return QString::fromUtf8(shortName(agent).data(), static_cast<qsizetype>(shortName(agent).size()));
}

}  // namespace

AgentOverlayViewModel::AgentOverlayViewModel(QObject* parent) : QObject(parent) {
    // Passes the shared look's change on as this object's own signal, since systemContrast() reads
    // its value from there.
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &AgentOverlayViewModel::contrastChanged);
}

void AgentOverlayViewModel::setDisplay(const std::optional<AgentDisplay>& display) {
    // The controller calls this on every update, also when only the notch moved; an equal display
    // must not make the view evaluate everything again.
    if (display == display_) {
        return;
    }
    // Stored before the signal, so listeners that read back at once get the new values.
    display_ = display;
    Q_EMIT displayChanged();
}

// The pointer leads into display_ and holds only until the next setDisplay(). It is null both with
// no display and with another kind, which lets the getters below test just once.
const AgentDisplay::Approval* AgentOverlayViewModel::approval() const {
    return display_ ? display_->get<AgentDisplay::Approval>() : nullptr;
}

const AgentPeek* AgentOverlayViewModel::peek() const {
    const auto* shown = display_ ? display_->get<AgentDisplay::Peek>() : nullptr;
    return shown ? &shown->peek : nullptr;
}

// Counts the requests waiting behind the one shown, which is not included.
std::int64_t AgentOverlayViewModel::queued() const {
    const auto* shown = approval();
    return shown ? shown->queued : 0;
}

QString AgentOverlayViewModel::kind() const {
    if (!display_) {
        return {};
    }
    if (approval()) {
        return QStringLiteral("approval");
    }
    // Working is what remains after the other two, so a further kind of display would need its own
    // test before this line.
    return peek() ? QStringLiteral("peek") : QStringLiteral("working");
}

// Used by the controller as the panel's width only when there is no view to measure.
double AgentOverlayViewModel::contentWidth() const {
    if (approval()) {
        return cardWidth;
    }
    // The chip takes its own width.
    return peek() ? peekWidth : 0;
}

double AgentOverlayViewModel::cornerRadius() const {
    if (approval()) {
        return cardRadius;
    }
    // Half the height turns the chip's ends into half circles.
    return peek() ? peekRadius : chipHeightPoints / 2;
}

QString AgentOverlayViewModel::title() const {
    const auto* shown = approval();
    return shown ? shown->approval.title() : QString();
}

QString AgentOverlayViewModel::tool() const {
    const auto* shown = approval();
    return shown ? shown->approval.tool : QString();
}

// An absent preview and an empty one count alike as none.
bool AgentOverlayViewModel::hasPreview() const {
    const auto* shown = approval();
    return shown && shown->approval.preview && !shown->approval.preview->isEmpty();
}

QString AgentOverlayViewModel::preview() const {
    // hasPreview() has already established both the approval and its optional text, which makes
    // the two dereferences valid.
    return hasPreview() ? *approval()->approval.preview : QString();
}

QString AgentOverlayViewModel::previewLabel() const {
    return hasPreview() ? L10n::format(QStringLiteral("Details: %@"), {preview()}) : QString();
}

// With the badge showing and three requests queued this reads "+3", where badgeLabel() spells out
// "3 more requests waiting".
QString AgentOverlayViewModel::badgeText() const {
    return hasBadge() ? QStringLiteral("+") + QString::number(queued()) : QString();
}

QString AgentOverlayViewModel::badgeLabel() const {
    const std::int64_t count = queued();
    if (count <= 0) {
        return {};
    }
    // One has a sentence of its own for the singular; 2 and up share the plural form, and 0 gives
    // no label.
    if (count == 1) {
        return L10n::string(QStringLiteral("1 more request waiting"));
    }
    // The cast matches %lld, because std::int64_t is plain long on some platforms.
    return L10n::format(QStringLiteral("%lld more requests waiting"), {static_cast<long long>(count)});
}

// Leaves out the project, which the controller's spoken announcement includes when there is one.
QString AgentOverlayViewModel::cardLabel() const {
    const auto* shown = approval();
    return shown ? L10n::format(QStringLiteral("%@ wants to use %@"), {nameOf(shown->approval.key.agent), shown->approval.tool})
                 : QString();
}

QString AgentOverlayViewModel::allowHint() const {
    const auto* shown = approval();
    return shown ? L10n::format(QStringLiteral("Lets %@ run this %@ call once"),
                                {shortNameOf(shown->approval.key.agent), shown->approval.tool})
                 : QString();
}

QString AgentOverlayViewModel::denyHint() const {
    const auto* shown = approval();
    return shown ? L10n::format(QStringLiteral("Blocks this %@ call"), {shown->approval.tool}) : QString();
}

QString AgentOverlayViewModel::allowText() const {
    return L10n::string(QStringLiteral("Allow"));
}

QString AgentOverlayViewModel::denyText() const {
    return L10n::string(QStringLiteral("Deny"));
}

QString AgentOverlayViewModel::terminalText() const {
    return L10n::string(QStringLiteral("Answer in the Terminal"));
}

QString AgentOverlayViewModel::peekTitle() const {
    const auto* shown = peek();
    if (!shown) {
        return {};
    }
    if (const auto* finished = shown->get<AgentPeek::Finished>()) {
        return AgentText::finished(finished->agent, finished->project);
    }
    // Whatever is not Finished is taken to be a Notice and used without a test, so a new kind of
    // peek must be handled above this line.
    const auto* notice = shown->get<AgentPeek::Notice>();
    const QString name = nameOf(notice->agent);
    // A notice from project "shop" reads as the agent's name, " · " and "shop"; without a project
    // the separator goes too.
    return notice->project.isEmpty() ? name : name + QStringLiteral(" · ") + notice->project;
}

// Tells the kind of peek, not whether there is text: a notice with an empty message still gives
// true.
bool AgentOverlayViewModel::hasPeekMessage() const {
    const auto* shown = peek();
    return shown && shown->get<AgentPeek::Notice>();
}

QString AgentOverlayViewModel::peekMessage() const {
    const auto* shown = peek();
    const auto* notice = shown ? shown->get<AgentPeek::Notice>() : nullptr;
    return notice ? notice->message : QString();
}

QString AgentOverlayViewModel::peekSymbol() const {
    const auto* shown = peek();
    if (!shown) {
        return {};
    }
    // Has to split the kinds the same way as peekSymbolColor(), so that the bell is amber and the
    // check mark teal.
    return shown->get<AgentPeek::Notice>() ? QStringLiteral("bell.fill") : QStringLiteral("checkmark.circle.fill");
}

QColor AgentOverlayViewModel::peekSymbolColor() const {
    const auto* shown = peek();
    return shown && shown->get<AgentPeek::Notice>() ? amber() : teal();
}

QString AgentOverlayViewModel::dismissText() const {
    return L10n::string(QStringLiteral("Dismiss"));
}

QString AgentOverlayViewModel::chipText() const {
    const auto* working = display_ ? display_->get<AgentDisplay::Working>() : nullptr;
    if (!working) {
        return {};
    }
    // Only the project is shortened, and before the sentence is built, so a long folder name can't
    // push out the agent or the count.
    return AgentText::working(working->agent, AgentText::middleTruncated(working->project, chipProjectLimit),
                              working->count);
}

QColor AgentOverlayViewModel::teal() {
    return NotchLook::accent();
}

bool AgentOverlayViewModel::systemContrast() const {
    return NotchLook::shared().increaseContrast();
}

double AgentOverlayViewModel::borderOpacity(bool environmentContrast, bool systemContrast) {
    // Either source of contrast is enough, and both together add nothing further: the border goes
    // from 0.09 to 0.4, as its width goes from 0.5 to 1.
    return environmentContrast || systemContrast ? 0.4 : 0.09;
}

double AgentOverlayViewModel::borderWidth(bool environmentContrast, bool systemContrast) {
    return environmentContrast || systemContrast ? 1.0 : 0.5;
}

// Here the two sources weigh differently: the environment's gives full opacity, the system's alone
// 0.8, and with both the environment's wins.
double AgentOverlayViewModel::titleOpacity(bool environmentContrast, bool systemContrast) {
    if (environmentContrast) {
        return 1.0;
    }
    return systemContrast ? 0.8 : 0.56;
}

// Takes no account of the system's contrast setting, unlike the title and the border.
double AgentOverlayViewModel::previewOpacity(bool environmentContrast) {
    return environmentContrast ? 1.0 : 0.82;
}

int AgentOverlayViewModel::fadeDuration(bool reduceMotion) const {
    return reduceMotion ? fadeReducedMilliseconds : fadeMilliseconds;
}

QFont AgentOverlayViewModel::font(const QString& style, const QString& weight, bool tabularDigits) const {
    using corvana::CorvanaFontWeight;
    const auto parsed = corvana::CorvanaType::styleFromString(style);
    // An unknown style name falls back to body text instead of failing.
    corvana::CorvanaTypeSpec spec =
        corvana::corvanaTypeSpec(parsed.value_or(corvana::CorvanaType::Style::body), tabularDigits);
    static const QHash<QString, CorvanaFontWeight> weights{{QStringLiteral("regular"), CorvanaFontWeight::regular},
                                                           {QStringLiteral("medium"), CorvanaFontWeight::medium},
                                                           {QStringLiteral("semibold"), CorvanaFontWeight::semibold},
                                                           {QStringLiteral("bold"), CorvanaFontWeight::bold}};
    // An unknown or empty weight keeps the one the style brings along.
    if (const auto chosen = weights.constFind(weight); chosen != weights.cend()) {
        spec = spec.withWeight(*chosen);
    }
    return spec.font(1);
}

// The decision arrives as text from the view. It is dropped if the text is no known decision, if
// no approval is showing any more, or if no callback is set.
void AgentOverlayViewModel::answer(const QString& decision) {
    const auto* shown = approval();
    const auto parsed = agentDecisionFromString(decision.toStdString());
    if (!shown || !parsed || !onAnswer) {
        return;
    }
    // The callback may replace the display; keep the id first.
    const std::uint64_t id = shown->approval.id;
    onAnswer(id, *parsed);
}

void AgentOverlayViewModel::dismiss() {
    // Works for peeks only: an approval can't be waved away here and stays until the service's
    // display changes.
    if (peek() && onDismiss) {
        onDismiss();
    }
}

}  // namespace orbly
