/*
 * Turns a transcript into Markdown text and works out the name of its exported file. render
 * collects the output in a list of lines and joins them at the end, so the empty strings in the
 * list are the blank lines between blocks. Free text from the document goes through escape before
 * it enters the Markdown, and dates are moved into the reader's zone first. The document picks out
 * its final and starred turns, and groupTurns then folds neighbouring ones into paragraphs. The
 * file name takes a separate path, where the title is cleaned instead of escaped and then
 * shortened by bytes.
 */
#include "kit/transcripts/transcript_markdown.h"

#include "kit/activities/activity_text.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/printf_format.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/notes/note_export.h"

#include <cmath>

namespace orbly::TranscriptMarkdown {

namespace {

const QString kTable = QStringLiteral("CallTranscript");

QString localized(const char* key) {
    return L10n::string(kTable, QString::fromUtf8(key));
}

// The date in the zone (UTC when the zone is not valid).
QDateTime inZone(const QDateTime& date, const QTimeZone& timeZone) {
    return timeZone.isValid() ? date.toTimeZone(timeZone) : date.toUTC();
}

QString shortTime(const QDateTime& date, const QLocale& locale, const QTimeZone& timeZone) {
    const QDateTime local = inZone(date, timeZone);
    return IcuFormat::formatWallTime(local.date(), local.time(), locale, IcuFormat::Style::none,
                                     IcuFormat::Style::shortStyle);
}

QString stamp(double seconds) {
    return ActivityText::elapsedClock(seconds);
}

// Linux file systems take names of at most 255 bytes.
constexpr qsizetype kMaxFileNameBytes = 255;

// Marks that are escaped wherever they stand. "-", "+" and a number's dot matter only at the start
// of a line, so escape handles them separately.
bool isEscaped(QChar c) {
    static const QString kMarks = QStringLiteral("\\`*_[]<>#|");
    return kMarks.contains(c);
}

// Adds the blank line on both sides of the heading itself. The block before it must therefore not
// end in an empty line, or two would follow each other.
void section(QStringList& lines, const char* heading) {
    lines << QString() << QStringLiteral("## ") + localized(heading) << QString();
}

}  // namespace

QString escape(const QString& input) {
    QString text = input;
    // The pair goes first: with the single line feed replaced before it, the carriage return would
    // stay in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');

    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (isEscaped(c)) {
            result.append(u'\\');
        }
        result.append(c);
    }
    // One look at the first character is enough, since the text is a single line by now. Either
    // sign there would start a bullet item.
    if (result.startsWith(u'-') || result.startsWith(u'+')) {
        result.prepend(u'\\');
    }
    // "3." or "1.5 hours" would start an ordered list.
    if (const qsizetype dot = result.indexOf(u'.'); dot > 0) {
        // Only the part before the first dot counts, and each of its characters must begin with a
        // number. "3. Budget" becomes "3\. Budget" and "1.5 hours" becomes "1\.5 hours", while
        // "v1.2" stays as it is because of the "v".
        bool numeric = true;
        for (const QString& character : text::graphemes(QStringView(result).first(dot))) {
            qsizetype index = 0;
            if (!text::isNumber(text::nextCodePoint(character, index))) {
                numeric = false;
                break;
            }
        }
        if (numeric) {
            result.insert(dot, u'\\');
        }
    }
    return result;
}

std::vector<std::vector<TranscriptTurn>> groupTurns(const std::vector<TranscriptTurn>& turns, double gap) {
    std::vector<std::vector<TranscriptTurn>> groups;
    for (const TranscriptTurn& turn : turns) {
        if (!groups.empty()) {
            // Every group is created with one turn, so its last element exists. The reference must
            // not be used after the push_back below, which may move the turns.
            const TranscriptTurn& last = groups.back().back();
            // A NaN difference compares false and starts a new group.
            if (turn.speaker == last.speaker && turn.speakerLabel == last.speakerLabel && turn.start - last.end <= gap) {
                groups.back().push_back(turn);
                continue;
            }
        }
        groups.push_back({turn});
    }
    return groups;
}

