/*
 * Loads the Transcript tab offscreen over a real controller and checks which page each phase shows
 * and what the buttons do. Clicks are real mouse events in the window; the controller answers them
 * by changing the shared model, and the tab redraws from that. Tests read the phase, the visible
 * items and the count of returns to the notes.
 */
#include "app/compose/app_qml_types.h"
#include "app/transcripts/call_transcript_activity_views.h"
#include "app/transcripts/call_transcript_tab_view_model.h"
#include "app/transcripts/transcripts_qml_types.h"
#include "corvana/ui/corvana_qml_api.h"
#include "tests/app/transcripts/call_transcript_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

const QUrl kTabView(QStringLiteral("qrc:/Orbly/App/transcripts/qml/CallTranscriptTabView.qml"));

// The Transcript tab offscreen over the real controller, loaded as the call-notes panel
// loads it: without properties, the model coming from the app's views.
class CallTranscriptTabViewTest : public testing::TranscriptFixture {
protected:
    void SetUp() override {
        TranscriptFixture::SetUp();
        startFeature();
        registerAppQmlTypes();
        registerTranscriptsQmlTypes();
        corvana::prepareEngine(fixture.engine());
        // Must come before the load, since the view is given no properties and finds its model
        // through the engine.
        CallTranscriptActivityViews::of(fixture.engine()).setModel(&model);
        ASSERT_TRUE(fixture.load(kTabView)) << fixture.errors().toStdString();
        fixture.window()->resize(360, 260);
        // The root gets the window's size explicitly, because the card's geometry is checked
        // against 360 by 260.
        qobject_cast<QQuickItem*>(fixture.root())->setSize({360, 260});
        fixture.settle();
    }
    QQuickItem* item(const char* name) const { return fixture.findItem(QString::fromLatin1(name)); }
    // The item and every ancestor visible.
    bool shown(const char* name) const {
        // An item that is not found skips the loop, and the last line then gives false.
        for (QQuickItem* at = item(name); at; at = at->parentItem()) {
            if (!at->isVisible()) {
                return false;
            }
        }
        return item(name) != nullptr;
    }
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        // Aims at the middle of the item in scene coordinates. Unlike a directly emitted signal,
        // the event passes through normal delivery, so a disabled button does not react.
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        fixture.settle();
        settle();
    }
    QString idleText() const { return item("callTranscriptTabText")->property("text").toString(); }

    test::QmlFixture fixture;
};

TEST_F(CallTranscriptTabViewTest, TheIdlePageByPhase) {
    const QString longText = QString::fromUtf8(CallTranscriptTabViewModel::availableText);
    const QString shortText = QStringLiteral("Transcripts are available during a call.");
    // `text` is a reference to one of the two strings above, which outlive the table.
    const struct {
        const char* name;
        std::function<void(CallTranscriptTabViewTest&)> reach;
        const char* phase;
        const QString& text;
        bool button;
        bool enabled;
    } cases[] = {
        {"idle", [](auto&) {}, "idle", shortText, true, false},
        // The offer shows in the panel under the notch; the tab keeps its idle page.
        {"offer", [](auto& t) { t.setCall(testing::makeCall(QStringLiteral("call-1"))); }, "available", longText, true,
         true},
        {"confirming", [](auto& t) { t.controller->openStart(); }, "confirming", shortText, false, false},
    };
    // The cases share one fixture and build on each other: the call set in "offer" is the one
    // whose start is opened in "confirming". Their order cannot be changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach(*this);
        fixture.settle();
        ASSERT_EQ(phase(), QString::fromLatin1(c.phase));
        EXPECT_TRUE(shown("callTranscriptTabIdle"));
        // The card's loader is inactive, so the live card is not merely hidden behind the idle
        // page.
        EXPECT_EQ(item("callTranscriptTabCardLoader")->property("active").toBool(), false);
        EXPECT_EQ(idleText(), c.text);
        EXPECT_EQ(shown("callTranscriptTabStart"), c.button);
        QQuickItem* start = item("callTranscriptTabStart");
        EXPECT_EQ(start->isEnabled(), c.enabled);
        // Checked for the hidden button too: while confirming it is disabled and stays at 0.4.
        EXPECT_EQ(start->opacity(), c.enabled ? 1.0 : 0.4);
    }
    EXPECT_TRUE(longText.contains(QStringLiteral("on this computer")));
}

