/*
 * Builds the command palette's list from a query and a context. defaultItems lists the fixed
 * commands the context allows, typedItems reads commands with an argument out of the query itself,
 * and rank joins them: typed items first, then fixed items by fuzzy score, then a clipboard search
 * if there is room. The free function items builds the fixed list on each call, while Ranker keeps
 * it with prepared texts between calls; both go through the same rank and differ only in how a
 * score is fetched.
 */
#include "kit/notch/command_palette.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/notch/fuzzy_match.h"
#include "kit/notch/notch_text.h"
#include "kit/notch/notch_url.h"
#include "kit/timers/timer_format.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orbly {

bool PaletteContext::hasTab(NotchTab tab) const {
    return std::any_of(tabs.begin(), tabs.end(), [tab](const Tab& t) { return t.tab == tab; });
}

namespace CommandPalette {
namespace {

constexpr qsizetype kSubtitleLimit = 40;
constexpr double kMaximumFocusMinutes = 1440;

// The words of these groups are lower-case because matchesWord compares exactly, and queryWords
// has already lower-cased what was typed.
const QStringList& timerGroup() {
    static const QStringList group = {QStringLiteral("timer"), QStringLiteral("start")};
    return group;
}
const QStringList& focusGroup() {
    static const QStringList group = {QStringLiteral("focus"), QStringLiteral("pomodoro")};
    return group;
}
const QStringList& clipboardGroup() {
    static const QStringList group = {QStringLiteral("clipboard"), QStringLiteral("search"),
                                      QStringLiteral("find")};
    return group;
}
const QStringList& noteGroup() {
    static const QStringList group = {QStringLiteral("note"), QStringLiteral("jot")};
    return group;
}

bool hasTab(const QList<PaletteContext::Tab>& tabs, NotchTab tab) {
    return std::any_of(tabs.begin(), tabs.end(),
                       [tab](const PaletteContext::Tab& t) { return t.tab == tab; });
}

QString quoted(const QString& text) {
    return L10n::format(QStringLiteral("“%@”"), {text});
}

QString focusSubtitle(std::int64_t minutes) {
    return L10n::format(QStringLiteral("%lld min"), {minutes});
}

// The lower-cased query's words.
QStringList queryWords(QStringView query) {
    const QString lowered = text::lowercased(query);
    QStringList words;
    for (const QStringView word : notchtext::words(lowered)) {
        words.append(word.toString());
    }
    return words;
}

// Whether a word can stand in a length written with unit words ("1h", "30", "min"): signs,
// digits, points and letters only, and a word of letters alone is a unit word.
bool canStandInUnitLength(QStringView word) {
    bool lettersOnly = true;
    // The loop has no step of its own, since nextCodePoint moves i past the character it reads,
    // surrogate pairs included.
    for (qsizetype i = 0; i < word.size();) {
        const char32_t c = text::nextCodePoint(word, i);
        if (text::isLetter(c)) {
            continue;
        }
        lettersOnly = false;
        if (!(c >= U'0' && c <= U'9') && c != U'+' && c != U'-' && c != U'.') {
            return false;
        }
    }
    // A word of letters alone is tested by putting a 1 before it, so "min" is tried as "1min". A
    // word with a digit, sign or point passes without a trial, and parseDuration decides on it
    // later.
    return !lettersOnly ||
           TimerFormat::parseUnits(text::lowercased(QStringLiteral("1") + word.toString())).has_value();
}

// Reads a timer in two ways: a timer word followed by a length and an optional label, or else the
// whole query as a length, such as "10 min". For "timer 10 min tea" the run is "10 min" and the
// label "tea".
std::optional<PaletteItem> typedTimer(const QStringList& words) {
    const qsizetype further = words.size() - 1;
    if (further > 0 && matchesWord(words.front(), timerGroup(), 1)) {
        // The longest run of leading further words that reads as a length; the rest is
        // the label. Two or more words read only as numbers with unit words, so no run
        // reaches past the first word that cannot stand in one: a long pasted sentence is
        // not read again for every run of its words.
        qsizetype unitWords = 0;
        while (unitWords < further && canStandInUnitLength(words[unitWords + 1])) {
            ++unitWords;
        }
        // At least one word is tried, so that parseDuration also decides on a single word that
        // canStandInUnitLength rejects, such as one with a colon.
        const qsizetype longest = std::max<qsizetype>(unitWords, 1);
        QString joined;
        std::vector<qsizetype> ends;
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (i > 1) {
                joined.append(u' ');
            }
            joined.append(words[i]);
            // Records where each word ends in the joined text, so every run is a prefix view and
            // needs no string of its own. For "10 min tea" the ends are 2, 6 and 10.
            ends.push_back(joined.size());
        }
        // Longer runs go first; otherwise "10 min tea" could be taken as the length "10" with the
        // label "min tea".
        for (qsizetype n = longest; n >= 1; --n) {
            const qsizetype end = ends[static_cast<std::size_t>(n - 1)];
            const auto seconds = TimerFormat::parseDuration(QStringView(joined).first(end));
            if (!seconds) {
                continue;
            }
            std::optional<QString> label;
            // Words left after the run form the label; end + 1 skips the joining space. Without
            // such words there is no label at all, rather than an empty one.
            if (n < further) {
                label = joined.sliced(end + 1);
            }
            return timerItem(QStringLiteral("timer-typed"), *seconds, label);
        }
    }
    // Also reached when the first word is a timer word but no run after it reads as a length.
    if (const auto seconds = TimerFormat::parseDuration(words.join(u' '))) {
        return timerItem(QStringLiteral("timer-typed"), *seconds, std::nullopt);
    }
    return std::nullopt;
}

std::optional<PaletteItem> typedFocus(const QStringList& words) {
    // Takes exactly two words, so "focus 25 min" gives no item here. The first needs two
    // characters: "fo 25" works and "f 25" does not.
    if (words.size() != 2 || !matchesWord(words.front(), focusGroup(), 2)) {
        return std::nullopt;
    }
    const auto minutes = NotchURL::number(words[1]);
    // The range test is negated as a whole so that a NaN fails it too, which keeps the conversion
    // to an integer below well defined. Fractions round after the test and stay in range: 1.5
    // becomes 2 minutes.
    if (!minutes || !(*minutes >= 1 && *minutes <= kMaximumFocusMinutes)) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::int64_t>(std::round(*minutes));
    return PaletteItem{QStringLiteral("focus-typed"),
                       L10n::string(QStringLiteral("Start Focus Session")),
                       focusSubtitle(whole),
                       QStringLiteral("brain.head.profile"),
                       NotchCommand::startFocus(whole),
                       {}};
}

}  // namespace

