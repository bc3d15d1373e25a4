#include "kit/dictation/dictation_insertion.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

using Route = DictationInsertionRoute;
using Chunk = DictationTypingChunks::Chunk;

// The rows overlap on purpose, because the order of the checks is what they pin. Secure input or a
// secure role or subrole refuses before trust is looked at, missing trust comes next, and a remote
// app is decided before browser, category and role. The first row, for example, is trusted and
// remote with a plain text area, and still has to refuse.
TEST(DictationInsertionPolicy, Routes) {
    const std::optional<QString> none;
    const QString secure = QStringLiteral("AXSecureTextField");
    const QString area = QStringLiteral("AXTextArea");
    const QString rdp = QStringLiteral("com.microsoft.rdc.macos");
    const struct {
        const char* why;
        bool secureInput;
        std::optional<QString> role;
        std::optional<QString> subrole;
        bool trusted;
        // Compared without regard to case: "COM.UTMapp.UTM" has to count as a remote app and
        // "Net.KovidGoyal.Kitty" as a paste app.
        std::optional<QString> bundleID;
        // With the same text area role, a browser gets a plain paste where the mail app is first
        // tried through accessibility.
        bool browser;
        AppCategory category;
        // Decides between typing and pasting for a remote app. The limit is inclusive: 2000 is
        // typed, 2001 is pasted.
        qsizetype length;
        Route route;
    } cases[] = {
        {"secure input, even remote", true, area, none, true, rdp, false, AppCategory::other, 5, Route::refuseSecure},
        {"secure role without trust", false, secure, none, false, none, false, AppCategory::other, 5, Route::refuseSecure},
        {"secure subrole", false, area, secure, true, none, false, AppCategory::other, 5, Route::refuseSecure},
        {"other subrole without trust", false, area, QStringLiteral("AXSearchField"), false, none, false,
         AppCategory::other, 5, Route::needsAccessibility},
        {"no trust, no role", false, none, none, false, none, false, AppCategory::other, 5, Route::needsAccessibility},
        {"remote at the limit", false, area, none, true, rdp, false, AppCategory::other, 2000, Route::type},
        {"remote past the limit", false, area, none, true, rdp, false, AppCategory::other, 2001, Route::paste},
        {"remote in any case", false, none, none, true, QStringLiteral("COM.UTMapp.UTM"), true, AppCategory::code, 1,
         Route::type},
        {"browser text area", false, area, none, true, QStringLiteral("org.mozilla.firefox"), true, AppCategory::other, 5,
         Route::paste},
        {"code category", false, area, none, true, QStringLiteral("org.example.ide"), false, AppCategory::code, 5,
         Route::paste},
        {"paste app in mixed case", false, area, none, true, QStringLiteral("Net.KovidGoyal.Kitty"), false,
         AppCategory::other, 5, Route::paste},
        {"mail text area", false, area, none, true, QStringLiteral("org.gnome.Evolution"), false, AppCategory::email, 5,
         Route::accessibilityThenPaste},
        {"combo box", false, QStringLiteral("AXComboBox"), none, true, none, false, AppCategory::other, 5,
         Route::accessibilityThenPaste},
        {"another role", false, QStringLiteral("AXGroup"), none, true, QStringLiteral("org.example"), false,
         AppCategory::docs, 5, Route::paste},
        {"no role", false, none, none, true, none, false, AppCategory::other, 5, Route::paste},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationInsertionPolicy::route(c.secureInput, c.role, c.subrole, c.trusted, c.bundleID, c.browser,
                                                  c.category, c.length),
                  c.route)
            << c.why;
    }
    // The sizes are pinned, so adding or removing an app in either list means changing the number
    // here as well.
    EXPECT_EQ(DictationInsertionPolicy::remoteApps().size(), 7);
    EXPECT_EQ(DictationInsertionPolicy::pasteApps().size(), 21);
}

