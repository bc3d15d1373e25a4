/*
 * Turns the text of a URL into a notch command. The text is split by hand for scheme and host,
 * while QUrl decodes path and query; host and path segments then form one list of lower-cased
 * words, and the first word picks the command. Helpers read the command's parameters from a map
 * keyed by lower-cased name. A command whose required values are missing or out of range gives
 * nothing, whereas optional texts such as a label or subtitle are dropped or repaired.
 */
#include "kit/notch/notch_url.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/url_parts.h"
#include "kit/notch/notch_text.h"
#include "kit/timers/timer_format.h"

#include <QUrlQuery>

#include <cmath>

namespace orbly {
namespace {

struct TabURLNames {
    NotchTab tab;
    std::initializer_list<const char16_t*> names;
};

// Names must be lower case here, because the lookup lower-cases its input before comparing. The
// search stops at the first match, so a name listed under two tabs would reach only the earlier
// one.
const TabURLNames kTabURLNames[] = {
    {NotchTab::home, {u"home", u"now-playing", u"nowplaying", u"music"}},
    {NotchTab::shelf, {u"shelf", u"files"}},
    {NotchTab::clipboard, {u"clipboard", u"clip"}},
    {NotchTab::calendar, {u"calendar", u"agenda", u"events"}},
    {NotchTab::timers, {u"timers", u"timer"}},
    {NotchTab::scratchpad, {u"scratchpad", u"notes", u"note"}},
};

constexpr qsizetype kTimerLabelLimit = 40;
constexpr qsizetype kNoteTextLimit = 100000;
constexpr double kMaximumFocusMinutes = 1440;
// Minutes beyond this are refused before they are turned into seconds.
constexpr double kMaximumTypedMagnitude = 1e9;

// The negated comparison also refuses NaN. The range is tested before rounding, so with a minimum
// of 1 a length of 0.6 seconds is refused rather than rounded up to 1; 90.6 becomes 91.
std::optional<double> lengthInRange(double seconds) {
    if (!(seconds >= TimerFormat::minimumDuration && seconds <= TimerFormat::maximumDuration)) {
        return std::nullopt;
    }
    return std::round(seconds);
}

// The first of the keys the query has; nothing when it has neither.
std::optional<QString> firstValue(const NotchURL::QueryMap& query, QStringView first,
                                  QStringView second) {
    // Presence decides, not content: an empty value under the first key still wins, and the second
    // key is not consulted.
    for (const QStringView key : {first, second}) {
        const auto it = query.constFind(key.toString());
        if (it != query.constEnd()) {
            return *it;
        }
    }
    return std::nullopt;
}

// The word after "open" names the tab. Without it the panel opens with no tab given, but an
// unknown name refuses the whole command; further words are ignored.
std::optional<NotchCommand> openCommand(const QStringList& words) {
    if (words.size() < 2) {
        return NotchCommand::openPanel();
    }
    if (const auto tab = notchTabFromURLName(words[1])) {
        return NotchCommand::openPanel(*tab);
    }
    return std::nullopt;
}

std::optional<NotchCommand> timerCommand(const NotchURL::QueryMap& query) {
    const auto seconds = NotchURL::timerSeconds(query);
    if (!seconds) {
        return std::nullopt;
    }
    std::optional<QString> label;
    const auto it = query.constFind(QStringLiteral("label"));
    if (it != query.constEnd()) {
        // A label that is blank after trimming counts as absent, and the timer still starts.
        QString line = oneLine(*it, kTimerLabelLimit);
        if (!line.isEmpty()) {
            label = std::move(line);
        }
    }
    return NotchCommand::startTimer(*seconds, std::move(label));
}

// Without a minutes key the focus session starts with no length passed on. A key that is present
// must hold a usable number; a bad one refuses the command instead of falling back.
std::optional<NotchCommand> focusCommand(const NotchURL::QueryMap& query) {
    const auto value = firstValue(query, u"min", u"minutes");
    if (!value) {
        return NotchCommand::startFocus();
    }
    const auto minutes = NotchURL::number(*value);
    // The range applies to the typed value, so 0.6 is refused although it would round to 1, while
    // 1.5 is accepted and becomes 2. NaN fails the comparison, so it never reaches the integer
    // cast.
    if (!minutes || !(*minutes >= 1 && *minutes <= kMaximumFocusMinutes)) {
        return std::nullopt;
    }
    return NotchCommand::startFocus(static_cast<std::int64_t>(std::round(*minutes)));
}

std::optional<NotchCommand> messageCommand(const NotchURL::QueryMap& query) {
    // The first seconds key present decides; a value that is no number counts as absent.
    std::optional<double> seconds;
    if (const auto value = firstValue(query, u"seconds", u"sec")) {
        seconds = NotchURL::number(*value);
    }
    const auto titleIt = query.constFind(QStringLiteral("title"));
    const QString title = titleIt != query.constEnd() ? *titleIt : QString();
    // These views point into the strings held by the query map, which outlives the call to make;
    // make copies what it keeps.
    std::optional<QStringView> subtitle;
    std::optional<QStringView> symbol;
    const auto subtitleIt = query.constFind(QStringLiteral("subtitle"));
    if (subtitleIt != query.constEnd()) {
        subtitle = *subtitleIt;
    }
    const auto symbolIt = query.constFind(QStringLiteral("symbol"));
    if (symbolIt != query.constEnd()) {
        symbol = *symbolIt;
    }
    auto message = NotchMessage::make(title, subtitle, symbol, seconds);
    // Only a title without visible text ends up here, including a URL that has no title parameter.
    if (!message) {
        return std::nullopt;
    }
    return NotchCommand::showMessage(std::move(*message));
}

std::optional<NotchCommand> noteCommand(const NotchURL::QueryMap& query) {
    const auto it = query.constFind(QStringLiteral("text"));
    // A missing and an empty text both open a blank note. White space alone is not empty and is
    // passed on as written.
    if (it == query.constEnd() || it->isEmpty()) {
        return NotchCommand::newNote();
    }
    // Only text long enough to exceed the limit in code units can exceed it in characters.
    if (it->size() > kNoteTextLimit) {
        return NotchCommand::newNote(text::graphemePrefix(*it, kNoteTextLimit));
    }
    return NotchCommand::newNote(*it);
}

// The URL's parts as written: QUrl would map a non-ASCII host through IDNA, which turns a
// fullwidth "ｏｐｅｎ" into "open" and drops soft hyphens and zero-width spaces. A port is
// digits only.
std::optional<UrlParts> splitURL(QStringView text) {
    auto parts = splitUrl(text);
    if (parts && parts->port) {
        for (const QChar c : *parts->port) {
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
        }
    }
    return parts;
}

}  // namespace

QStringList notchTabURLNames(NotchTab tab) {
    QStringList names;
    for (const TabURLNames& entry : kTabURLNames) {
        if (entry.tab == tab) {
            for (const char16_t* name : entry.names) {
                names.append(QString::fromUtf16(name));
            }
        }
    }
    return names;
}

std::optional<NotchTab> notchTabFromURLName(QStringView name) {
    // " Music " becomes "music" and finds the home tab. Only spaces and tabs are trimmed, not line
    // breaks.
    const QString key = text::lowercased(notchtext::trimmedSpaces(name));
    for (const TabURLNames& entry : kTabURLNames) {
        for (const char16_t* candidate : entry.names) {
            if (key == QStringView(candidate)) {
                return entry.tab;
            }
        }
    }
    return std::nullopt;
}

namespace NotchURL {

std::optional<double> number(QStringView text) {
    return parseCDouble(text.toUtf8().toStdString());
}

// The first key found settles the result, even when its value is bad: "min=abc&sec=30" gives
// nothing rather than 30 seconds.
std::optional<double> timerSeconds(const QueryMap& query) {
    if (const auto value = firstValue(query, u"min", u"minutes")) {
        const auto minutes = number(*value);
        // Written as a negated comparison so that NaN is refused along with infinity and huge
        // values.
        if (!minutes || !(std::fabs(*minutes) <= kMaximumTypedMagnitude)) {
            return std::nullopt;
        }
        // Fractions of a minute are allowed: "min=1.5" gives 90 seconds.
        return lengthInRange(*minutes * 60);
    }
    if (const auto value = firstValue(query, u"sec", u"seconds")) {
        const auto seconds = number(*value);
        if (!seconds) {
            return std::nullopt;
        }
        return lengthInRange(*seconds);
    }
    const auto duration = query.constFind(QStringLiteral("duration"));
    if (duration != query.constEnd()) {
        return TimerFormat::parseDuration(*duration);
    }
    return std::nullopt;
}

std::optional<NotchCommand> parse(const QString& text) {
    const auto parts = splitURL(text);
    if (!parts || text::lowercased(parts->scheme) != scheme) {
        return std::nullopt;
    }
    // Path and query are read leniently (typed spaces and non-ASCII are encoded, as a
    // browser does). The authority is gone, so a stand-in host keeps a path that starts
    // with "//" a path.
    const QUrl url((parts->host ? QStringLiteral("orbly://host") : QStringLiteral("orbly:")) + parts->rest.toString(),
                   QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    QStringList words;
    const auto addWord = [&words](QStringView raw) {
        QString word = text::lowercased(raw);
        if (!word.isEmpty()) {
            words.append(std::move(word));
        }
    };
    if (parts->host) {
        // Percent-decoded as UTF-8 and then compared exactly, with no IDNA mapping.
        addWord(QString::fromUtf8(QByteArray::fromPercentEncoding(parts->host->toUtf8())));
    }
    const QString path = url.path(QUrl::FullyDecoded);
    // Empty segments are skipped, so doubled or trailing slashes do not shift the words that
    // follow.
    for (const QStringView segment : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
        addWord(segment);
    }
    if (words.isEmpty()) {
        return std::nullopt;
    }

    QueryMap query;
    if (url.hasQuery()) {
        const QUrlQuery items(url);
        for (const auto& [name, value] : items.queryItems(QUrl::FullyDecoded)) {
            // Names are lower-cased but values keep their case, since they may be titles or note
            // text. With "Min=5&min=9" the value 5 stays.
            const QString key = text::lowercased(name);
            if (!query.contains(key)) {
                query.insert(key, value);
            }
        }
    }

    // The list is known to be non-empty at this point. Commands that take no arguments ignore any
    // further words and the query.
    const QString& command = words.front();
    if (command == u"open") {
        return openCommand(words);
    }
    if (command == u"toggle") {
        return NotchCommand::togglePanel();
    }
    if (command == u"close") {
        return NotchCommand::closePanel();
    }
    if (command == u"palette") {
        return NotchCommand::openPalette();
    }
    if (command == u"timer") {
        return timerCommand(query);
    }
    if (command == u"focus") {
        return focusCommand(query);
    }
    if (command == u"peek" || command == u"message") {
        return messageCommand(query);
    }
    if (command == u"note") {
        return noteCommand(query);
    }
    // From here on the commands belong to features and are passed on by identifier, marked as
    // coming from a URL.
    if (command == u"dictate" || command == u"dictation") {
        return NotchCommand::runExtension(FeatureCommandID::dictationToggle,
                                          FeatureCommandID::urlSource);
    }
    if (command == u"callnotes" || command == u"call-notes") {
        return NotchCommand::runExtension(FeatureCommandID::callNotesShow,
                                          FeatureCommandID::urlSource);
    }
    if (command == u"about") {
        return NotchCommand::runExtension(FeatureCommandID::aboutShow, FeatureCommandID::urlSource);
    }
    if (command == u"help") {
        return NotchCommand::runExtension(FeatureCommandID::helpShow, FeatureCommandID::urlSource);
    }
    if (command == u"welcome") {
        return NotchCommand::runExtension(FeatureCommandID::welcomeShow, FeatureCommandID::urlSource);
    }
    return std::nullopt;
}

}  // namespace NotchURL

}  // namespace orbly
