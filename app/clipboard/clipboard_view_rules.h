#pragma once

#include "kit/clipboard/clipboard_filter.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/clipboard/clipboard_item.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace orbly {

// Every choice the clipboard tab, its cards and the settings rows make, as plain
// functions of the item and the service's published values, so the views only draw.
namespace ClipboardViewRules {

// The centred state that stands in for the card row.
enum class EmptyState { none, historyOff, emptyHistory, noMatch };

EmptyState emptyState(bool historyEnabled, const QList<ClipboardItem>& history, const QList<ClipboardItem>& shown);
QString emptySymbol(EmptyState state);
QString emptyTitle(EmptyState state);

// Clear works on the whole history, whatever the filter shows.
bool clearEnabled(const ClipboardHistory& history);
// Any character counts, a single space too.
bool showsClearSearch(const QString& query);
QString searchHelp(bool canPaste);
QString scopeSymbol(ClipboardScope scope);

// Return in the search field: the first shown item that holds no secret or a kept one.
std::optional<ClipboardItem> firstPick(const QList<ClipboardItem>& shown);

// Help of a history card and of a kept secret card.
QString pickHelp(bool canPaste);

enum class PreviewKind { swatch, text, link, image, files };
PreviewKind previewKind(const ClipboardItem& item);

// The text of a text card: trimmed at both ends, then its first 400 characters.
inline constexpr qsizetype kPreviewCharacters = 400;
QString previewText(QStringView text);

// Path, command and JSON read in the small monospaced style over up to 5 lines; other
// text in the footnote style over up to 4.
struct TextStyle {
    QString style;
    double scale = 1;
    int maxLines = 4;
    bool operator==(const TextStyle&) const = default;
};
TextStyle textStyle(const ClipboardItem& item);

// The text cut in the middle ("head…tail") so that, wrapped anywhere at `width` in
// `font`, it takes at most `maxLines` lines; the whole text when it fits.
QString middleElided(const QString& text, const QFont& font, double width, int maxLines);

// The label of a link card: the URL's host, or "Link" when there is none.
QString linkLabel(const QString& link);

// The footer's symbol: the recognition when there is one, else the content kind.
QString footerSymbol(const ClipboardItem& item);

QString pinSymbol(bool pinned);
QString pinLabel(bool pinned);

// "%lld × %lld", width first.
QString imageHelp(const ClipboardImageInfo& info);
// The folder of the first path; empty without paths.
QString folderLine(const ClipboardContent& content);
// The theme icon of the first path, from its extension alone (the file is never read);
// no extension: a folder.
QString fileIconName(const QString& path);

// The copy time against `now`, in the short relative style.
QString relativeTime(double copiedAt, const QDateTime& now, const QLocale& locale = QLocale());

// One context-menu entry or accessibility action: an id the model runs and its title.
// An empty id is a divider.
struct MenuEntry {
    QString id;
    QString title;
    bool operator==(const MenuEntry&) const = default;
};
inline constexpr QStringView kSmartPrefix = u"smart:";

QList<MenuEntry> cardMenu(const ClipboardItem& item, bool canPaste);
// The card's named actions (the default action, copy, is not among them).
QList<MenuEntry> cardActions(const ClipboardItem& item, bool canPaste);
// The first smart action of a recognised text, which the hover chip shows.
std::optional<ClipboardSmartAction> chipAction(const ClipboardItem& item);

QList<MenuEntry> secretMenu(const ClipboardSecret& secret, bool canPaste);
QList<MenuEntry> secretActions(const ClipboardSecret& secret);
QString secretHelp(const ClipboardSecret& secret, bool canPaste);
QString secretAccessibleLabel(const ClipboardSecret& secret);
// The card brightens under the pointer only once the secret is kept.
double secretFill(bool hovering, bool kept);

// The secondary white opacities by Increase Contrast.
inline double secondaryOpacity(bool increaseContrast) { return increaseContrast ? 0.8 : 0.56; }
inline double emptySymbolOpacity(bool increaseContrast) { return increaseContrast ? 0.6 : 0.32; }

}  // namespace ClipboardViewRules

}  // namespace orbly
