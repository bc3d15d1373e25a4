/*
 * Maps the bridge's enums to and from their wire words and renders its messages as text for logs.
 * Two constant tables drive both directions, so printing and parsing cannot drift apart. The
 * description methods shorten ids through bridgeIdPrefix, and each stream operator prints the same
 * text as the matching toString or debugDescription.
 */
#include "kit/bridge/bridge_message.h"

#include "kit/foundation/qstring_text.h"

#include <array>
#include <utility>

namespace orbly {

namespace {

// Lookups scan the rows, so their order is free. An enumerator without a row prints as an empty
// string and cannot be parsed; a new row also needs the array size raised.
constexpr std::array<std::pair<BridgeState, const char*>, 3> kStates{{
    {BridgeState::paired, "paired"},
    {BridgeState::pending, "pending"},
    {BridgeState::off, "off"},
}};

constexpr std::array<std::pair<BridgeEvent, const char*>, 6> kEvents{{
    {BridgeEvent::shown, "shown"},
    {BridgeEvent::copied, "copied"},
    {BridgeEvent::pasted, "pasted"},
    {BridgeEvent::open, "open"},
    {BridgeEvent::dismissed, "dismissed"},
    {BridgeEvent::expired, "expired"},
}};

// Linear search by value; a value without a row falls through to a null QString instead of
// failing.
template <class Enum, std::size_t N>
QString rawValue(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
    for (const auto& [candidate, text] : table) {
        if (candidate == value) {
            return QString::fromLatin1(text);
        }
    }
    return {};
}

// The reverse search compares whole strings, so "Paired" or "paired " gives nothing while "paired"
// gives BridgeState::paired.
template <class Enum, std::size_t N>
std::optional<Enum> fromRawValue(const std::array<std::pair<Enum, const char*>, N>& table, QStringView text) {
    for (const auto& [candidate, raw] : table) {
        if (text == QLatin1String(raw)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Changes the caller's stream itself and hands back the same reference. Without noquote a QString
// would print inside quotation marks.
QDebug& plain(QDebug& debug) {
    debug.nospace().noquote();
    return debug;
}

}  // namespace

QString toString(BridgeState state) { return rawValue(kStates, state); }
std::optional<BridgeState> bridgeStateFromString(QStringView text) { return fromRawValue(kStates, text); }
QString toString(BridgeEvent event) { return rawValue(kEvents, event); }
std::optional<BridgeEvent> bridgeEventFromString(QStringView text) { return fromRawValue(kEvents, text); }

// The ellipsis is added whatever the length of the id, so it does not prove that something was
// cut: "0123abcd-77" becomes "0123abcd…".
QString bridgeIdPrefix(QStringView id) {
    return text::graphemePrefix(id, 8) + QStringLiteral("…");
}

// The state appears only when present, as in "BridgeHello(app: parcelle, state: paired)"; the
// version and the features are left out.
QString BridgeHello::description() const {
    QString text = QStringLiteral("BridgeHello(app: ") + app;
    if (state) {
        text += QStringLiteral(", state: ") + toString(*state);
    }
    return text + QLatin1Char(')');
}

// The code's place is taken by a fixed text, so not even its length shows.
QString BridgeCode::description() const {
    return QStringLiteral("BridgeCode(id: ") + bridgeIdPrefix(id) + QStringLiteral(", code: <redacted>)");
}

QString BridgeLink::description() const {
    return QStringLiteral("BridgeLink(id: ") + bridgeIdPrefix(id) + QLatin1Char(')');
}

// Relies on kind(), which casts the variant index: reordering Payload without Kind would yield
// wrong names. The empty result is left for a payload that holds no alternative.
QString BridgeMessage::type() const {
    switch (kind()) {
    case Kind::hello: return QStringLiteral("hello");
    case Kind::code: return QStringLiteral("code");
    case Kind::link: return QStringLiteral("link");
    case Kind::revoke: return QStringLiteral("revoke");
    case Kind::event: return QStringLiteral("event");
    case Kind::status: return QStringLiteral("status");
    }
    return {};
}

QString BridgeMessage::description() const {
    // std::visit needs an overload for every alternative, so a new payload type does not compile
    // until it is described here.
    struct Describe {
        QString operator()(const BridgeHello& hello) const { return QStringLiteral("hello(") + hello.app + QLatin1Char(')'); }
        QString operator()(const BridgeCode& code) const { return QStringLiteral("code(") + bridgeIdPrefix(code.id) + QLatin1Char(')'); }
        QString operator()(const BridgeLink& link) const { return QStringLiteral("link(") + bridgeIdPrefix(link.id) + QLatin1Char(')'); }
        QString operator()(const Revoke& revoke) const { return QStringLiteral("revoke(") + bridgeIdPrefix(revoke.id) + QLatin1Char(')'); }
        QString operator()(const Event& event) const {
            return QStringLiteral("event(") + bridgeIdPrefix(event.id) + QStringLiteral(", ") + toString(event.event) +
                   QLatin1Char(')');
        }
        QString operator()(const Status& status) const { return QStringLiteral("status(") + toString(status.state) + QLatin1Char(')'); }
    };
    return std::visit(Describe{}, payload);
}

QDebug operator<<(QDebug debug, BridgeState state) {
    // The saver must exist before plain() changes the flags: it restores on return what it saw
    // when constructed, so the caller's own spacing and quoting survive. The operators below
    // follow the same order.
    QDebugStateSaver saver(debug);
    plain(debug) << toString(state);
    return debug;
}

QDebug operator<<(QDebug debug, BridgeEvent event) {
    QDebugStateSaver saver(debug);
    plain(debug) << toString(event);
    return debug;
}

QDebug operator<<(QDebug debug, const BridgeHello& hello) {
    QDebugStateSaver saver(debug);
    plain(debug) << hello.debugDescription();
    return debug;
}

QDebug operator<<(QDebug debug, const BridgeCode& code) {
    QDebugStateSaver saver(debug);
    plain(debug) << code.debugDescription();
    return debug;
}

QDebug operator<<(QDebug debug, const BridgeLink& link) {
    QDebugStateSaver saver(debug);
    plain(debug) << link.debugDescription();
    return debug;
}

QDebug operator<<(QDebug debug, const BridgeMessage& message) {
    QDebugStateSaver saver(debug);
    plain(debug) << message.debugDescription();
    return debug;
}

}  // namespace orbly