// The label is escaped here already, so callers put the result into Markdown as it is. A label on
// one of the user's own turns is ignored.
QString speakerName(const TranscriptTurn& turn) {
    if (turn.speaker == TranscriptSpeaker::you) {
        return localized("You");
    }
    QString name = localized("Call");
    if (turn.speakerLabel && !turn.speakerLabel->isEmpty()) {
        name += QStringLiteral(" \u00b7 ") + escape(*turn.speakerLabel);
    }
    return name;
}

// Unsafe characters become spaces, not nothing, so the words around them stay apart; the collapse
// that follows removes the surplus. " ..Plan  B. " ends as "Plan B".
QString cleanFileName(const QString& title) {
    QString replaced;
    replaced.reserve(title.size());
    for (qsizetype i = 0; i < title.size();) {
        const qsizetype from = i;
        const char32_t c = text::nextCodePoint(title, i);
        if (NoteExport::isUnsafeInFileName(c)) {
            replaced.append(u' ');
        } else {
            // Copies the whole code point, which may be two UTF-16 units, so a surrogate pair is
            // never split.
            replaced.append(QStringView(title).sliced(from, i - from));
        }
    }
    QString joined = replaced.split(u' ', Qt::SkipEmptyParts).join(u' ');
    qsizetype start = 0;
    qsizetype end = joined.size();
    const auto trims = [&](qsizetype at) { return joined[at] == u' ' || joined[at] == u'.'; };
    // The bounds are tested before the character is read, so a title made only of dots shrinks to
    // nothing and gets the fallback name below.
    while (start < end && trims(start)) {
        ++start;
    }
    while (end > start && trims(end - 1)) {
        --end;
    }
    const QString cut = text::graphemePrefix(QStringView(joined).sliced(start, end - start), 60);
    return cut.isEmpty() ? localized("Call") : cut;
}

QString dateLine(const TranscriptDocument& document, const QLocale& locale, const QTimeZone& timeZone) {
    const QDateTime start = inZone(document.startedAt, timeZone);
    QString line = IcuFormat::formatWallTime(start.date(), start.time(), locale, IcuFormat::Style::longStyle,
                                             IcuFormat::Style::none) +
                   QStringLiteral(", ") + shortTime(document.startedAt, locale, timeZone);
    // Uses the stored end and not the effective one, so an unfinished transcript shows its start
    // alone.
    if (document.endedAt) {
        line += u'\u2013' + shortTime(*document.endedAt, locale, timeZone);
    }
    return line;
}

// The limit is in bytes while the title is cut by characters, so the fixed parts are measured
// first and the title gets what is left. An invalid start gives "0000-00-00 00.00".
QString exportFileName(const TranscriptDocument& document, const QTimeZone& timeZone) {
    const QDateTime start = document.startedAt.isValid() ? inZone(document.startedAt, timeZone) : QDateTime();
    // An invalid date has no components: each counts as 0.
    const QDate day = start.date();
    const QTime time = start.time();
    const QString date =
        formatPrintf(QStringLiteral("%04d-%02d-%02d %02d.%02d"),
                     {day.isValid() ? day.year() : 0, day.isValid() ? day.month() : 0, day.isValid() ? day.day() : 0,
                      time.isValid() ? time.hour() : 0, time.isValid() ? time.minute() : 0},
                     nullptr)
            .value_or(QString());
    const QString dash = QStringLiteral(" \u2013 ");
    const QString head = localized("Call transcript") + dash;
    const QString tail = dash + date + QStringLiteral(".md");
    // Sixty emoji flags are 480 bytes: the title loses whole characters until the name fits.
    QString title = cleanFileName(document.title);
    // If the heading text is "Call transcript", the head takes 20 bytes and the tail 24, as each
    // dash is 3 bytes in UTF-8. That leaves 211, room for 26 flags of 8 bytes each.
    const qsizetype budget = kMaxFileNameBytes - head.toUtf8().size() - tail.toUtf8().size();
    // The test for an empty title ends the loop even when the budget is negative.
    while (!title.isEmpty() && title.toUtf8().size() > budget) {
        title = text::graphemePrefix(title, text::graphemeCount(title) - 1);
    }
    return head + title + tail;
}