// Leading spaces in the text are dropped first, then spacing is rebuilt from what surrounds it.
// After "a", "  word" becomes " word ", while ", then" gets no space in front because it opens
// with punctuation. Text that ends in a line break or tab gets no space behind it.
TEST(DictationSpacing, SpacesAroundTheText) {
    const std::optional<QString> letter = QStringLiteral("a");
    const struct {
        const char* text;
        // What stands before the insertion point. It is a string and not one QChar because a
        // single visible character can take several code units, as the emoji row shows. With
        // nullopt, no space is put in front.
        std::optional<QString> previous;
        // The value nullopt means there is nothing to insert, as for empty text or spaces alone;
        // it is distinct from an empty string.
        std::optional<QString> result;
    } cases[] = {
        {"  word", letter, QStringLiteral(" word ")},
        {", then", letter, QStringLiteral(", then ")},
        {"word\n", letter, QStringLiteral(" word\n")},
        {"\u3002next", letter, QString::fromUtf8("。next ")},
        {"\u2026and", letter, QString::fromUtf8("…and ")},
        {"word", QStringLiteral(" "), QStringLiteral("word ")},
        {"word", QStringLiteral("\n"), QStringLiteral("word ")},
        {"word", QStringLiteral("\u2029"), QStringLiteral("word ")},
        {"word", std::nullopt, QStringLiteral("word ")},
        {"word\t", letter, QStringLiteral(" word\t")},
        {"\tword", letter, QStringLiteral(" \tword ")},  // only U+0020 is dropped
        {"👍 ok", QString::fromUtf8("👩‍💻"), QString::fromUtf8(" 👍 ok ")},
        {"   ", letter, std::nullopt},
        {"", letter, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationSpacing::apply(QString::fromUtf8(c.text), c.previous), c.result) << c.text;
    }
}

// Builds an expected chunk list in which a null pointer stands for a line break, so {"ab",
// nullptr, "cd"} reads in typing order.
std::vector<Chunk> texts(std::initializer_list<const char*> parts) {
    std::vector<Chunk> out;
    for (const char* part : parts) {
        out.push_back(part == nullptr ? Chunk::newline() : Chunk::textOf(QString::fromUtf8(part)));
    }
    return out;
}

TEST(DictationTypingChunks, SplitsByUnitsAndLineBreaks) {
    const QString letters45(45, u'x');
    // A surrogate pair, two UTF-16 units. After 19 letters it would reach 21 units and moves whole
    // into the next chunk; after 18 it makes exactly 20 and stays.
    const QString emoji = QString::fromUtf8("😀");
    const struct {
        QString text;
        std::vector<Chunk> chunks;
    } cases[] = {
        {letters45, {Chunk::textOf(QString(20, u'x')), Chunk::textOf(QString(20, u'x')), Chunk::textOf(QString(5, u'x'))}},
        {QStringLiteral("ab\ncd"), texts({"ab", nullptr, "cd"})},
        {QStringLiteral("a\n\nb"), texts({"a", nullptr, nullptr, "b"})},
        {QStringLiteral("a\r\nb"), texts({"a", nullptr, "b"})},
        {QStringLiteral("ab\n"), texts({"ab", nullptr})},
        {QString(19, u'x') + emoji, {Chunk::textOf(QString(19, u'x')), Chunk::textOf(emoji)}},
        {QString(18, u'x') + emoji, {Chunk::textOf(QString(18, u'x') + emoji)}},
        {QString(), {}},
    };
    // The arguments after the text are the most UTF-16 units in one chunk and the most characters
    // typed in all. 45 letters give 20, 20 and 5, and "\r\n" counts as one line break, not two.
    for (const auto& c : cases) {
        EXPECT_EQ(DictationTypingChunks::split(c.text, 20, 2000), c.chunks) << c.text.toStdString();
    }
    // A character longer than the run forms a chunk of its own.
    const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
    // The family is four surrogate pairs with three joiners, 11 units against a run of 4. Cutting
    // it at the limit would type separate people or half a pair.
    EXPECT_EQ(DictationTypingChunks::split(QStringLiteral("ab") + family + QStringLiteral("c"), 4, 2000),
              (std::vector{Chunk::textOf(QStringLiteral("ab")), Chunk::textOf(family), Chunk::textOf(QStringLiteral("c"))}));
    // Only the first 2000 characters are typed.
    QString typed;
    int units = 0;
    // Of 2500 characters the first 2000 remain: all 1250 of the first letter and 750 of the
    // second. Rejoining the chunks also shows that none is lost or reordered at a boundary.
    for (const Chunk& chunk : DictationTypingChunks::split(QString(1250, u'é') + QString(1250, u'e'), 20, 2000)) {
        typed += chunk.text;
        units = std::max(units, static_cast<int>(chunk.text.size()));
    }
    EXPECT_EQ(typed, QString(1250, u'é') + QString(750, u'e'));
    EXPECT_LE(units, 20);
}

