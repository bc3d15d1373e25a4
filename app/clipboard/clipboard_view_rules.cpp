/*
 * Turns clipboard items, the history and a few flags into what the clipboard views show: symbols,
 * titles, previews, help texts and menus. These are free functions that keep no state between
 * calls, so they need no order among themselves. Choices follow the content kind, the optional
 * smart recognition, or the secret with its kept flag. One helper supplies the smart actions to
 * the context menu, the card actions and the chip, which keeps the three in agreement.
 */
#include "app/clipboard/clipboard_view_rules.h"

#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <QMimeDatabase>
#include <QTextLayout>
#include <QUrl>

namespace orbly::ClipboardViewRules {

namespace {

// A recognition counts only on a text item; for links, images and files the list is empty even if
// `smart` is set.
QList<ClipboardSmartAction> smartActions(const ClipboardItem& item) {
    if (item.kind() != ClipboardContent::Kind::text || !item.smart) {
        return {};
    }
    return item.smart->actions(item.content.string());
}

// Trailing slashes go first, or "/home/docs/" would yield "/home/docs" instead of "/home". "/etc"
// and "/" both give "/", and a bare "notes.txt", having no slash, gives an empty string.
QString lastComponentRemoved(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) {
        trimmed.chop(1);
    }
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0) {
        return {};
    }
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

}  // namespace

// The order of the tests matters. History that is off wins even when items remain, and an empty
// history is tested before the filter result, since it would leave `shown` empty too and read as a
// failed search.
EmptyState emptyState(bool historyEnabled, const QList<ClipboardItem>& history, const QList<ClipboardItem>& shown) {
    if (!historyEnabled) {
        return EmptyState::historyOff;
    }
    if (history.isEmpty()) {
        return EmptyState::emptyHistory;
    }
    return shown.isEmpty() ? EmptyState::noMatch : EmptyState::none;
}

// `none` leaves the switch and returns an empty string, as it does in emptyTitle.
QString emptySymbol(EmptyState state) {
    switch (state) {
    case EmptyState::historyOff:
        return QStringLiteral("list.clipboard");
    case EmptyState::emptyHistory:
        return QStringLiteral("doc.on.clipboard");
    case EmptyState::noMatch:
        return QStringLiteral("magnifyingglass");
    case EmptyState::none:
        break;
    }
    return {};
}

QString emptyTitle(EmptyState state) {
    switch (state) {
    case EmptyState::historyOff:
        return L10n::string("Clipboard history is off");
    case EmptyState::emptyHistory:
        return L10n::string("Copy something \u2014 it will show up here");
    case EmptyState::noMatch:
        return L10n::string("No matches");
    case EmptyState::none:
        break;
    }
    return {};
}

// Pinned items do not count: a history of three pinned items and nothing else gives false.
bool clearEnabled(const ClipboardHistory& history) {
    return !history.unpinned().isEmpty();
}

bool showsClearSearch(const QString& query) {
    return !query.isEmpty();
}

QString searchHelp(bool canPaste) {
    return canPaste ? L10n::string("Return pastes the first match") : L10n::string("Return copies the first match");
}

QString scopeSymbol(ClipboardScope scope) {
    switch (scope) {
    case ClipboardScope::all:
        return QStringLiteral("square.grid.2x2");
    case ClipboardScope::text:
        return QStringLiteral("text.alignleft");
    case ClipboardScope::links:
        return QStringLiteral("link");
    case ClipboardScope::images:
        return QStringLiteral("photo");
    case ClipboardScope::files:
        return QStringLiteral("doc");
    case ClipboardScope::colors:
        return QStringLiteral("paintpalette");
    }
    return {};
}

// Returns a copy of the item. A list of an unkept secret followed by a text gives the text; an
// empty list, or one of unkept secrets alone, gives nullopt.
std::optional<ClipboardItem> firstPick(const QList<ClipboardItem>& shown) {
    for (const ClipboardItem& item : shown) {
        if (!item.secret || item.secret->kept) {
            return item;
        }
    }
    return std::nullopt;
}

