#pragma once

#include "kit/notch/fuzzy_match.h"
#include "kit/notch/notch_command.h"
#include "kit/notch/notch_tab.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace orbly {

// One line of the command palette; a ranked list holds each id once.
struct PaletteItem {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString symbol;
    NotchCommand command;
    QStringList keywords;

    bool operator==(const PaletteItem&) const = default;
};

// What the palette may offer: the tabs it may open, the user's Shortcuts and the items of
// the app's palette extensions, each in the order to list them.
struct PaletteContext {
    struct Tab {
        NotchTab tab = NotchTab::home;
        QString title;   // localised by the app
        QString symbol;
        bool operator==(const Tab&) const = default;
    };

    QList<Tab> tabs;
    QStringList shortcuts;
    QList<PaletteItem> extensions;

    bool hasTab(NotchTab tab) const;
    bool operator==(const PaletteContext&) const = default;
};

namespace CommandPalette {

inline constexpr qsizetype maxResults = 8;
inline constexpr double defaultTimerSeconds = 600;

inline const QString clearShelfID = QStringLiteral("shelf-clear");
inline const QString shortcutIDPrefix = QStringLiteral("shortcut:");

// The list to show for the query as typed, at most `maxResults` items.
QList<PaletteItem> items(QStringView query, const PaletteContext& context);

// A context held for ranking on every keystroke: its fixed items are built and their titles
// and keywords prepared for the fuzzy score once, not per keystroke. The texts come from the
// current localisation when the context is set, so the app sets it again after the locale
// changes (its tab titles change then too).
class Ranker {
public:
    explicit Ranker(const PaletteContext& context = {});
    // The prepared items point into the prepared texts: a move keeps them, a copy would not.
    Ranker(const Ranker&) = delete;
    Ranker& operator=(const Ranker&) = delete;
    Ranker(Ranker&&) = default;
    Ranker& operator=(Ranker&&) = default;

    const PaletteContext& context() const { return context_; }
    // Takes a new context; titles and keywords seen before are not prepared again, so a
    // list that gains or loses a few Shortcuts costs only those.
    void setContext(const PaletteContext& context);

    // The same list as `items(query, context())`.
    QList<PaletteItem> items(QStringView query) const;

private:
    void prepare();

    PaletteContext context_;
    QList<PaletteItem> fixed_;
    FuzzyMatch::PreparedTexts texts_;
    std::vector<FuzzyMatch::PreparedItem> prepared_;  // one per fixed item
};

// The items the context always offers, before any ranking.
QList<PaletteItem> defaultItems(const PaletteContext& context);

// Items read from the typed words (a timer, a focus length, a clipboard search, a note);
// `words` are the lower-cased query's words, at least one.
QList<PaletteItem> typedItems(const QStringList& words, QStringView query,
                              const QList<PaletteContext::Tab>& tabs);

PaletteItem timerItem(const QString& id, double seconds, const std::optional<QString>& label);
PaletteItem clipboardSearchItem(const QString& text);

// The query after its first word, without surrounding spaces; case is kept.
QString textAfterFirstWord(QStringView query);

// True when the word has at least `minimumLength` characters and begins some word of the
// group.
bool matchesWord(QStringView word, const QStringList& group, qsizetype minimumLength);

}  // namespace CommandPalette

}  // namespace orbly
