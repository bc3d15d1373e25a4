/*
 * Checks notes from their text to their file name: makeTitle() derives a title, NoteBook keeps a
 * short list with a selection, Scratchpad counts characters and words, and NoteExport makes a name
 * that can be created on disk. A character here is what a reader sees as one, so a family emoji or
 * a flag counts once however many code units it has. The fixture installs an English bundle before
 * each test, since expected words such as "New Note" are compared literally.
 */
#include "kit/foundation/l10n.h"
#include "kit/notes/note.h"
#include "kit/notes/note_book.h"
#include "kit/notes/note_export.h"
#include "kit/notes/scratchpad.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

namespace orbly {
namespace {

class NoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"),
                                                     QLocale(QLocale::English, QLocale::UnitedStates), nullptr));
    }

    static QString repeated(const QString& piece, qsizetype times) { return piece.repeated(times); }
};

// Ids are random, so a test can recognise a note by its text, which is its index in the list.
std::vector<Note> makeNotes(int count) {
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i) {
        notes.emplace_back(Uuid::random(), QString::number(i));
    }
    return notes;
}

// --- titles ---------------------------------------------------------------------------

TEST_F(NoteTest, TitleTable) {
    const QString fifty = QStringLiteral("abcdefghij").repeated(5);
    // With a limit of 40, fifty letters become 39 and an ellipsis, because the ellipsis counts
    // too. Lines with nothing but blanks or heading marks are skipped. A quote mark is removed
    // after a bullet, but a bullet after a quote mark stays, as in "> - keeps the dash".
    const struct {
        QString text;
        QString title;
    } cases[] = {
        {QStringLiteral("\n\n  # Shopping list\nmilk"), QStringLiteral("Shopping list")},
        {QStringLiteral("- [x] Call Anna\nlater"), QStringLiteral("Call Anna")},
        {QStringLiteral("\t* [ ]   Buy bread  "), QStringLiteral("Buy bread")},
        {QStringLiteral("* > quoted"), QStringLiteral("quoted")},
        {QStringLiteral("- > both"), QStringLiteral("both")},
        {QStringLiteral("> - keeps the dash"), QStringLiteral("- keeps the dash")},
        {QStringLiteral("### \u00a0Spaced\u2003"), QStringLiteral("Spaced")},
        {QStringLiteral("  \n###\n\t\n#"), QStringLiteral("New Note")},
        {QStringLiteral("\v\f\u2028\u2029Title\rnext"), QStringLiteral("Title")},
        {fifty, fifty.first(39) + QChar(0x2026)},
        {QString(), QStringLiteral("New Note")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Note::makeTitle(c.text, 40), c.title) << c.text.toStdString();
    }
}

TEST_F(NoteTest, TitleCutCountsCharactersNotUnits) {
    // Family emoji (one character of several code points) and a flag.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString text = family.repeated(5) + QStringLiteral("🇩🇪");
    // The text is 6 characters in 59 UTF-16 units, so a cut by units could split an emoji. At
    // limit 5 one place goes to the ellipsis and 4 families stay; at limit 0 the ellipsis still
    // comes back.
    EXPECT_EQ(Note::makeTitle(text, 6), text);
    EXPECT_EQ(Note::makeTitle(text, 5), family.repeated(4) + QChar(0x2026));
    EXPECT_EQ(Note::makeTitle(QStringLiteral("abc"), 0), QString(QChar(0x2026)));
}

// --- note book ------------------------------------------------------------------------

TEST_F(NoteTest, BookNormalisesItsNotes) {
    NoteBook empty;
    ASSERT_EQ(empty.notes().size(), 1u);
    EXPECT_TRUE(empty.notes()[0].text.isEmpty());
    EXPECT_EQ(empty.selectedID(), empty.notes()[0].id);

    auto notes = makeNotes(12);
    notes[5].id = notes[2].id;  // a repeat: dropped, so notes 0-4 and 6-10 stay
    const Uuid dropped = notes[11].id;
    NoteBook book(notes, dropped);
    // The repeat is dropped before the limit of ten is applied, which then drops note 11; the
    // other way round nine notes would be left. The requested selection was note 11, so the first
    // note is selected instead.
    ASSERT_EQ(book.notes().size(), 10u);
    EXPECT_EQ(book.notes()[5].text, QStringLiteral("6"));
    EXPECT_EQ(book.notes()[9].text, QStringLiteral("10"));
    EXPECT_EQ(book.selectedID(), notes[0].id);
    EXPECT_EQ(NoteBook(notes, notes[4].id).selectedID(), notes[4].id);
}