// The inserter's side of pastes: the clipboard is a text with a change count that every
// write moves, and a snapshot is that text.
struct Paster {
    QString text = QStringLiteral("user's text");
    // The starting value is arbitrary, as only equality with the marked count matters. The first
    // paste moves it to 11.
    std::int64_t changeCount = 10;
    // Counts how often the queue asked for a snapshot, which shows whether it took the clipboard
    // for its own or for the user's.
    int snapshots = 0;
    DictationClipboardRestoreQueue<QString> queue;

    // Serves dictated text and user copies alike. Just the markOurs call that follows in begin
    // tells the two apart.
    void write(const QString& value) {
        text = value;
        ++changeCount;
    }
    // Snapshot (when the queue asks), write the dictated text, mark it ours.
    void begin(const QString& dictated) {
        // Has to come before the write, since a snapshot taken afterwards would hold the dictated
        // text and the user's content would be lost. The count passed in lets the queue see
        // whether its own last write is still there.
        queue.willPaste(changeCount, [this] {
            ++snapshots;
            return text;
        });
        write(dictated);
        // The count is read after the write, so the mark names the state that the write produced.
        queue.markOurs(changeCount);
    }
    std::optional<QString> end() { return queue.pasteFinished(changeCount); }
};

TEST(DictationClipboardRestoreQueue, OnePasteRestoresTheClipboard) {
    Paster paster;
    paster.begin(QStringLiteral("dictated"));
    EXPECT_EQ(paster.queue.inFlight(), 1);
    EXPECT_EQ(paster.end(), QStringLiteral("user's text"));
    EXPECT_EQ(paster.queue.inFlight(), 0);
    EXPECT_EQ(paster.queue.saved(), std::nullopt);
    EXPECT_EQ(paster.queue.lastOurs(), std::nullopt);
    // Unmatched: nothing, no change.
    EXPECT_EQ(paster.end(), std::nullopt);
    EXPECT_EQ(paster.queue.inFlight(), 0);
}

// The paste marks 11 and the copy moves the count to 12. The mismatch means the clipboard now
// belongs to the user, so the older snapshot is dropped, not restored over it.
TEST(DictationClipboardRestoreQueue, AUserCopyDuringThePasteStays) {
    Paster paster;
    paster.begin(QStringLiteral("dictated"));
    paster.write(QStringLiteral("copied meanwhile"));
    EXPECT_EQ(paster.end(), std::nullopt);
    EXPECT_EQ(paster.queue.saved(), std::nullopt);
}

// A second snapshot here would save "first" as if it were the user's text. The first end has to
// return nothing, because the second paste may still need the clipboard.
TEST(DictationClipboardRestoreQueue, OverlappingPastesRestoreOnceAfterTheLast) {
    Paster paster;
    paster.begin(QStringLiteral("first"));
    paster.begin(QStringLiteral("second"));  // the clipboard is still ours: no new snapshot
    EXPECT_EQ(paster.snapshots, 1);
    EXPECT_EQ(paster.end(), std::nullopt);
    EXPECT_EQ(paster.queue.inFlight(), 1);
    EXPECT_EQ(paster.end(), QStringLiteral("user's text"));
}

// The first paste marks 11 and the user's copy makes it 12, so the second begin sees a foreign
// count and replaces the snapshot. Its own write is 13, which still matches at the last end.
TEST(DictationClipboardRestoreQueue, AUserCopyBetweenPastesIsTheOneRestored) {
    Paster paster;
    paster.begin(QStringLiteral("first"));
    paster.write(QStringLiteral("user's new copy"));
    paster.begin(QStringLiteral("second"));
    EXPECT_EQ(paster.snapshots, 2);
    EXPECT_EQ(paster.end(), std::nullopt);
    EXPECT_EQ(paster.end(), QStringLiteral("user's new copy"));
}

TEST(DictationClipboardRestore, MarkersAndTheRestoreTest) {
    EXPECT_EQ(DictationClipboardRestore::markerTypes(),
              (QStringList{QStringLiteral("org.nspasteboard.TransientType"), QStringLiteral("org.nspasteboard.ConcealedType")}));
    EXPECT_EQ(DictationClipboardRestore::restoreMarkerTypes(), QStringList{QStringLiteral("org.nspasteboard.TransientType")});
    // Equal counts allow the restore. A count that has moved on, or no marked count at all,
    // forbids it.
    EXPECT_TRUE(DictationClipboardRestore::shouldRestore(4, 4));
    EXPECT_FALSE(DictationClipboardRestore::shouldRestore(5, 4));
    EXPECT_FALSE(DictationClipboardRestore::shouldRestore(4, std::nullopt));
}

}  // namespace
}  // namespace orbly