// Works on the query as typed and not on the lower-cased words, so a note or search keeps its
// capitals: "note  Buy Milk" gives "Buy Milk". A single word gives an empty string, which
// typedItems takes as no argument.
QString textAfterFirstWord(QStringView query) {
    const QStringView trimmed = notchtext::trimmedSpaces(query);
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (notchtext::isWhitespaceOrNewline(trimmed[i].unicode())) {
            return notchtext::trimmedSpaces(trimmed.sliced(i + 1)).toString();
        }
    }
    return {};
}

bool matchesWord(QStringView word, const QStringList& group, qsizetype minimumLength) {
    const qsizetype length = text::graphemeCount(word);
    if (length < minimumLength) {
        return false;
    }
    for (const QString& candidate : group) {
        if (!candidate.startsWith(word)) {
            continue;
        }
        // The prefix must end on a character boundary of the candidate.
        const QStringView rest = QStringView(candidate).sliced(word.size());
        // If a candidate began with an e and a combining accent, a bare "e" would be a prefix in
        // code units but only half a character. The rest would then count the accent as a
        // character of its own, making the sum one too large, and the match is refused.
        if (length + text::graphemeCount(rest) == text::graphemeCount(candidate)) {
            return true;
        }
    }
    return false;
}

PaletteItem timerItem(const QString& id, double seconds, const std::optional<QString>& label) {
    return PaletteItem{
        id,
        L10n::format(QStringLiteral("Start %@ Timer"), {TimerFormat::label(seconds)}),
        label ? std::optional<QString>(quoted(*label)) : std::nullopt,
        QStringLiteral("timer"),
        NotchCommand::startTimer(seconds, label),
        {QStringLiteral("timer"), QStringLiteral("countdown")},
    };
}

PaletteItem clipboardSearchItem(const QString& text) {
    return PaletteItem{
        QStringLiteral("clip-search"),
        L10n::string(QStringLiteral("Search Clipboard")),
        quoted(oneLine(text, kSubtitleLimit)),
        QStringLiteral("magnifyingglass"),
        NotchCommand::searchClipboard(text),
        {},
    };
}

