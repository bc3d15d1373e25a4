#pragma once

#include "kit/calls/transcript_turn.h"
#include "kit/transcripts/transcript_document.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <vector>

namespace orbly {

// A transcript as Markdown to read, paste or keep, and the name of its exported file.
// Texts come from the table "CallTranscript".
namespace TranscriptMarkdown {

struct Options {
    bool includeSummary = true;
    bool includeTranscript = true;
    // The longest silence between two turns of one speaker that still joins them.
    double groupGap = 2;

    Options(bool includeSummary, bool includeTranscript) : includeSummary(includeSummary), includeTranscript(includeTranscript) {}

    bool operator==(const Options&) const = default;
};

// Title, date line, provenance, the summary sections, the starred moments (whatever the
// options) and the transcript with time stamps; sections apart by one empty line, ending in
// one line feed.
QString render(const TranscriptDocument& document, const Options& options, const QLocale& locale,
               const QTimeZone& timeZone);
// "Call transcript – <title> – YYYY-MM-DD HH.MM.md" with the start's wall time in the zone.
QString exportFileName(const TranscriptDocument& document, const QTimeZone& timeZone);
// The text on one line (CR LF and LF become spaces) with Markdown's marks escaped.
QString escape(const QString& text);
// Runs of turns of one speaker and label, each at most `gap` seconds after the previous one.
std::vector<std::vector<TranscriptTurn>> groupTurns(const std::vector<TranscriptTurn>& turns, double gap);
// "You", or "Call" with " · <label>" for a labelled call turn.
QString speakerName(const TranscriptTurn& turn);
// The title without characters file systems refuse, spaces collapsed, at most 60
// characters; "Call" when nothing is left.
QString cleanFileName(const QString& title);
// The start's date in the long style and time in the short style, "–" and the end's time.
QString dateLine(const TranscriptDocument& document, const QLocale& locale, const QTimeZone& timeZone);

}  // namespace TranscriptMarkdown

}  // namespace orbly
