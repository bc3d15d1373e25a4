/*
 * Checks the update feed's version comparison and parsing, the drawing of the update dot and the
 * text for the last check. The tests call functions on fixed input and share no state, so they can
 * run in any order. Feed items go through parse() first and then newestAbove(), which picks from
 * the parsed list.
 */
#include "corvana/updates/appcast.h"
#include "corvana/updates/last_checked_text.h"
#include "corvana/updates/update_badge.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(Appcast, ComparesDottedNumbers) {
    // The third value is the sign of a against b, and nullopt means the pair can't be compared.
    // Parts compare as numbers, so 2.10 beats 2.9, and a missing part counts as zero, so 2.1
    // equals 2.1.0.
    const std::vector<std::tuple<QString, QString, std::optional<int>>> cases = {
        {"2.10", "2.9", 1}, {"2.1", "2.1.0", 0}, {"2.1", "2.1.1", -1}, {"10", "9", 1},
        {"2.1b", "2.1", std::nullopt}, {"", "1", std::nullopt}, {"1..2", "1", std::nullopt}, {"-1", "1", std::nullopt},
    };
    for (const auto& [a, b, expected] : cases) {
        EXPECT_EQ(corvana::Appcast::compareVersions(a, b), expected) << a.toStdString() << " vs " << b.toStdString();
    }
}

TEST(Appcast, PicksTheNewestItemAboveTheBuild) {
    // The highest version, 210, is neither first nor last, so code that just took an end of the
    // list would fail.
    const QByteArray feed =
        "<rss version=\"2.0\" xmlns:c=\"https://corvana.app/xml-namespaces/updates\"><channel>"
        "<item><title>Old</title><c:version>190</c:version></item>"
        "<item><title>New</title><c:version>210</c:version><c:shortVersionString>2.1</c:shortVersionString>"
        "<link>file:///etc/passwd</link><description> Notes \n</description></item>"
        "<item><title>Broken</title><c:version>nine</c:version></item>"
        "<item><title>Newer</title><c:version>205</c:version><link>https://corvana.app/r</link></item>"
        "</channel></rss>";
    const auto items = corvana::Appcast::parse(feed);
    ASSERT_TRUE(items) << items.error().toStdString();
    // Four items go in and three come out: a version that is not a number drops its own item and
    // leaves the rest of the feed usable.
    ASSERT_EQ(items->size(), 3u);
    const auto newest = corvana::Appcast::newestAbove(*items, QStringLiteral("200"));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->title, QStringLiteral("New"));
    EXPECT_EQ(newest->displayVersionString, QStringLiteral("2.1"));
    // Whitespace around the description is trimmed.
    EXPECT_EQ(newest->notes, QStringLiteral("Notes"));
    EXPECT_FALSE(newest->releasePage.isValid()) << "only web pages are opened from the feed";
    // With "Broken" dropped, index 2 is "Newer". It has no short version, so its build number is
    // displayed instead.
    EXPECT_EQ((*items)[2].displayVersionString, QStringLiteral("205"));
    // Above is strict: an item equal to the running build is not an update.
    EXPECT_FALSE(corvana::Appcast::newestAbove(*items, QStringLiteral("210")));

    // Truncated XML, a different root element and an empty body are errors, not feeds with zero
    // items.
    for (const QByteArray& bad : {QByteArray("<rss><channel><item>"), QByteArray("<html/>"), QByteArray("")}) {
        EXPECT_FALSE(corvana::Appcast::parse(bad)) << bad.constData();
    }
}

TEST(CorvanaUpdateBadge, DotSizeAndPlace) {
    // The dot doesn't scale with the picture: heights 16 and 22 both give 6.
    const std::vector<std::pair<qreal, qreal>> cases = {{16, 6}, {13, 5}, {22, 6}, {10, 5}};
    for (const auto& [height, diameter] : cases) {
        EXPECT_EQ(corvana::CorvanaUpdateBadge::dotDiameter(height), diameter) << height;
    }
    // The dot touches the top right corner, so x is 16 - 6 = 10.
    EXPECT_EQ(corvana::CorvanaUpdateBadge::dotRect(QRectF(0, 0, 16, 16)), QRectF(10, 0, 6, 6));
}

TEST(CorvanaUpdateBadge, CutsAClearRingAroundTheDot) {
    // A fully opaque 16-point picture at 4 pixels per point.
    QImage base(64, 64, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::white);
    // 64 pixels for 16 points gives the factor 4 used below. The ring sample at 9.4 points is
    // 37.6, rounded to column 38.
    const QImage image = corvana::CorvanaUpdateBadge::badged(base, 16);
    ASSERT_EQ(image.size(), base.size());
    // The dot is 6 points at the top right: its centre (13, 3) points is drawn.
    EXPECT_EQ(image.pixelColor(13 * 4, 3 * 4), QColor(Qt::black));
    // The ring 0.6 points outside the dot's left edge is clear.
    EXPECT_EQ(image.pixelColor(qRound(9.4 * 4), 3 * 4).alpha(), 0);
    // Outside the ring the picture is untouched.
    EXPECT_EQ(image.pixelColor(32, 3 * 4), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2 * 4, 12 * 4), QColor(Qt::white));

    // The painter's composition mode is left as it was.
    QImage other(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&other);
    // Multiply is not QPainter's default, so resetting to the default instead of restoring the
    // mode would be noticed.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    corvana::CorvanaUpdateBadge::drawDot(painter, QRectF(0, 0, 16, 16));
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Multiply);
}

TEST(LastCheckedText, NeverOrTheMediumDateAndShortTime) {
    EXPECT_EQ(corvana::lastCheckedText(std::nullopt), QStringLiteral("Last checked: never"));
    const QDateTime when = QDateTime(QDate(2026, 12, 17), QTime(21, 5), Qt::UTC);
    // Passing the locale and time zone keeps the result independent of the machine's settings.
    const QString text = corvana::lastCheckedText(when, "en_US", QTimeZone("UTC"));
    // ICU's medium date and short time for English: "Dec 17, 2026, 9:05 PM" (the space
    // before PM is a narrow no-break space in newer data).
    EXPECT_TRUE(text.startsWith(QStringLiteral("Last checked: Dec 17, 2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("9:05"))) << text.toStdString();
    // Berlin is one hour ahead of UTC in December, so 21:05 becomes 22:05 on the same date.
    const QString german = corvana::lastCheckedText(when, "de_DE", QTimeZone("Europe/Berlin"));
    EXPECT_TRUE(german.contains(QStringLiteral("17.12.2026"))) << german.toStdString();
    EXPECT_TRUE(german.contains(QStringLiteral("22:05"))) << german.toStdString();
}

}  // namespace