QString pickHelp(bool canPaste) {
    return canPaste ? L10n::string("Click to copy, Alt-click to paste") : L10n::string("Click to copy");
}

// The recognition is asked only for text, where a colour turns the preview into a swatch; other
// recognitions still preview as text.
PreviewKind previewKind(const ClipboardItem& item) {
    switch (item.kind()) {
    case ClipboardContent::Kind::text:
        return item.smart && item.smart->isColor() ? PreviewKind::swatch : PreviewKind::text;
    case ClipboardContent::Kind::url:
        return PreviewKind::link;
    case ClipboardContent::Kind::image:
        return PreviewKind::image;
    case ClipboardContent::Kind::files:
        return PreviewKind::files;
    }
    return PreviewKind::text;
}

QString previewText(QStringView text) {
    // Trimmed first, so leading blank lines do not eat the characters shown.
    return text::graphemePrefix(text::trimmed(text), kPreviewCharacters);
}

// Decided by the recognition alone, without looking at the content kind. Colour, email and phone
// take the default branch and end in the footnote style, like items with no recognition.
TextStyle textStyle(const ClipboardItem& item) {
    if (item.smart) {
        switch (item.smart->kind()) {
        case ClipboardSmart::Kind::path:
        case ClipboardSmart::Kind::command:
        case ClipboardSmart::Kind::json:
            // The decimals keep this a floating-point division; 10 / 11 in integers would give a
            // scale of 0.
            return {QStringLiteral("monoSmall"), 10.0 / 11.0, 5};
        default:
            break;
        }
    }
    return {QStringLiteral("footnote"), 1, 4};
}