TEST_F(NoteTest, BookHoldsTenNotesAtMost) {
    NoteBook book(makeNotes(9));
    EXPECT_TRUE(book.canAddNote());
    const auto added = book.addNote(u"tenth");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(book.selectedID(), *added);
    EXPECT_EQ(book.notes().back().text, QStringLiteral("tenth"));
    EXPECT_FALSE(book.canAddNote());

    const NoteBook before = book;
    EXPECT_EQ(book.addNote(u"eleventh"), std::nullopt);
    EXPECT_EQ(book, before);
}

TEST_F(NoteTest, TextsAreCutAtTheLimitCountingAnEmojiOnce) {
    const QString emoji = QStringLiteral("👍🏽");  // four UTF-16 units, one character
    // One character over the limit. The cut drops one "a" and keeps the emoji whole, so the result
    // has maxLength characters but maxLength + 3 units.
    const QString longText = emoji + QStringLiteral("a").repeated(Note::maxLength);
    NoteBook book;
    const auto id = book.addNote(longText);
    const QString cut = book.note(*id)->text;
    EXPECT_EQ(cut.size(), Note::maxLength - 1 + emoji.size());
    EXPECT_TRUE(cut.startsWith(emoji));

    const Uuid first = book.notes()[0].id;
    EXPECT_TRUE(book.setText(longText, first));
    EXPECT_EQ(book.note(first)->text, cut);
    // The return value tells whether the stored text changed, and the comparison comes after the
    // cut. An unknown id gives false as well.
    EXPECT_FALSE(book.setText(longText + QStringLiteral("more"), first));  // same after the cut
    EXPECT_FALSE(book.setText(u"x", Uuid::random()));
}

TEST_F(NoteTest, DeletingMovesTheSelection) {
    const auto notes = makeNotes(5);
    NoteBook book(notes, notes[2].id);
    // The note that moves into the deleted one's place is selected, here 3 after 2.
    book.deleteNote(notes[2].id);
    EXPECT_EQ(book.selectedID(), notes[3].id);

    book.select(notes[4].id);
    book.deleteNote(notes[4].id);
    EXPECT_EQ(book.selectedID(), notes[3].id);  // the new last note

    book.deleteNote(notes[0].id);
    EXPECT_EQ(book.selectedID(), notes[3].id);  // unselected: selection stays
    EXPECT_EQ(book.notes().size(), 2u);

    NoteBook single({Note(notes[0].id, u"only")});
    // Deleting the last remaining note empties it but keeps its id, so the book still has a note
    // and the selection stays valid.
    single.deleteNote(notes[0].id);
    ASSERT_EQ(single.notes().size(), 1u);
    EXPECT_EQ(single.notes()[0].id, notes[0].id);
    EXPECT_TRUE(single.notes()[0].text.isEmpty());
    EXPECT_EQ(single.selectedID(), notes[0].id);
}

TEST_F(NoteTest, SelectAdjacentWraps) {
    const auto notes = makeNotes(3);
    NoteBook book(notes);
    book.selectAdjacent(-1);
    EXPECT_EQ(book.selectedID(), notes[2].id);
    book.selectAdjacent(1);
    EXPECT_EQ(book.selectedID(), notes[0].id);
    book.selectAdjacent(7);
    EXPECT_EQ(book.selectedID(), notes[1].id);
    // Going −2 or 1 is the same step modulo 3, so the selection moves from 1 to 2. The minimum has
    // no positive counterpart, so code that negated the offset would overflow here.
    book.selectAdjacent(std::numeric_limits<qsizetype>::min());
    EXPECT_EQ(book.selectedID(), notes[2].id);  // the minimum is −2 modulo 3
}

// --- counts ---------------------------------------------------------------------------