QString render(const TranscriptDocument& document, const Options& options, const QLocale& locale,
               const QTimeZone& timeZone) {
    QStringList lines;
    lines << QStringLiteral("# ") + L10n::format(kTable, QStringLiteral("Call transcript: %@"), {escape(document.title)});
    lines << QString();

    QString meta = dateLine(document, locale, timeZone);
    // Presence counts, not emptiness.
    if (document.appName) {
        meta += QStringLiteral(" \u00b7 ") + escape(*document.appName);
    } else if (document.webHost) {
        meta += QStringLiteral(" \u00b7 ") + escape(*document.webHost);
    }
    lines << meta << QString();
    lines << u'_' +
                 localized("Transcribed on this computer by Orbly. Participants were told at the start. No audio was kept.") +
                 u'_';

    // Each list is checked on its own, so an empty one leaves no heading behind.
    if (options.includeSummary && document.summary) {
        const TranscriptSummary& summary = *document.summary;
        if (!summary.overview.isEmpty()) {
            section(lines, "Summary");
            for (const QString& point : summary.overview) {
                lines << QStringLiteral("- ") + escape(point);
            }
        }
        if (!summary.decisions.isEmpty()) {
            section(lines, "Decisions");
            for (const QString& decision : summary.decisions) {
                lines << QStringLiteral("- ") + escape(decision);
            }
        }
        if (!summary.actionItems.empty()) {
            section(lines, "Action items");
            for (const TranscriptActionItem& item : summary.actionItems) {
                // With both extras the line reads "- [ ] Send notes (Sales) · Friday"; an extra
                // that is present but empty is left out like an absent one.
                QString line = QStringLiteral("- [ ] ") + escape(item.text);
                if (item.owner && !item.owner->isEmpty()) {
                    line += QStringLiteral(" (") + escape(*item.owner) + u')';
                }
                if (item.due && !item.due->isEmpty()) {
                    line += QStringLiteral(" \u00b7 ") + escape(*item.due);
                }
                lines << line;
            }
        }
    }

    // Starred turns are listed one by one here and appear again inside their groups when the
    // transcript is included.
    if (const auto starred = document.starredTurns(); !starred.empty()) {
        section(lines, "Starred moments");
        for (const TranscriptTurn& turn : starred) {
            lines << QStringLiteral("- [") + stamp(turn.start) + QStringLiteral("] ") + escape(turn.text);
        }
    }

    if (options.includeTranscript) {
        section(lines, "Transcript");
        for (const auto& group : groupTurns(document.finalTurns(), options.groupGap)) {
            QStringList texts;
            // One starred turn is enough to put the star on the whole paragraph.
            bool starred = false;
            for (const TranscriptTurn& turn : group) {
                texts << escape(turn.text);
                starred = starred || turn.starred;
            }
            // The first turn can speak for the group, since groupTurns joins only turns of the
            // same speaker and label.
            QString line = QStringLiteral("**[") + stamp(group.front().start) + QStringLiteral("] ") +
                           speakerName(group.front()) + QStringLiteral(":** ") + texts.join(u' ');
            if (starred) {
                line += QStringLiteral(" \u2605");
            }
            lines << line << QString();
        }
        // Drops the blank line after the last paragraph, or the one after the heading when there
        // are no final turns, so that the text ends in a single line feed.
        if (lines.back().isEmpty()) {
            lines.removeLast();
        }
    }
    return lines.join(u'\n') + u'\n';
}

}  // namespace orbly::TranscriptMarkdown
