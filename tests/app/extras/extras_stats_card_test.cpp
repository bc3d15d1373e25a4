/*
 * Drives the statistics and translation cards offscreen and reads text, size, colour and
 * visibility back from Quick items found by object name. A statistics test hands a Glance to the
 * shown card's model and lets the scene settle before it compares. The translation tests reuse
 * that overlay with a job on fake services, whose background work waits in a queue until drain()
 * runs it, so states in between can be checked. The sparkline geometry is tested without a scene.
 */
#include "app/extras/extras_stats_card.h"
#include "app/extras/extras_translation.h"
#include "tests/app/extras/extras_fixture.h"
#include "tests/app/extras/translation_fakes.h"

#include <QLocale>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using SystemStats::Disk;
using SystemStats::Glance;
using SystemStats::Memory;
using testing::OverlayFixture;

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// The statistics and translation cards as the overlay shows them, offscreen, in en_US.
class ExtrasStatsCardTest : public ::testing::Test, public OverlayFixture {
protected:
    // The default locale is process-wide. It is set before a test body calls make(), because
    // expected texts such as "1.3 MB/s" and "To French" are written for en_US, and the destructor
    // puts the C locale back for the tests that follow.
    ExtrasStatsCardTest() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    ~ExtrasStatsCardTest() override { QLocale::setDefault(QLocale::c()); }

