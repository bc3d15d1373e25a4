/*
 * Maps between a text as its owner keeps it, with its own kinds of line break, and the form a
 * QTextDocument holds, where each break is one "\n". A splice is found by comparing the old and
 * new document forms, then carrying the span's ends back to the owner's text, so that what lies
 * outside keeps its characters. The splice can then be cut to a length limit.
 */
#include "app/shell/editor_text_form.h"

#include "kit/foundation/qstring_text.h"

#include <QTextDocument>

#include <algorithm>

namespace orbly::EditorTextForm {

namespace {

// The characters QTextCursor::insertText turns into a paragraph break.
bool isBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// "\n" is the same in both forms. Without other breaks the positions agree too, and splice can
// skip the mapping.
bool changesInDocument(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c != u'\n' && isBreak(c); });
}

// The length of one document character starting at `index`: "\r\n" is one.
qsizetype unitsAt(QStringView text, qsizetype index) {
    return text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
}

}  // namespace

QString documentForm(QStringView text) {
    QString form;
    form.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); i += unitsAt(text, i)) {
        form.append(isBreak(text[i]) ? QChar(u'\n') : text[i]);
    }
    return form;
}

QString text(const QTextDocument& document) {
    QString raw = document.toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

Splice splice(const QString& exact, const QString& form) {
    const bool plain = !changesInDocument(exact);
    const QString old = plain ? exact : documentForm(exact);
    const qsizetype oldSize = old.size();
    const qsizetype newSize = form.size();
    const auto [prefix, suffix] = sharedEnds(old, form);
    // The document's positions back to the owner's: one per character, "\r\n" two units.
    qsizetype exactStart = prefix;
    qsizetype exactEnd = oldSize - suffix;
    if (!plain) {
        qsizetype position = 0;
        qsizetype index = 0;
        // With exact "a\r\nb" and form "a\nc", prefix is 2 and suffix 0: position 2 lies at index
        // 3, so before is "a\r\n" and inserted is "c". The start is tested before the end because
        // a pure insertion has both at one position.
        for (; index < exact.size(); index += unitsAt(exact, index), ++position) {
            if (position == prefix) {
                exactStart = index;
            }
            if (position == oldSize - suffix) {
                break;
            }
        }
        // The loop never tests the position after the last character, which is where an append
        // starts.
        if (prefix == oldSize) {
            exactStart = exact.size();
        }
        exactEnd = index;
    }
    return Splice{prefix, exact.left(exactStart), form.mid(prefix, newSize - suffix - prefix), exact.mid(exactEnd)};
}

SharedEnds sharedEnds(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    SharedEnds ends;
    while (ends.prefix < common && a[ends.prefix] == b[ends.prefix]) {
        ++ends.prefix;
    }
    // The suffix may use only what the prefix left, or the two would overlap: "aa" against "aaa"
    // gives prefix 2 and suffix 0.
    while (ends.suffix < common - ends.prefix && a[a.size() - 1 - ends.suffix] == b[b.size() - 1 - ends.suffix]) {
        ++ends.suffix;
    }
    return ends;
}

// A limit of zero or less means no limit. Only the inserted part is cut, so when the rest alone is
// too long, all of it goes and the whole stays over the limit.
bool limit(Splice& edit, qsizetype limit) {
    if (limit <= 0 || edit.inserted.isEmpty()) {
        return false;
    }
    const QString whole = edit.text();
    // No text of fewer UTF-16 units than the limit holds more characters.
    if (whole.size() <= limit) {
        return false;
    }
    const qsizetype count = text::graphemeCount(whole);
    if (count <= limit) {
        return false;
    }
    // Characters may join across the edit's ends, so the first guess is checked.
    qsizetype keep = std::max<qsizetype>(0, text::graphemeCount(edit.inserted) - (count - limit));
    QString kept = text::graphemePrefix(edit.inserted, keep);
    // With "ab" before, "cdef" inserted and a limit of 5, the count is 6 and the first guess keeps
    // 3, "cde". Each further pass gives up one more cluster.
    while (keep > 0 && text::graphemeCount(QString(edit.before + kept + edit.after)) > limit) {
        kept = text::graphemePrefix(edit.inserted, --keep);
    }
    edit.inserted = kept;
    return true;
}

}  // namespace orbly::EditorTextForm
