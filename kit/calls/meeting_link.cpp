/*
 * Finds a video-meeting join link in free text and says which service it belongs to. A static
 * table of regular expressions is run over the text by detect, which keeps the earliest match,
 * trims it, completes its scheme and turns it into a URL. The link function applies detect to an
 * event's URL, location and notes in that order and stops at the first hit. The provider helpers
 * convert between the enum, its lower-case identifier and its display name.
 */
#include "kit/calls/meeting_link.h"

#include <QRegularExpression>

#include <vector>

namespace orbly {

QString toString(MeetingProvider provider) {
    switch (provider) {
    case MeetingProvider::zoom:
        return QStringLiteral("zoom");
    case MeetingProvider::meet:
        return QStringLiteral("meet");
    case MeetingProvider::teams:
        return QStringLiteral("teams");
    case MeetingProvider::webex:
        return QStringLiteral("webex");
    }
    return {};
}

// Compares against the output of toString, so both directions share one spelling. The match is
// exact and case-sensitive: "zoom" is found, "Zoom" is not. A new provider must also be listed in
// allMeetingProviders, or its text is not recognised here.
std::optional<MeetingProvider> meetingProviderFromString(QStringView text) {
    for (const auto provider : allMeetingProviders) {
        if (text == toString(provider)) {
            return provider;
        }
    }
    return std::nullopt;
}

QString displayName(MeetingProvider provider) {
    switch (provider) {
    case MeetingProvider::zoom:
        return QStringLiteral("Zoom");
    case MeetingProvider::meet:
        return QStringLiteral("Google Meet");
    case MeetingProvider::teams:
        return QStringLiteral("Microsoft Teams");
    case MeetingProvider::webex:
        return QStringLiteral("Webex");
    }
    return {};
}

namespace MeetingLinkDetector {

namespace {

struct Pattern {
    MeetingProvider provider;
    QRegularExpression expression;
};

// The characters a link may hold: anything but white space, angle brackets, quotes,
// brackets of every kind, the vertical bar, the backslash, the circumflex and the grave
// accent.
constexpr const char* kTail = R"([^\s<>"'\[\](){}|\\^`]*)";

// Built once; a pattern that does not compile is left out.
const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> table = [] {
        const std::pair<MeetingProvider, QString> sources[] = {
            {MeetingProvider::zoom,
             QStringLiteral(R"(https?://(?:[a-z0-9-]+\.)*(?:zoom\.us|zoom\.com|zoomgov\.com|zoomgov\.us))"
                            R"(/(?:j|my|w|s|wc(?:/join)?)/)")},
            {MeetingProvider::zoom, QStringLiteral("zoommtg://")},
            {MeetingProvider::meet, QStringLiteral(R"((?:https?://)?meet\.google\.com/(?:lookup/)?[a-z0-9_-]{3,})")},
            {MeetingProvider::teams,
             QStringLiteral(R"(https?://(?:teams\.microsoft\.com|teams\.live\.com)/(?:l/meetup-join|meet)/)")},
            {MeetingProvider::webex,
             QStringLiteral(R"(https?://(?:[a-z0-9-]+\.)*webex\.com/(?:meet/|join/|[a-z0-9-]+/j\.php|wbxmjs/))")},
        };
        std::vector<Pattern> built;
        for (const auto& [provider, source] : sources) {
            QRegularExpression expression(source + QString::fromLatin1(kTail),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
            if (expression.isValid()) {
                // Compiles the expression ahead of its first match, since the table is kept for
                // the whole run.
                expression.optimize();
                built.push_back({provider, std::move(expression)});
            }
        }
        return built;
    }();
    return table;
}

bool isTrailingCharacter(QChar c) {
    static constexpr char16_t trailing[] = u".,;:!?'\">)]}*";
    for (const char16_t t : trailing) {
        // The array also holds the literal's terminating zero, which must not count as a trailing
        // character.
        if (t != 0 && c.unicode() == t) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<MeetingLink> detect(QStringView text) {
    std::optional<qsizetype> bestStart;
    std::optional<MeetingLink> best;
    for (const Pattern& pattern : patterns()) {
        const QRegularExpressionMatch match = pattern.expression.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        const qsizetype start = match.capturedStart();
        // The strict order of starts makes the earlier table entry win a tie: with matches at 12
        // and 12 the second one is skipped, with 12 and 4 it replaces the first.
        if (bestStart && start >= *bestStart) {
            continue;
        }
        QString link = match.captured();
        while (!link.isEmpty() && isTrailingCharacter(link.back())) {
            link.chop(1);
        }
        const QString lowered = link.toLower();
        // Only the Meet pattern can match without a scheme. The test uses a lowered copy because
        // the patterns ignore case, while the link itself keeps its spelling, which may matter in
        // its path.
        if (!lowered.startsWith(QLatin1String("http")) && !lowered.startsWith(QLatin1String("zoommtg:"))) {
            link.prepend(QLatin1String("https://"));
        }
        const QUrl url(link, QUrl::StrictMode);
        // A rejected URL leaves bestStart untouched, so a later pattern can still win with a match
        // that starts farther on.
        if (!url.isValid()) {
            continue;
        }
        bestStart = start;
        best = MeetingLink{pattern.provider, url};
    }
    return best;
}

std::optional<MeetingLink> link(const std::optional<QUrl>& url, const std::optional<QString>& location,
                                const std::optional<QString>& notes) {
    const QString texts[] = {
        url ? url->toString(QUrl::FullyEncoded) : QString(),
        location.value_or(QString()),
        notes.value_or(QString()),
    };
    for (const QString& text : texts) {
        if (text.isEmpty()) {
            continue;
        }
        if (auto found = detect(text)) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace MeetingLinkDetector

}  // namespace orbly
