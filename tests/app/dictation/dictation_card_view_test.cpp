/*
 * Checks the dictation card as its real QML views draw it: texts, sizes, colours, animations,
 * buttons and what a screen reader is told. Tests put content up through the controller or write
 * the shared live state, then read properties from items found by object name. Changes that land
 * at once are read after settle(), while animated ones are polled with waitFor() until they reach
 * the exact end value. SetUp makes the controller with the QML engine before a test body runs.
 */
#include "corvana/ui/corvana_environment.h"
#include "kit/dictation/dictation_live_text.h"
#include "tests/app/dictation/dictation_card_fixture.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Content = DictationCardModel::Content;
using testing::cardNotchGeometry;
using testing::CardFixture;

// The card's views in the real panel, offscreen.
class DictationCardViewTest : public ::testing::Test, public CardFixture {
protected:
    void SetUp() override {
        model.setGeometry(cardNotchGeometry());
        make(true);
    }
    void show(const Content& content) {
        controller->show(content);
        settle();
    }
    void setLive(const char* final, const char* volatileText, bool truncated) {
        // Starts from a fresh value, so a part passed as empty clears what the previous call set.
        DictationLiveText text;
        text.final = QString::fromUtf8(final);
        text.volatileText = QString::fromUtf8(volatileText);
        text.truncated = truncated;
        live.setLiveText(text);
        settle();
    }
    // A missing item gives an invalid QVariant, which converts to false, 0 or an empty string, so
    // tests that go on to use an item check its pointer first.
    QVariant prop(const char* name, const char* property) const {
        QQuickItem* found = item(name);
        return found ? found->property(property) : QVariant();
    }
    QString accessible(const char* name, QAccessible::Text which) const {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item(name));
        // The marker keeps an item with no accessible interface apart from one whose text is
        // empty, which some checks expect.
        return face ? face->text(which) : QStringLiteral("<none>");
    }
    // Waits for the card's animations to land (real time, generous bound).
    bool waitFor(const std::function<bool()>& done) const { return QTest::qWaitFor(done, 20000); }
    // Gives scene coordinates, since QTest's mouse calls take positions relative to the window.
    QPoint centreOf(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint() : QPoint();
    }
};