TEST_F(NoteTest, CharacterAndWordCounts) {
    // The letter with its combining accent is one character and the flag's two code points are
    // another, so 6 units count as 2.
    EXPECT_EQ(Scratchpad::characterCount(u"e\u0301🇫🇷"), 2);
    EXPECT_EQ(Scratchpad::wordCount(u"  one\ttwo\n\nthree\u2003four  "), 4);
    EXPECT_EQ(Scratchpad::wordCount(u" \n\t "), 0);
    EXPECT_EQ(Scratchpad::wordCount(u""), 0);

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(Scratchpad::characterCountText(u"", us), QStringLiteral("0 characters"));
    EXPECT_EQ(Scratchpad::characterCountText(u"👩‍💻", us), QStringLiteral("1 character"));
    EXPECT_EQ(Scratchpad::characterCountText(QString(12345, u'a'), us), QStringLiteral("12,345 characters"));
}

// --- export names ---------------------------------------------------------------------

TEST_F(NoteTest, ExportNameTable) {
    // Of these 45 characters the name keeps 39, without the title's ellipsis. Characters such as
    // "/", "?", controls and the invisible joiner become "-". Dots and blanks at the ends are
    // removed, which leaves nothing of ". . ." and gives the fallback "Note.md".
    const QString fortyFive = QStringLiteral("abcdefghi ").repeated(4) + QStringLiteral("jklmn");
    const struct {
        QString text;
        QString name;
    } cases[] = {
        {QString(), QStringLiteral("Note.md")},
        {QStringLiteral("a/b:c"), QStringLiteral("a-b-c.md")},
        {QStringLiteral(". . ."), QStringLiteral("Note.md")},
        {QStringLiteral("Why? 100% <sure> | \"quoted\" \\ *"), QStringLiteral("Why- 100- -sure- - -quoted.md")},
        {QStringLiteral("..hidden.."), QStringLiteral("hidden.md")},
        {QStringLiteral("a\u200bb\u0007c"), QStringLiteral("a-b-c.md")},
        {QStringLiteral("👨‍👩‍👧"), QStringLiteral("👨-👩-👧.md")},
        {fortyFive, fortyFive.first(39).trimmed() + QStringLiteral(".md")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoteExport::fileName(Note(Uuid::random(), c.text)), c.name) << c.text.toStdString();
    }
}

// Names are cut to whole characters within the 255 bytes a Linux file name may have, and
// the file can be created.
TEST_F(NoteTest, ExportNamesFitAFileName) {
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");  // 8 bytes, one character
    QString accent = QStringLiteral("e");
    for (int i = 0; i < 150; ++i) {
        accent += QChar(0x0301);  // one character of 301 bytes
    }
    // ".md" takes 3 of the 255 bytes, so 252 are left. 31 flags need 248 and a 32nd would make
    // 256; after "Trip " 30 flags make 245 and one more 253. The accent character is too long by
    // itself, so it is left out whole, never cut inside.
    const struct {
        const char* what;
        QString text;
        QString name;
    } cases[] = {
        // 39 flags stay after the title's ellipsis: 312 bytes; 31 fit with ".md".
        {"forty flags", flag.repeated(40), flag.repeated(31) + QStringLiteral(".md")},
        {"flags after text", QStringLiteral("Trip ") + flag.repeated(40),
         QStringLiteral("Trip ") + flag.repeated(30) + QStringLiteral(".md")},
        {"one character too long for a name", accent, QStringLiteral("Note.md")},
        {"a short character after a long one", QStringLiteral("x") + accent, QStringLiteral("x.md")},
        {"three-byte letters fit whole", QStringLiteral("日本語").repeated(20),
         QStringLiteral("日本語").repeated(13) + QStringLiteral(".md")},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        const QString name = NoteExport::fileName(Note(Uuid::random(), c.text));
        EXPECT_EQ(name.toStdString(), c.name.toStdString()) << c.what;
        EXPECT_LE(name.toUtf8().size(), 255) << c.what;
        // Creating the file puts the name to the real file system, beyond the byte count above.
        QFile file(QString::fromStdString((dir.path() / name.toStdString()).string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << c.what << ": " << file.errorString().toStdString();
    }
}

}  // namespace
}  // namespace orbly
