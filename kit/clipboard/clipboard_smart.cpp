/*
 * Turns a recognised copy into the actions its card offers and carries them out as text or as a
 * URL. One table holds the names, titles and flags of the actions, and the free functions read it.
 * For a ClipboardSmart, actions() picks by kind what to offer; the chosen action then goes to
 * output() for a text or to actionURL() for a link. Both answer nothing when the action does not
 * belong to the kind.
 */
#include "kit/clipboard/clipboard_smart.h"

#include "kit/clipboard/clipboard_json.h"
#include "kit/foundation/l10n.h"

namespace orbly {
namespace {

// One row per action. `raw` is the identifier that toString and clipboardSmartActionFromString
// share, so changing it stops previously written names from being recognised.
struct ActionInfo {
    ClipboardSmartAction action;
    const char16_t* raw;
    const char* title;
    const char* shortTitle;
    bool localisedShortTitle;
    bool producesText;
};

// "Finder" and "FaceTime" name the Linux counterparts: the file manager and the default
// app for phone links.
constexpr ActionInfo kActions[] = {
    {ClipboardSmartAction::copyHex, u"copyHex", "Copy as HEX", "HEX", false, true},
    {ClipboardSmartAction::copyRGB, u"copyRGB", "Copy as RGB", "RGB", false, true},
    {ClipboardSmartAction::copyHSL, u"copyHSL", "Copy as HSL", "HSL", false, true},
    {ClipboardSmartAction::formatJSON, u"formatJSON", "Format JSON", "Format", true, true},
    {ClipboardSmartAction::minifyJSON, u"minifyJSON", "Minify JSON", "Minify", true, true},
    {ClipboardSmartAction::compose, u"compose", "Compose Email", "Compose", true, false},
    {ClipboardSmartAction::reveal, u"reveal", "Reveal in File Manager", "Reveal", true, false},
    {ClipboardSmartAction::call, u"call", "Call with Default App", "Call", true, false},
    {ClipboardSmartAction::copyWithoutPrompt, u"copyWithoutPrompt", "Copy Without $", "Without $", true, true},
};

const ActionInfo& info(ClipboardSmartAction action) {
    for (const ActionInfo& entry : kActions) {
        if (entry.action == action) {
            return entry;
        }
    }
    // Reached only by an action without a row, which then takes on the name, titles and flag of
    // copyHex; a new enumerator therefore needs a row of its own.
    return kActions[0];
}

ClipboardSmartAction copyAction(ClipboardColor::Format format) {
    switch (format) {
    case ClipboardColor::Format::hex:
        return ClipboardSmartAction::copyHex;
    case ClipboardColor::Format::rgb:
        return ClipboardSmartAction::copyRGB;
    case ClipboardColor::Format::hsl:
        return ClipboardSmartAction::copyHSL;
    }
    return ClipboardSmartAction::copyHex;
}

}  // namespace

QString toString(ClipboardSmartAction action) {
    return QString::fromUtf16(info(action).raw);
}

std::optional<ClipboardSmartAction> clipboardSmartActionFromString(QStringView rawValue) {
    for (const ActionInfo& entry : kActions) {
        // The match is exact and case-sensitive: "copyHex" is found, "copyhex" gives nothing.
        if (rawValue == QStringView(entry.raw)) {
            return entry.action;
        }
    }
    return std::nullopt;
}

QString title(ClipboardSmartAction action) {
    return L10n::string(QString::fromUtf8(info(action).title));
}

QString shortTitle(ClipboardSmartAction action) {
    const ActionInfo& entry = info(action);
    const QString text = QString::fromUtf8(entry.shortTitle);
    // The flag keeps notations such as "HEX" out of the translation lookup, while "Format" goes
    // through it.
    return entry.localisedShortTitle ? L10n::string(text) : text;
}

bool producesText(ClipboardSmartAction action) {
    return info(action).producesText;
}

QList<ClipboardSmartAction> ClipboardSmart::actions(QStringView itemText) const {
    switch (kind()) {
    case Kind::color: {
        // std::get is sound here because kind() is the variant's index cast to Kind. The
        // enumerators must stay in the order of the variant's alternatives, or std::get throws in
        // the matching case.
        const ClipboardSmartAction own = copyAction(std::get<Color>(value).color.source);
        QList<ClipboardSmartAction> list;
        for (const ClipboardColor::Format format : kAllClipboardColorFormats) {
            // The notation the colour was copied in is left out, since copying it again would gain
            // nothing: a colour written as hex is not offered copyHex.
            if (copyAction(format) != own) {
                list.append(copyAction(format));
            }
        }
        return list;
    }
    case Kind::json:
        // A line feed is taken as a sign that the JSON is already laid out, so Minify comes first
        // and becomes the chip. One at the very end is enough: {"a":1} followed by a line feed
        // offers Minify first, without it Format.
        if (itemText.contains(u'\n')) {
            return {ClipboardSmartAction::minifyJSON, ClipboardSmartAction::formatJSON};
        }
        return {ClipboardSmartAction::formatJSON, ClipboardSmartAction::minifyJSON};
    case Kind::email:
        return {ClipboardSmartAction::compose};
    case Kind::phone:
        return {ClipboardSmartAction::call};
    case Kind::path:
        return {ClipboardSmartAction::reveal};
    case Kind::command:
        // Without a prompt the stripped text would bring nothing new, so no action is offered.
        if (std::get<Command>(value).hadPrompt) {
            return {ClipboardSmartAction::copyWithoutPrompt};
        }
        return {};
    }
    return {};
}

std::optional<QString> ClipboardSmart::output(ClipboardSmartAction action, QStringView itemText) const {
    switch (kind()) {
    case Kind::color: {
        const ClipboardColor& color = std::get<Color>(value).color;
        // All three notations are answered, including the colour's own, which actions() does not
        // offer.
        switch (action) {
        case ClipboardSmartAction::copyHex:
            return color.formatted(ClipboardColor::Format::hex);
        case ClipboardSmartAction::copyRGB:
            return color.formatted(ClipboardColor::Format::rgb);
        case ClipboardSmartAction::copyHSL:
            return color.formatted(ClipboardColor::Format::hsl);
        default:
            return std::nullopt;
        }
    }
    case Kind::command:
        if (action == ClipboardSmartAction::copyWithoutPrompt) {
            return std::get<Command>(value).text;
        }
        return std::nullopt;
    case Kind::json:
        // The Json alternative stores nothing, so the result is worked out from `itemText`, which
        // must be the text that was recognised. Text that is not valid JSON gives nothing.
        if (action == ClipboardSmartAction::formatJSON) {
            return ClipboardJSON::pretty(itemText);
        }
        if (action == ClipboardSmartAction::minifyJSON) {
            return ClipboardJSON::minify(itemText);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QUrl> ClipboardSmart::actionURL(ClipboardSmartAction action) const {
    if (kind() == Kind::phone && action == ClipboardSmartAction::call) {
        QString dialled;
        for (const QChar c : std::get<Phone>(value).number) {
            // Only ASCII digits and plus signs survive, so "+1 (555) 010-0199" becomes
            // "tel:+15550100199".
            if ((c >= u'0' && c <= u'9') || c == u'+') {
                dialled.append(c);
            }
        }
        // Without this, a text with no digit or plus would yield a bare "tel:".
        if (dialled.isEmpty()) {
            return std::nullopt;
        }
        return QUrl(QStringLiteral("tel:") + dialled);
    }
    if (kind() == Kind::email && action == ClipboardSmartAction::compose) {
        // Setting the parts separately keeps the address a path: a "?" in it is encoded instead of
        // starting a query.
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(std::get<Email>(value).address);
        return url;
    }
    // Reveal ends here too: a path has no URL from this method, so the caller has to handle it
    // from the stored path.
    return std::nullopt;
}

}  // namespace orbly