    // The card has to be shown before its glance is set, since stats() comes from the model of the
    // card on display and is null for a colour card. Later calls in one test work on the same
    // overlay.
    void showStats(const Glance& glance) {
        if (!overlay) {
            make();
        }
        overlay->show(ExtrasCard::statsCard());
        overlay->cardModel()->stats()->setGlance(glance);
        settle();
    }
    // The three rows use the same child names, so the search starts at the row and not at the
    // overlay.
    QQuickItem* inRow(const char* row, const char* name) const {
        return find(item(row), QString::fromLatin1(name));
    }
    QString value(const char* row) const {
        QQuickItem* found = inRow(row, "statsRowValue");
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // The fill's share of the row's width.
    double filled(const char* row) const {
        // A missing item gives -1, which no real share equals, so it can't pass for an empty bar
        // at 0.
        QQuickItem* fill = inRow(row, "meterFill");
        return fill ? fill->width() / item(row)->width() : -1;
    }
    QColor fillColor(const char* row) const {
        QQuickItem* fill = inRow(row, "meterFill");
        return fill ? fill->property("color").value<QColor>() : QColor();
    }
    double meterOpacity(const char* row) const {
        QQuickItem* meter = inRow(row, "statsRowMeter");
        return meter ? meter->opacity() : -1;
    }
    static QColor white85() {
        QColor white(Qt::white);
        white.setAlphaF(0.85f);
        return white;
    }
};

TEST_F(ExtrasStatsCardTest, TheCpuRowTurnsToTheAccentAboveEightyPercent) {
    // 0.8 is the edge case: exactly eighty percent keeps the white fill.
    const struct {
        double cpu;
        const char* text;
        QColor color;
    } cases[] = {
        {0.37, "37%", white85()},
        {0.8, "80%", white85()},
        {0.85, "85%", NotchLook::accent()},
    };
    for (const auto& c : cases) {
        Glance glance;
        glance.cpu = c.cpu;
        showStats(glance);
        EXPECT_EQ(value("statsCpuRow"), QString::fromLatin1(c.text)) << c.cpu;
        EXPECT_NEAR(filled("statsCpuRow"), c.cpu, 1e-9) << c.cpu;
        EXPECT_EQ(fillColor("statsCpuRow"), c.color) << c.cpu;
        EXPECT_EQ(meterOpacity("statsCpuRow"), 1) << c.cpu;
    }
}

TEST_F(ExtrasStatsCardTest, MemoryAndDiskRows) {
    Glance glance;
    // In use is the sum of the last three figures: 8 + 3 + 1 = 12 GiB of 16, a share of 0.75.
    // Memory counts in steps of 1024 and the disk in steps of 1000: 120.6 billion free bytes round
    // to 121 GB, and (500 - 120.6) / 500 = 0.7588 of the bar is filled.
    glance.memory = Memory{16 * kGiB, 8 * kGiB, 3 * kGiB, 1 * kGiB};
    glance.disk = Disk(500'000'000'000, 120'600'000'000);
    showStats(glance);
    EXPECT_EQ(value("statsMemoryRow"), u"12 GB / 16 GB");
    EXPECT_NEAR(filled("statsMemoryRow"), 0.75, 1e-9);
    EXPECT_EQ(value("statsDiskRow"), u"121 GB free");
    EXPECT_NEAR(filled("statsDiskRow"), 0.7588, 1e-9);

    // More in use than there is: the total twice and a full bar, in the accent.
    glance.memory = Memory{16 * kGiB, 10 * kGiB, 5 * kGiB, 4 * kGiB};
    // A disk without a size: its free text over an empty bar.
    glance.disk = Disk(0, 0);
    // The parts add up to 10 + 5 + 4 = 19 GiB, so text and bar both have to be capped at 16. For
    // the disk a plain used / total would be 0 / 0, which is NaN and would fail the comparison
    // with 0.
    showStats(glance);
    EXPECT_EQ(value("statsMemoryRow"), u"16 GB / 16 GB");
    EXPECT_NEAR(filled("statsMemoryRow"), 1, 1e-9);
    EXPECT_EQ(fillColor("statsMemoryRow"), NotchLook::accent());
    EXPECT_EQ(value("statsDiskRow"), u"0 B free");
    EXPECT_EQ(filled("statsDiskRow"), 0);
    EXPECT_EQ(meterOpacity("statsDiskRow"), 1);
}

TEST_F(ExtrasStatsCardTest, MissingStatisticsShowTheDashOverDimmedEmptyBars) {
    // A default Glance leaves its figures unset, which the card has to tell apart from zero: an
    // unset disk shows the dash over a dimmed bar, a disk of zero bytes shows "0 B free" at full
    // opacity.
    showStats(Glance{});
    for (const char* row : {"statsCpuRow", "statsMemoryRow", "statsDiskRow"}) {
        EXPECT_EQ(value(row), u"\u2013") << row;
        EXPECT_EQ(filled(row), 0) << row;
        EXPECT_DOUBLE_EQ(meterOpacity(row), 0.4) << row;
    }
    EXPECT_EQ(find(item("statsDownload"), u"statsDownload"_qs)->property("title").toString(), u"\u2013");
    EXPECT_FALSE(item("sparklineShape")->isVisible());

    Glance glance;
    glance.download = 1'260'000;
    glance.upload = 999;
    showStats(glance);
    EXPECT_EQ(item("statsDownload")->property("title").toString(), u"1.3 MB/s");
    EXPECT_EQ(item("statsUpload")->property("title").toString(), u"999 B/s");
}

TEST_F(ExtrasStatsCardTest, TheHistoryLineDrawsFromTwoValues) {
    Glance glance;
    glance.cpuHistory = {0.5};
    showStats(glance);
    EXPECT_FALSE(item("sparklineShape")->isVisible());
    glance.cpuHistory = {0.5, 0.25};
    showStats(glance);
    EXPECT_TRUE(item("sparklineShape")->isVisible());
    // The newest value sits at the right edge, here x = 300. y grows downwards over a height of
    // 18, so a load of 0.25 lies at 18 * (1 - 0.25) = 13.5.
    const QVariantList points = item("statsSparkline")->property("points").toList();
    ASSERT_EQ(points.size(), 2);
    EXPECT_NEAR(points[1].toPointF().x(), 300, 1e-9);
    EXPECT_NEAR(points[1].toPointF().y(), 18 * 0.75, 1e-9);
}

TEST_F(ExtrasStatsCardTest, TheCardShowsWhatTheSamplerHasAndFollowsItsPublishing) {
    make();
    Glance glance;
    glance.cpu = 0.25;
    // Set without publishing, to show that a card takes the existing glance when it opens and
    // doesn't wait for the next one.
    stats->current = glance;
    overlay->show(ExtrasCard::statsCard());
    settle();
    EXPECT_EQ(value("statsCpuRow"), u"25%");
    glance.cpu = 0.5;
    stats->publish(glance);
    settle();
    EXPECT_EQ(value("statsCpuRow"), u"50%");

    // Another card's model takes no glance.
    overlay->show(testing::colorCard());
    stats->publish(Glance{});
    EXPECT_FALSE(overlay->cardModel()->stats());
}

TEST(StatsCardDrawingTest, SparklinePoints) {
    const auto xs = [](const QList<QPointF>& points) {
        QList<double> result;
        for (const QPointF& point : points) {
            result.append(point.x());
        }
        return result;
    };
    EXPECT_TRUE(StatsCardDrawing::sparkline({}, 290, 18).isEmpty());
    EXPECT_TRUE(StatsCardDrawing::sparkline({0.5}, 290, 18).isEmpty());
    // Two values: a short segment at the right edge.
    EXPECT_EQ(xs(StatsCardDrawing::sparkline({0.5, 0.5}, 290, 18)), (QList<double>{280, 290}));
    // Thirty span the width exactly; more keep the newest thirty.
    QList<double> thirtyOne(31, 0.5);
    // Points are 290 / 29 = 10 apart. The oldest value is 1, which would draw at y = 0, so a first
    // point at y = 9, from 0.5, shows that the oldest one was dropped.
    thirtyOne.first() = 1;
    const QList<QPointF> full = StatsCardDrawing::sparkline(thirtyOne, 290, 18);
    ASSERT_EQ(full.size(), 30);
    EXPECT_DOUBLE_EQ(full.first().x(), 0);
    EXPECT_DOUBLE_EQ(full.last().x(), 290);
    EXPECT_DOUBLE_EQ(full.first().y(), 9);

    const struct {
        double value;
        double y;
    } heights[] = {{-0.5, 18}, {0, 18}, {0.25, 13.5}, {1, 0}, {3, 0}, {std::nan(""), 18}};
    // The leading 0 supplies the second value that a line needs. Heights follow y = 18 * (1 -
    // value) with the value limited to 0 to 1: 0.25 gives 13.5, 3 ends at the top, and NaN lies at
    // the bottom like 0.
    for (const auto& h : heights) {
        EXPECT_DOUBLE_EQ(StatsCardDrawing::sparkline({0, h.value}, 290, 18).last().y(), h.y) << h.value;
    }
}

// The translation card over a job whose work the test drains.
class TranslationCardTest : public ExtrasStatsCardTest {
protected:
    // Each call destroys the job before it, so a reference from an earlier call must not be used
    // afterwards. The fakes are shared, so changing them also reaches a job already built, which
    // the retry test relies on.
    ExtrasTranslationJob& job(const QString& text, const QString& target) {
        ExtrasTranslationJob::Services services;
        services.apertium = apertium;
        services.detector = detector;
        services.background = [this](std::function<void()> task) { queued.push_back(std::move(task)); };
        services.log = [](const QString&) {};
        job_ = std::make_unique<ExtrasTranslationJob>(text, target, TranslateText::Source::selection, services);
        return *job_;
    }
    void showTranslation(ExtrasTranslationJob& job) {
        if (!overlay) {
            make();
        }
        overlay->show(ExtrasCard::translationCard(&job));
        settle();
    }
    void drain() {
        while (!queued.empty()) {
            // The batch is moved out before it runs, because a task that appends to queued would
            // otherwise invalidate the iteration. Settling after each batch lets results arrive
            // that may queue more work, and the loop goes on until a round leaves nothing behind.
            auto tasks = std::move(queued);
            queued.clear();
            for (auto& task : tasks) {
                task();
            }
            settle();
        }
        settle();
    }
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    std::shared_ptr<testing::FakeApertium> apertium = std::make_shared<testing::FakeApertium>();
    std::shared_ptr<testing::FakeDetector> detector = std::make_shared<testing::FakeDetector>();
    std::vector<std::function<void()>> queued;
    // Declared last and so destroyed first, while the queue that its background callback appends
    // to still exists.
    std::unique_ptr<ExtrasTranslationJob> job_;
};

TEST_F(TranslationCardTest, TheTargetIsNamedAsTheLocaleNamesItOrAsItself) {
    detector->language = QStringLiteral("es");
    const struct {
        const char* target;
        const char* title;
        const char* message;
    } cases[] = {
        {"fr", "To French", "Install the apertium package for French to translate on this computer."},
        {"qqq", "To qqq", "This language pair isn't available on this computer."},
    };
    for (const auto& c : cases) {
        auto& translation = job(QStringLiteral("La casa es grande."), QString::fromLatin1(c.target));
        showTranslation(translation);
        EXPECT_TRUE(shown("translationProgress")) << c.target;
        translation.start();
        drain();
        EXPECT_EQ(text("cardHeaderTitle"), QString::fromLatin1(c.title)) << c.target;
        const char* shownText = translation.phase() == ExtrasTranslationJob::Phase::needsDownload
                                    ? "translationNeedsDownloadText"
                                    : "translationFailure";
        EXPECT_EQ(text(shownText), QString::fromUtf8(c.message)) << c.target;
        EXPECT_FALSE(shown("translationProgress")) << c.target;
    }
    // These look at the last case, qqq: an unavailable pair offers no retry, unlike the missing
    // English to Spanish pair in the test of the retry button.
    EXPECT_TRUE(shown("translationFailure"));
    EXPECT_FALSE(shown("translationRetry"));
}

TEST_F(TranslationCardTest, TheResultIsSelectablePlainTextThatScrollsPastTwoHundredPoints) {
    detector->language = QStringLiteral("en");
    apertium->modes = {QStringLiteral("eng-spa")};
    auto& translation = job(QStringLiteral("<b>The house</b> is big."), QStringLiteral("es"));
    showTranslation(translation);
    translation.start();
    drain();
    ASSERT_TRUE(shown("translationDone"));
    EXPECT_EQ(text("cardHeaderTitle"), u"English \u2192 Spanish");
    QQuickItem* result = item("translationResult");
    EXPECT_EQ(result->property("text").toString(), u"[eng-spa] <b>The house</b> is big.");
    EXPECT_EQ(result->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(result->property("selectByMouse").toBool());
    const double shortHeight = item("translationResultScroll")->height();
    EXPECT_LT(shortHeight, 200);
    EXPECT_GT(shortHeight, 0);
    EXPECT_FALSE(shown("translationScrollIndicator"));

    // 18 characters repeated 80 times make 1440, enough to pass the limit: the view stays at
    // exactly 200 while contentHeight exceeds it.
    auto& longer = job(QString(QStringLiteral("The house is big. ")).repeated(80), QStringLiteral("es"));
    showTranslation(longer);
    longer.start();
    drain();
    EXPECT_EQ(item("translationResultScroll")->height(), 200);
    EXPECT_GT(item("translationResultScroll")->property("contentHeight").toDouble(), 200);
    EXPECT_TRUE(shown("translationScrollIndicator"));
}

TEST_F(TranslationCardTest, TryAgainFromTheMissingPairReachesTheResult) {
    detector->language = QStringLiteral("en");
    auto& translation = job(QStringLiteral("The house is big."), QStringLiteral("es"));
    showTranslation(translation);
    translation.start();
    drain();
    ASSERT_TRUE(shown("translationRetry"));
    // The mode is added after the first attempt has ended, so the retry has to look the modes up
    // again and can't reuse the earlier answer.
    apertium->modes = {QStringLiteral("eng-spa")};
    QMetaObject::invokeMethod(item("translationRetry"), "clicked");
    settle();
    // settle() doesn't run the queue, so the retried job is still busy here.
    EXPECT_TRUE(shown("translationProgress"));
    drain();
    EXPECT_TRUE(shown("translationDone"));
}

}  // namespace
}  // namespace orbly