// The order of appending matters: it is the order shown for an empty query, and rank uses it to
// settle equal scores. Commands that work on a tab's content are offered only when the context has
// that tab.
QList<PaletteItem> defaultItems(const PaletteContext& context) {
    QList<PaletteItem> items;
    // The 4 covers the built-in items below: timer, focus, note and shelf.
    items.reserve(4 + context.extensions.size() + context.tabs.size() + context.shortcuts.size());
    if (context.hasTab(NotchTab::timers)) {
        items.append(timerItem(QStringLiteral("timer-default"), defaultTimerSeconds, std::nullopt));
        items.append(PaletteItem{QStringLiteral("focus"),
                                 L10n::string(QStringLiteral("Start Focus Session")),
                                 focusSubtitle(NotchCommand::defaultFocusMinutes),
                                 QStringLiteral("brain.head.profile"),
                                 NotchCommand::startFocus(),
                                 {QStringLiteral("pomodoro"), QStringLiteral("focus")}});
    }
    if (context.hasTab(NotchTab::scratchpad)) {
        items.append(PaletteItem{QStringLiteral("note-new"),
                                 L10n::string(QStringLiteral("New Note")),
                                 std::nullopt,
                                 QStringLiteral("square.and.pencil"),
                                 NotchCommand::newNote(),
                                 {QStringLiteral("scratchpad"), QStringLiteral("write")}});
    }
    if (context.hasTab(NotchTab::shelf)) {
        items.append(PaletteItem{clearShelfID,
                                 L10n::string(QStringLiteral("Clear Shelf")),
                                 std::nullopt,
                                 QStringLiteral("trash"),
                                 NotchCommand::clearShelf(),
                                 {QStringLiteral("empty"), QStringLiteral("files")}});
    }
    items.append(context.extensions);
    for (const PaletteContext::Tab& tab : context.tabs) {
        items.append(PaletteItem{QStringLiteral("open-") + toString(tab.tab),
                                 L10n::format(QStringLiteral("Open %@"), {tab.title}),
                                 std::nullopt,
                                 tab.symbol,
                                 NotchCommand::openPanel(tab.tab),
                                 notchTabURLNames(tab.tab)});
    }
    const QString shortcutSubtitle = L10n::string(QStringLiteral("Shortcut"));
    for (const QString& name : context.shortcuts) {
        // The prefix keeps a Shortcut's id apart from the built-in ones, so a Shortcut named
        // "focus" does not displace the focus command. Two Shortcuts of the same name share an id,
        // and rank shows only the first it meets.
        items.append(PaletteItem{shortcutIDPrefix + name,
                                 name,
                                 shortcutSubtitle,
                                 QStringLiteral("square.stack.3d.up"),
                                 NotchCommand::runShortcut(name),
                                 {QStringLiteral("shortcut"), QStringLiteral("run")}});
    }
    return items;
}

// Each kind of item needs its tab in the context, and the items come out in a fixed order: timer,
// focus, clipboard search, note. Matching uses the lower-cased words, while the text handed to the
// command is cut from the query.
QList<PaletteItem> typedItems(const QStringList& words, QStringView query,
                              const QList<PaletteContext::Tab>& tabs) {
    QList<PaletteItem> items;
    if (words.isEmpty()) {
        return items;
    }
    const QString remainder = textAfterFirstWord(query);
    if (hasTab(tabs, NotchTab::timers)) {
        if (auto item = typedTimer(words)) {
            items.append(std::move(*item));
        }
        if (auto item = typedFocus(words)) {
            items.append(std::move(*item));
        }
    }
    // The two-character minimum here and for notes keeps a single letter from being read as a
    // command, whereas typedTimer accepts one: "t 5" may start a timer, but "n milk" makes no
    // note.
    if (hasTab(tabs, NotchTab::clipboard) && !remainder.isEmpty() &&
        matchesWord(words.front(), clipboardGroup(), 2)) {
        items.append(clipboardSearchItem(remainder));
    }
    if (hasTab(tabs, NotchTab::scratchpad) && !remainder.isEmpty() &&
        matchesWord(words.front(), noteGroup(), 2)) {
        items.append(PaletteItem{QStringLiteral("note-typed"),
                                 L10n::string(QStringLiteral("New Note")),
                                 quoted(oneLine(remainder, kSubtitleLimit)),
                                 QStringLiteral("square.and.pencil"),
                                 NotchCommand::newNote(remainder),
                                 {}});
    }
    return items;
}