TEST_F(CallTranscriptTabViewTest, TranscribeThisCallOpensTheConfirmationOnlyWhenAvailable) {
    // Without a call the button is visible but disabled, so the click leaves the phase alone.
    click("callTranscriptTabStart");
    EXPECT_EQ(phase(), QStringLiteral("idle"));
    setCall(testing::makeCall(QStringLiteral("call-1")));
    fixture.settle();
    click("callTranscriptTabStart");
    EXPECT_EQ(phase(), QStringLiteral("confirming"));
    EXPECT_TRUE(panel->wanted);
}

TEST_F(CallTranscriptTabViewTest, ALiveTranscriptShowsTheCardInsetAndItsHideReturnsToTheNotes) {
    startTranscribing();
    fixture.settle();
    ASSERT_EQ(phase(), QStringLiteral("transcribing"));
    EXPECT_FALSE(shown("callTranscriptTabIdle"));
    QQuickItem* card = item("callTranscriptTabCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->mapToScene(QPointF(0, 0)), QPointF(8, 8));
    // An inset of 8 on every side: 360 - 16 = 344 wide and 260 - 16 = 244 high.
    EXPECT_EQ(card->size(), QSizeF(344, 244));
    EXPECT_TRUE(shown("liveHide"));

    click("liveHide");
    // Hiding only switches to the notes; the transcript goes on running.
    EXPECT_EQ(tabs.notesShown, 1);
    EXPECT_EQ(phase(), QStringLiteral("transcribing"));

    // A failure while it runs keeps the live card and is not cleared by the hide.
    model.setFailure(QStringLiteral("Something went wrong."));
    fixture.settle();
    EXPECT_TRUE(shown("liveHide"));
    click("liveHide");
    EXPECT_EQ(tabs.notesShown, 2);
    EXPECT_EQ(model.failure(), QStringLiteral("Something went wrong."));
}

TEST_F(CallTranscriptTabViewTest, CloseOnAFailureWithNothingRunningBringsBackTheIdlePage) {
    // Set while the phase is still idle, so the message takes the place of the idle page and not
    // of a live card.
    model.setFailure(QStringLiteral("Couldn't start the transcript."));
    fixture.settle();
    EXPECT_FALSE(shown("callTranscriptTabIdle"));
    ASSERT_TRUE(shown("messageClose"));
    click("messageClose");
    EXPECT_FALSE(model.failure());
    // Close clears the failure and stays on this tab, while the live card's hide goes to the
    // notes.
    EXPECT_EQ(tabs.notesShown, 0);
    EXPECT_TRUE(shown("callTranscriptTabIdle"));
    EXPECT_EQ(idleText(), QStringLiteral("Transcripts are available during a call."));
}

TEST_F(CallTranscriptTabViewTest, WithoutAControllerTheActionsDoNothing) {
    setCall(testing::makeCall(QStringLiteral("call-1")));
    // Taken away only after the call has made the phase "available", so the start button is
    // enabled and it is the missing controller that stops the click.
    model.setController(nullptr);
    fixture.settle();
    click("callTranscriptTabStart");
    EXPECT_EQ(phase(), QStringLiteral("available"));
    model.setFailure(QStringLiteral("Couldn't start the transcript."));
    fixture.settle();
    click("messageClose");
    // Clearing a failure also goes through the controller, so the message stays.
    EXPECT_TRUE(model.failure());
}

}  // namespace
}  // namespace orbly
