// The owner's exact text across edits of a QTextDocument, which holds every line break as
// a paragraph, and the cut of an edit that passes a length limit.
#include "app/shell/editor_text_form.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(EditorTextForm, TheDocumentFormIsWhatADocumentGivesBack) {
    // Checked against the document itself, so the form follows Qt and not a guess.
    for (const QString& text : {QStringLiteral("a\r\nb\rc\nd\u2029e\u2028f\u00A0g"), QStringLiteral("\r\r\n\n"),
                                QStringLiteral("x\uFDD0y\uFDD1z\u000Bw"), QString()}) {
        QTextDocument document;
        QTextCursor(&document).insertText(text);
        QString back = document.toRawText();
        back.replace(QChar::ParagraphSeparator, u'\n');
        EXPECT_EQ(EditorTextForm::documentForm(text), back) << text.toStdString();
        EXPECT_EQ(EditorTextForm::text(document), back) << text.toStdString();
    }
}

TEST(EditorTextForm, OnlyTheEditedSpanTakesTheDocumentsText) {
    const struct {
        const char* name;
        QString exact;
        QString form;  // the document after the edit
        QString expected;
    } cases[] = {
        {"typed at the end", QStringLiteral("a\r\nb\u2029c\rd"), QStringLiteral("a\nb\nc\ndx"),
         QStringLiteral("a\r\nb\u2029c\rdx")},
        {"typed after a break", QStringLiteral("a\r\nb"), QStringLiteral("a\nxb"), QStringLiteral("a\r\nxb")},
        {"a break taken out", QStringLiteral("a\r\nb"), QStringLiteral("ab"), QStringLiteral("ab")},
        {"a break put in after one", QStringLiteral("a\r\nb"), QStringLiteral("a\n\nb"), QStringLiteral("a\r\n\nb")},
        {"a break replaced", QStringLiteral("x\ry"), QStringLiteral("xZy"), QStringLiteral("xZy")},
        {"everything replaced", QStringLiteral("a\r\nb"), QStringLiteral("new"), QStringLiteral("new")},
        {"into nothing", QString(), QStringLiteral("abc"), QStringLiteral("abc")},
        {"all gone", QStringLiteral("a\r\n"), QString(), QString()},
        {"no change", QStringLiteral("a\r\n\u00A0"), QStringLiteral("a\n\u00A0"), QStringLiteral("a\r\n\u00A0")},
    };
    for (const auto& c : cases) {
        const EditorTextForm::Splice edit = EditorTextForm::splice(c.exact, c.form);
        EXPECT_EQ(edit.text(), c.expected) << c.name;
        EXPECT_EQ(EditorTextForm::documentForm(edit.text()), c.form) << c.name;
    }
}

TEST(EditorTextForm, TheLimitCutsWhatTheEditInserted) {
    const struct {
        const char* name;
        EditorTextForm::Splice edit;
        qsizetype limit;
        bool cut;
        QString inserted;
    } cases[] = {
        {"fits", {2, QStringLiteral("ab"), QStringLiteral("cd"), QString()}, 4, false, QStringLiteral("cd")},
        {"no limit", {2, QStringLiteral("ab"), QStringLiteral("cdef"), QString()}, 0, false, QStringLiteral("cdef")},
        {"the part that fits", {2, QStringLiteral("ab"), QStringLiteral("cdef"), QStringLiteral("z")}, 5, true,
         QStringLiteral("cd")},
        {"nothing fits", {1, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2, true, QString()},
        // Characters as the user sees them: a skin-toned thumb is one.
        {"emoji", {0, QString(), QStringLiteral("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D"), QString()}, 2,
         true, QStringLiteral("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD")},
        // An accent joins the letter before the edit: it takes no place of its own.
        {"joining", {1, QStringLiteral("e"), QStringLiteral("\u0301xyz"), QString()}, 2, true,
         QStringLiteral("\u0301x")},
        {"a deletion in a text past the limit", {1, QStringLiteral("a"), QString(), QStringLiteral("bcd")}, 2, false,
         QString()},
    };
    for (auto c : cases) {
        EXPECT_EQ(EditorTextForm::limit(c.edit, c.limit), c.cut) << c.name;
        EXPECT_EQ(c.edit.inserted, c.inserted) << c.name;
    }
}

}  // namespace
}  // namespace orbly
