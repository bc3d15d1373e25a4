/*
 * Pins down how names for shelf output files are formed. One step turns free text into a usable
 * file name, a second finds a name not yet taken in a folder, and small helpers give the output
 * folder and a name's extension. Whether a path is taken is asked through a predicate passed in,
 * so the cases need no real files.
 */
#include "kit/shelf/shelf_output_naming.h"

#include <QSet>

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(ShelfOutputNaming, SanitizeMakesASafeName) {
    // Separators, the line break and the zero-width space each become a dash. Trimming does not
    // repeat until nothing is left to trim: ". . name" loses its first dot and the space after it
    // but keeps the second dot. When nothing remains, as with " ... ", the fallback is used.
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("Report.pdf"), QStringLiteral("Report.pdf")},
        {QStringLiteral("a/b:c\\d"), QStringLiteral("a-b-c-d")},
        {QStringLiteral("line\nbreak\u200B"), QStringLiteral("line-break-")},
        {QStringLiteral("  ..hidden.txt \u3000"), QStringLiteral("hidden.txt")},
        // A tab is a control character: replaced before the spaces are trimmed.
        {QStringLiteral("a\tb\t"), QStringLiteral("a-b-")},
        {QStringLiteral(". . name"), QStringLiteral(". name")},
        {QStringLiteral(" ... "), QStringLiteral("Shortcut File")},
        {QString(), QStringLiteral("Shortcut File")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShelfOutputNaming::sanitize(c.input, QStringLiteral("Shortcut File")), c.expected)
            << c.input.toStdString();
    }
}

TEST(ShelfOutputNaming, SanitizeCutsLongNamesKeepingAShortExtension) {
    const QString longName = QString(250, QLatin1Char('x')) + QStringLiteral(".jpeg");
    const QString cut = ShelfOutputNaming::sanitize(longName, QString());
    // The stem pays for the cut: 195 x's plus the five characters of ".jpeg" make 200.
    EXPECT_EQ(cut.size(), 200);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("xx.jpeg")));
    // An extension longer than 16 characters is not kept.
    const QString odd = QString(250, QLatin1Char('y')) + QLatin1Char('.') + QString(20, QLatin1Char('e'));
    EXPECT_EQ(ShelfOutputNaming::sanitize(odd, QString()), QString(200, QLatin1Char('y')));
    // Characters, not code units: an emoji with a modifier counts once.
    const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD");
    QString many;
    for (int i = 0; i < 210; ++i) {
        many += emoji;
    }
    // Each emoji here takes four UTF-16 units, so 200 of them give a size of 800.
    EXPECT_EQ(ShelfOutputNaming::sanitize(many, QString()).size(), 200 * emoji.size());
}

TEST(ShelfOutputNaming, UniqueURLNumbersTakenNames) {
    QSet<QString> taken{QStringLiteral("/out/Archive.zip"), QStringLiteral("/out/Archive 2.zip"),
                        QStringLiteral("/out/Notes")};
    const auto exists = [&taken](const QString& path) { return taken.contains(path); };
    // Numbers start at 2 and go before the extension, so 3 is the first one free.
    EXPECT_EQ(ShelfOutputNaming::uniqueURL(QStringLiteral("Archive.zip"), QStringLiteral("/out"), exists),
              QStringLiteral("/out/Archive 3.zip"));
    // The folder's trailing slash must not be doubled in the result.
    EXPECT_EQ(ShelfOutputNaming::uniqueURL(QStringLiteral("Notes"), QStringLiteral("/out/"), exists),
              QStringLiteral("/out/Notes 2"));
    EXPECT_EQ(ShelfOutputNaming::uniqueURL(QStringLiteral("Free.txt"), QStringLiteral("/out"), exists),
              QStringLiteral("/out/Free.txt"));
    // Every numbered name taken: a UUID takes the number's place.
    const QString last = ShelfOutputNaming::uniqueURL(QStringLiteral("Full.txt"), QStringLiteral("/out"),
                                                      [](const QString&) { return true; });
    EXPECT_TRUE(last.startsWith(QStringLiteral("/out/Full ")));
    EXPECT_TRUE(last.endsWith(QStringLiteral(".txt")));
    // A UUID's text form has 36 characters. The name is returned although the predicate calls it
    // taken too, which is what ends the search.
    EXPECT_EQ(last.size(), QStringLiteral("/out/Full .txt").size() + 36);
}

TEST(ShelfOutputNaming, OutputFolderAndExtensions) {
    EXPECT_EQ(ShelfOutputNaming::outputFolder(QStringLiteral("/home/u/.local/share")),
              QStringLiteral("/home/u/.local/share/Orbly/Shelf Output"));
    EXPECT_EQ(ShelfOutputNaming::pathExtension(u"a.tar.gz"), QStringLiteral("gz"));
    EXPECT_EQ(ShelfOutputNaming::pathExtension(u".profile"), QString());
    EXPECT_EQ(ShelfOutputNaming::pathExtension(u"name."), QString());
}

}  // namespace
}  // namespace orbly