// Searches by halves for the largest number of characters that can stay around the ellipsis and
// still fit. This relies on a shorter cut fitting whenever a longer one does. Each probe lays the
// candidate out afresh, so the cost grows with the logarithm of the length rather than the length
// itself.
QString middleElided(const QString& text, const QFont& font, double width, int maxLines) {
    const auto fits = [&](const QString& candidate) {
        QTextLayout layout(candidate, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        // createLine returns an invalid line once the text is used up. Counting stops at maxLines
        // + 1, which is enough to know the answer without laying out the rest of a long text.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (++lines > maxLines) {
                break;
            }
        }
        layout.endLayout();
        return lines <= maxLines;
    };
    // The cheap tests come first, so nothing is laid out at a width of zero or less. Past this
    // point the text is not empty and is known to be too long.
    if (width <= 0 || maxLines < 1 || fits(text)) {
        return text;
    }
    // Whole characters only, so no cluster is split at the cut.
    const QStringList characters = text::graphemes(text);
    // An odd count gives its extra character to the head: keeping 5 of "abcdefgh" makes head 3 and
    // tail 2, so "abc…gh". Keeping 0 leaves the ellipsis alone.
    const auto cut = [&](qsizetype kept) {
        const qsizetype head = (kept + 1) / 2;
        const qsizetype tail = kept - head;
        return characters.mid(0, head).join(QString()) + QStringLiteral("\u2026") +
               characters.mid(characters.size() - tail).join(QString());
    };
    qsizetype low = 0;
    // The whole text has already failed to fit, so at least one character must go.
    qsizetype high = characters.size() - 1;
    while (low < high) {
        // Rounded up so that the range always shrinks. With low 3 and high 4 this tries 4;
        // rounding down would try 3, set low to 3 again and never end.
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(cut(middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // When no probe fits, low is still 0 and the bare ellipsis is returned without having been
    // measured.
    return cut(low);
}

// Strict parsing rejects a malformed link instead of repairing it. A valid one can still lack a
// host, as a mailto link does, and gets the generic label too.
QString linkLabel(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return L10n::string("Link");
    }
    return url.host();
}

QString footerSymbol(const ClipboardItem& item) {
    // There is no default case here: a recognition not listed falls through to the symbol of the
    // content kind below.
    if (item.smart) {
        switch (item.smart->kind()) {
        case ClipboardSmart::Kind::color:
            return QStringLiteral("paintpalette");
        case ClipboardSmart::Kind::email:
            return QStringLiteral("envelope");
        case ClipboardSmart::Kind::phone:
            return QStringLiteral("phone");
        case ClipboardSmart::Kind::path:
            return QStringLiteral("folder");
        case ClipboardSmart::Kind::command:
            return QStringLiteral("terminal");
        case ClipboardSmart::Kind::json:
            return QStringLiteral("curlybraces");
        }
    }
    switch (item.kind()) {
    case ClipboardContent::Kind::text:
        return QStringLiteral("text.alignleft");
    case ClipboardContent::Kind::url:
        return QStringLiteral("link");
    case ClipboardContent::Kind::image:
        return QStringLiteral("photo");
    case ClipboardContent::Kind::files:
        return QStringLiteral("doc");
    }
    return {};
}

// Shows what a click will do, not the present state, so a pinned item gets the slashed pin.
// pinLabel follows the same rule.
QString pinSymbol(bool pinned) {
    return pinned ? QStringLiteral("pin.slash.fill") : QStringLiteral("pin.fill");
}

QString pinLabel(bool pinned) {
    return pinned ? L10n::string("Unpin") : L10n::string("Pin");
}

// The casts give the arguments the type that %lld names. An image 640 wide and 480 high reads "640
// × 480".
QString imageHelp(const ClipboardImageInfo& info) {
    return L10n::format(QStringLiteral("%lld \u00D7 %lld"),
                        {static_cast<long long>(info.pixelWidth), static_cast<long long>(info.pixelHeight)});
}

QString folderLine(const ClipboardContent& content) {
    // front() on an empty list is undefined, hence the early return.
    if (content.paths().isEmpty()) {
        return {};
    }
    return lastComponentRemoved(content.paths().front());
}

// Takes the last path component, then what follows its last dot: "/a/backup.tar.gz" gives "gz",
// and ".profile" gives "profile". A name that ends in a dot has an empty extension and counts as a
// folder.
QString fileIconName(const QString& path) {
    QString name = path;
    while (name.size() > 1 && name.endsWith(u'/')) {
        name.chop(1);
    }
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    const QMimeDatabase mimes;
    QMimeType type;
    if (extension.isEmpty()) {
        type = mimes.mimeTypeForName(QStringLiteral("inode/directory"));
    } else {
        // By the name alone: the file may be gone, and is never opened.
        const QList<QMimeType> byName = mimes.mimeTypesForFileName(QStringLiteral("file.") + extension);
        // An extension the MIME database does not know gives an empty list, so the generic binary
        // type stands in and front() is not reached.
        type = byName.isEmpty() ? mimes.mimeTypeForName(QStringLiteral("application/octet-stream")) : byName.front();
    }
    return type.genericIconName();
}

// `copiedAt` is in seconds since the Unix epoch. It becomes whole milliseconds, with any finer
// fraction dropped.
QString relativeTime(double copiedAt, const QDateTime& now, const QLocale& locale) {
    const QDateTime copied = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(copiedAt * 1000), QTimeZone::utc());
    return IcuFormat::relativeDateTimeShort(copied, now, locale);
}

