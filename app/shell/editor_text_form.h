#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

namespace orbly::EditorTextForm {

// What a QTextDocument keeps of a text: it splits paragraphs at "\r\n", "\r", "\n", U+2029
// and its frame marks U+FDD0 and U+FDD1, and reads each split back as one "\n".
QString documentForm(QStringView text);
// A document's text in that form: its raw text with "\n" between paragraphs, every other
// character as it is (toPlainText also turns no-break spaces and U+2028 into others).
QString text(const QTextDocument& document);

// One edit of the document as the owner's exact text sees it: the text before the edited
// span and after it as the owner had them (carriage returns and the like kept), and what
// the edit put in between as the document holds it.
struct Splice {
    // Where the edit begins in the document.
    qsizetype start = 0;
    QString before;
    QString inserted;
    QString after;

    QString text() const { return before + inserted + after; }
};

// The owner's text `exact` after the document went from its form to `form`: only the
// span that differs takes the document's text.
Splice splice(const QString& exact, const QString& form);

// How many UTF-16 units two texts share at their start and (after that) at their end.
struct SharedEnds {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};
SharedEnds sharedEnds(QStringView a, QStringView b);

// Cuts what the splice inserted so that its whole text holds at most `limit` characters
// (grapheme clusters); true when something was cut.
bool limit(Splice& edit, qsizetype limit);

}  // namespace orbly::EditorTextForm