TEST_F(DictationCardViewTest, TheLiveTextAsItIsRecognised) {
    show(Content::live());
    ASSERT_NE(controller->view(), nullptr);
    // Nothing yet: the placeholder, with nothing to read out.
    EXPECT_TRUE(prop("liveTextPlaceholder", "visible").toBool());
    EXPECT_EQ(prop("liveTextPlaceholder", "text").toString(), u"Listening…");
    EXPECT_EQ(accessible("dictationLiveTextBody", QAccessible::Name), u"Live dictation text");
    EXPECT_EQ(accessible("dictationLiveTextBody", QAccessible::Description), u"");

    // When the producer has cut the text, the view puts an ellipsis in front: "settled words" and
    // "still coming" are shown as "…settled words still coming". The spoken description leaves the
    // ellipsis out, and the dimmed part is just the volatile words.
    const struct {
        const char* name;
        const char* final;
        const char* volatileText;
        bool truncated;
        const char* shown;
        const char* dimmed;
        const char* spoken;
    } cases[] = {
        {"cut by its producer", "settled words", "still coming", true, "…settled words still coming", "still coming",
         "settled words still coming"},
        {"only a volatile part", "", "still coming", false, "still coming", "still coming", "still coming"},
        {"only a final part", "settled", "", false, "settled", "", "settled"},
    };
    for (const auto& c : cases) {
        setLive(c.final, c.volatileText, c.truncated);
        EXPECT_FALSE(prop("liveTextPlaceholder", "visible").toBool()) << c.name;
        EXPECT_EQ(prop("liveText", "shownText").toString(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(prop("liveText", "shownVolatile").toString(), QString::fromUtf8(c.dimmed)) << c.name;
        EXPECT_EQ(accessible("dictationLiveTextBody", QAccessible::Description), QString::fromUtf8(c.spoken)) << c.name;
    }
    // The volatile part is dimmer than the card's white.
    EXPECT_EQ(prop("liveText", "color").value<QColor>(), QColor(Qt::white));
    // Alpha is compared with a tolerance because a QColor stores its channels as integers, so 0.56
    // need not come back exactly.
    EXPECT_NEAR(prop("liveText", "volatileColor").value<QColor>().alphaF(), 0.56, 0.01);
}

TEST_F(DictationCardViewTest, ALongTextKeepsItsNewestWordsOnTwoLines) {
    show(Content::live());
    // Twenty copies of 19 characters, less the trailing space, make 379 characters, more than the
    // two lines hold. truncated stays false, so the ellipsis expected below comes from the view's
    // own fitting and not from the producer. The temporary byte array lives until setLive returns,
    // and setLive copies its text.
    setLive(QString(QStringLiteral("many settled words ").repeated(20)).trimmed().toUtf8().constData(), "the newest", false);
    EXPECT_EQ(prop("liveText", "lineCount").toInt(), 2);
    EXPECT_TRUE(prop("liveText", "ellipsis").toBool());
    EXPECT_TRUE(prop("liveText", "shownText").toString().endsWith(u"words the newest"));
    // The card's inner width: 360 less 16 on each side, the symbol and its 10-point gap.
    EXPECT_GT(prop("liveText", "width").toDouble(), 250);
    EXPECT_LT(prop("liveText", "width").toDouble(), 328);
}

TEST_F(DictationCardViewTest, TheConfirmCardNamesTheAppWhenItHasOne) {
    const struct {
        std::optional<QString> app;
        const char* subtitle;
    } cases[] = {
        {std::nullopt, "A link asked to start dictation."},
        {QStringLiteral("Firefox"), "A link asked to dictate into Firefox."},
        // An app's name is text from outside: never markup.
        {QStringLiteral("<b>Bold</b>"), "A link asked to dictate into <b>Bold</b>."},
    };
    for (const auto& c : cases) {
        show(Content::confirm(c.app));
        EXPECT_EQ(prop("confirmTitle", "text").toString(), u"Start dictation?");
        EXPECT_EQ(prop("confirmSubtitle", "text").toString(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(prop("confirmSubtitle", "textFormat").toInt(), 0);  // Text.PlainText
    }
    EXPECT_EQ(prop("cancelButton", "text").toString(), u"Cancel");
    EXPECT_EQ(prop("startButton", "text").toString(), u"Start");
}

TEST_F(DictationCardViewTest, TheCardScalesInFromUnderTheNotchAndFadesOut) {
    show(Content::live());
    QQuickItem* card = item("dictationCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->transformOrigin(), QQuickItem::Top);
    EXPECT_TRUE(waitFor([&] { return card->opacity() == 1 && card->scale() == 1; }));
    // Going out: an ease-out of 0.2 s to 0.96 and transparent.
    controller->hide();
    // There is no settle() before this: the animation must already be switched by the time hide()
    // returns.
    EXPECT_EQ(controller->view()->property("appearAnimation").toMap().value("duration").toInt(), 200);
    EXPECT_TRUE(waitFor([&] { return card->opacity() == 0 && card->scale() == 0.96; }));
    // Coming in: the spring.
    controller->show(Content::live());
    EXPECT_EQ(controller->view()->property("appearAnimation").toMap(),
              corvana::SoftGlassValues().spring(0.4, 0.86));
}

TEST_F(DictationCardViewTest, WithReduceMotionOnlyTheOpacityChangesQuickly) {
    show(Content::live());
    // Set on the view's own environment after the card is shown, so the exit that follows has to
    // pick up the change.
    corvana::CorvanaEnvironment::of(controller->view())->setReduceMotion(true);
    QQuickItem* card = item("dictationCard");
    ASSERT_TRUE(waitFor([&] { return card->opacity() == 1; }));
    controller->hide();
    EXPECT_EQ(controller->view()->property("appearAnimation").toMap().value("duration").toInt(), 150);
    // The scale is checked both as the fade starts and after it ends, since a change at either
    // point would be motion.
    EXPECT_EQ(card->scale(), 1);
    EXPECT_TRUE(waitFor([&] { return card->opacity() == 0; }));
    EXPECT_EQ(card->scale(), 1);
}

TEST_F(DictationCardViewTest, ASnapshotDrawsTheCardFullyShownWhileHidden) {
    show(Content::live());
    controller->hide();
    NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    settle();
    QQuickItem* card = item("dictationCard");
    // The controller still counts the card as hidden; it is the snapshot date that makes the view
    // draw it at full opacity and size.
    EXPECT_FALSE(controller->card().visible());
    // No animation: the values are there at once.
    EXPECT_EQ(card->opacity(), 1);
    EXPECT_EQ(card->scale(), 1);
}

TEST_F(DictationCardViewTest, TheButtonsBrightenUnderThePointerShrinkWhenPressedAndAnswer) {
    QStringList calls;
    // The answers only record their names and close nothing, so the same card can take Start and
    // then Cancel.
    controller->showConfirm(QStringLiteral("Firefox"), [&] { calls << "start"; }, [&] { calls << "cancel"; });
    settle();
    NotchPanel* window = panel();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitFor([&] { return item("dictationCard")->opacity() == 1; }));
    EXPECT_DOUBLE_EQ(prop("startButton", "fillOpacity").toDouble(), 0.92);
    EXPECT_DOUBLE_EQ(prop("cancelButton", "fillOpacity").toDouble(), 0.11);

    // A corner of the capsule's box is outside its rounded end.
    QQuickItem* startButton = item("startButton");
    const QPoint corner = startButton->mapToScene(QPointF(1, 1)).toPoint();
    // One point in from the box's top left, hovering must not raise the fill from 0.92 and a click
    // must not reach the callbacks, which shows that hits are tested against the capsule's shape.
    QTest::mouseMove(window, corner);
    settle();
    EXPECT_DOUBLE_EQ(prop("startButton", "fillOpacity").toDouble(), 0.92);
    QTest::mouseClick(window, Qt::LeftButton, {}, corner);
    EXPECT_TRUE(calls.isEmpty());

    const QPoint start = centreOf("startButton");
    QTest::mouseMove(window, start);
    EXPECT_TRUE(waitFor([&] { return prop("startButton", "fillOpacity").toDouble() == 1.0; }));
    // Press and release are sent apart so that the shrink to 0.97 can be seen while the button is
    // held down.
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    EXPECT_TRUE(waitFor([&] { return prop("startButton", "scale").toDouble() == 0.97; }));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start);
    EXPECT_EQ(calls, QStringList{"start"});

    const QPoint cancel = centreOf("cancelButton");
    QTest::mouseMove(window, cancel);
    EXPECT_TRUE(waitFor([&] { return prop("cancelButton", "fillOpacity").toDouble() == 0.18; }));
    QTest::mouseClick(window, Qt::LeftButton, {}, cancel);
    EXPECT_EQ(calls, (QStringList{"start", "cancel"}));
}

TEST_F(DictationCardViewTest, IncreaseContrastStrengthensTheBorderAndTheDimText) {
    show(Content::live());
    setLive("a", "b", false);
    // border is a grouped property, so it comes back as an object whose own width and color are
    // read in turn.
    EXPECT_NEAR(prop("dictationCardSurface", "border").value<QObject*>()->property("width").toDouble(), 0.5, 1e-9);
    // This switches a process-wide look while the card is up, so the views must react without
    // being rebuilt; the fixture's destructor switches it back.
    NotchLook::shared().setIncreaseContrast(true);
    settle();
    QObject* border = prop("dictationCardSurface", "border").value<QObject*>();
    EXPECT_NEAR(border->property("width").toDouble(), 1, 1e-9);
    EXPECT_NEAR(border->property("color").value<QColor>().alphaF(), 0.3, 0.01);
    EXPECT_NEAR(prop("liveText", "volatileColor").value<QColor>().alphaF(), 0.8, 0.01);
}

}  // namespace
}  // namespace orbly