QList<MenuEntry> cardMenu(const ClipboardItem& item, bool canPaste) {
    QList<MenuEntry> entries{{QStringLiteral("copy"), L10n::string("Copy")}};
    if (canPaste) {
        entries.append({QStringLiteral("paste"), L10n::string("Paste")});
    }
    const QList<ClipboardSmartAction> actions = smartActions(item);
    if (!actions.isEmpty()) {
        // Both dividers belong to the smart group and are added only with it, so a card without
        // smart actions gets no empty group. Pin always follows, so the second divider never ends
        // the menu.
        entries.append(MenuEntry{});
        for (const ClipboardSmartAction action : actions) {
            // The prefix keeps smart ids apart from plain ones such as "copy"; cardActions builds
            // its ids the same way, so a change must reach both.
            entries.append({kSmartPrefix.toString() + toString(action), title(action)});
        }
        entries.append(MenuEntry{});
    }
    // Links and files share the id "open" and differ only in title, so whatever runs the id has to
    // look at the item's kind. Text and images get no such entry.
    if (item.kind() == ClipboardContent::Kind::url) {
        entries.append({QStringLiteral("open"), L10n::string("Open Link")});
    } else if (item.kind() == ClipboardContent::Kind::files) {
        entries.append({QStringLiteral("open"), L10n::string("Show in File Manager")});
    }
    entries.append({QStringLiteral("pin"), pinLabel(item.isPinned)});
    entries.append(MenuEntry{});
    entries.append({QStringLiteral("delete"), L10n::string("Delete")});
    return entries;
}

// A flat list without dividers. Unlike cardMenu it puts pin and delete first and offers no "open".
QList<MenuEntry> cardActions(const ClipboardItem& item, bool canPaste) {
    QList<MenuEntry> entries{{QStringLiteral("pin"), pinLabel(item.isPinned)}, {QStringLiteral("delete"), L10n::string("Delete")}};
    if (canPaste) {
        entries.append({QStringLiteral("paste"), L10n::string("Paste")});
    }
    for (const ClipboardSmartAction action : smartActions(item)) {
        entries.append({kSmartPrefix.toString() + toString(action), title(action)});
    }
    return entries;
}

// Takes the head of the list cardMenu shows, so the chip's action is also the menu's first smart
// entry.
std::optional<ClipboardSmartAction> chipAction(const ClipboardItem& item) {
    const QList<ClipboardSmartAction> actions = smartActions(item);
    if (actions.isEmpty()) {
        return std::nullopt;
    }
    return actions.front();
}

// Until the secret is kept, "keep" stands where copy and paste would be. An unkept secret gets
// keep, clear, divider, delete, whatever `canPaste` says.
QList<MenuEntry> secretMenu(const ClipboardSecret& secret, bool canPaste) {
    QList<MenuEntry> entries;
    if (secret.kept) {
        entries.append({QStringLiteral("copy"), L10n::string("Copy")});
        if (canPaste) {
            entries.append({QStringLiteral("paste"), L10n::string("Paste")});
        }
    } else {
        entries.append({QStringLiteral("keep"), L10n::string("Keep for 60 s")});
    }
    entries.append({QStringLiteral("clearSecret"), L10n::string("Clear Clipboard")});
    entries.append(MenuEntry{});
    entries.append({QStringLiteral("delete"), L10n::string("Delete")});
    return entries;
}

QList<MenuEntry> secretActions(const ClipboardSecret& secret) {
    QList<MenuEntry> entries{{QStringLiteral("clearSecret"), L10n::string("Clear Clipboard")}};
    if (secret.kept) {
        entries.append({QStringLiteral("copy"), L10n::string("Copy")});
    } else {
        // Same id as in secretMenu under a longer title. The 60 is only wording in both places, so
        // changing the text does not change the duration.
        entries.append({QStringLiteral("keep"), L10n::string("Keep for 60 seconds")});
    }
    return entries;
}

// An unkept secret shows the name of its kind, since firstPick and secretMenu do not offer it for
// copying either.
QString secretHelp(const ClipboardSecret& secret, bool canPaste) {
    return secret.kept ? pickHelp(canPaste) : displayName(secret.kind);
}

// Built from the kind and the masked form, not from the item's content.
QString secretAccessibleLabel(const ClipboardSecret& secret) {
    return L10n::format(QStringLiteral("Possible secret, %@, %@"), {displayName(secret.kind), secret.masked});
}

double secretFill(bool hovering, bool kept) {
    return hovering && kept ? 0.22 : 0.15;
}

}  // namespace orbly::ClipboardViewRules