namespace {

// The list for the query's words from the fixed items; `score` gives a fixed item's score
// (by index) from the matcher of the words.
template <typename Score>
QList<PaletteItem> rank(const QStringList& words, QStringView query, const PaletteContext& context,
                        const QList<PaletteItem>& fixed, Score&& score) {
    if (words.isEmpty()) {
        QList<PaletteItem> result;
        for (const PaletteItem& item : fixed) {
            if (result.size() == maxResults) {
                break;
            }
            // Shortcuts are left out of the list for an empty query and turn up once something is
            // typed. They do not count towards the limit, because only kept items are counted.
            if (!item.command.is<NotchCommand::RunShortcut>()) {
                result.append(item);
            }
        }
        return result;
    }

    // Typed items head the list without a score, so an explicit "timer 5" stands above any fuzzy
    // match.
    QList<PaletteItem> result = typedItems(words, query, context.tabs);

    FuzzyMatch::Matcher matcher(words);
    struct Scored {
        std::int64_t score;
        qsizetype index;
    };
    std::vector<Scored> scored;
    for (qsizetype i = 0; i < fixed.size(); ++i) {
        // An item without a score does not match the query and is dropped.
        if (const auto value = score(matcher, i)) {
            scored.push_back({*value, i});
        }
    }
    // The sort must be stable so that items with equal scores stay in the order of defaultItems.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });

    // Seeded with the typed items, so that a fixed item, including one from an extension, cannot
    // repeat an id already listed. Of several with the same id, the best placed one stays.
    QSet<QString> ids;
    for (const PaletteItem& item : result) {
        ids.insert(item.id);
    }
    // Only the first `maxResults` items can be shown; an appended search item would fall
    // away behind them.
    for (const Scored& entry : scored) {
        if (result.size() >= maxResults) {
            break;
        }
        const PaletteItem& item = fixed[entry.index];
        if (!ids.contains(item.id)) {
            ids.insert(item.id);
            result.append(item);
        }
    }

    const QStringView trimmed = notchtext::trimmedSpaces(query);
    // The fallback searches for the whole trimmed query and is added only when no clipboard search
    // is listed yet: "find tea" has already given a search for "tea" in typedItems, and a second
    // one for "find tea" would share its id.
    if (context.hasTab(NotchTab::clipboard) && !trimmed.isEmpty() &&
        std::none_of(result.begin(), result.end(), [](const PaletteItem& item) {
            return item.id.startsWith(QLatin1String("clip-search"));
        })) {
        result.append(clipboardSearchItem(trimmed.toString()));
    }
    // With 8 results already there, the search item makes 9 and is cut off again here.
    if (result.size() > maxResults) {
        result.resize(maxResults);
    }
    return result;
}

}  // namespace

// Index i refers to the same fixed list that rank walks, so the score and the item shown belong
// together.
QList<PaletteItem> items(QStringView query, const PaletteContext& context) {
    const QList<PaletteItem> fixed = defaultItems(context);
    return rank(queryWords(query), query, context, fixed, [&](FuzzyMatch::Matcher& matcher, qsizetype i) {
        return matcher.itemScore(fixed[i].title, fixed[i].keywords);
    });
}

Ranker::Ranker(const PaletteContext& context) : context_(context) {
    prepare();
}

void Ranker::setContext(const PaletteContext& context) {
    context_ = context;
    prepare();
}

// Rebuilds everything derived from context_, so it has to run after each change of the context.
// prepared_ must follow the order of fixed_, because items looks up both with one index. Its
// entries hold pointers to texts owned by texts_, so the sweep comes last, once all texts of the
// new context have been fetched.
void Ranker::prepare() {
    fixed_ = defaultItems(context_);
    prepared_.clear();
    prepared_.reserve(static_cast<std::size_t>(fixed_.size()));
    for (const PaletteItem& item : fixed_) {
        FuzzyMatch::PreparedItem entry{&texts_.get(item.title), {}};
        entry.keywords.reserve(static_cast<std::size_t>(item.keywords.size()));
        for (const QString& keyword : item.keywords) {
            entry.keywords.push_back(&texts_.get(keyword));
        }
        prepared_.push_back(std::move(entry));
    }
    // Titles of Shortcuts that are gone are not kept for ever.
    texts_.sweep();
}

// Only reads what prepare built; the query's words and their matcher are made anew for each call.
QList<PaletteItem> Ranker::items(QStringView query) const {
    return rank(queryWords(query), query, context_, fixed_, [&](FuzzyMatch::Matcher& matcher, qsizetype i) {
        return matcher.itemScore(prepared_[static_cast<std::size_t>(i)]);
    });
}

}  // namespace CommandPalette

}  // namespace orbly
