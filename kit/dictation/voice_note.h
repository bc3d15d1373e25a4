#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orbly {

struct QuickReminderParser;

// A dictation saved as a note or a reminder instead of typed: the text and the forms
// the voice-note router sends on. Times are seconds since 1970.
struct VoiceNote {
    struct Reminder {
        QString title;
        std::optional<double> due;
        std::optional<QString> notes;  // the whole text, when the title is not all of it
        bool operator==(const Reminder&) const = default;
    };

    QString text;  // trimmed of white space and line breaks
    double date = 0;

    VoiceNote(QStringView text, double date);

    bool isEmpty() const { return text.isEmpty(); }
    // The first line up to its first sentence end, at most 60 characters (then cut at a
    // space and ended with "…").
    QString title() const;
    // HTML: the title in bold, then every line of the text as a <div>.
    QString notesBody() const;
    // The script that makes the note in Notes.
    QString notesScript() const;
    // The text as one line through the parser (with `date` as now), title at most 200
    // characters.
    Reminder reminder(const QuickReminderParser& parser) const;

    static QString escapeHTML(QStringView text);
    // A double-quoted script string: tab and line ends as spaces, other controls left out.
    static QString appleScriptString(QStringView text);

    bool operator==(const VoiceNote&) const = default;
};

}  // namespace orbly
