/*
 * Renders the dictation views from small QML wrappers and compares each picture with a stored one.
 * SetUp registers the QML types, pins the time and hands the live state to the views; each test
 * then fills that state, a card content or an activity and passes a wrapper to check(), directly
 * or through checkCard(). The wrapper's properties carry the C++ objects into the scene.
 */
#include "app/activities/activity_glyphs.h"
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_activity_views.h"
#include "app/dictation/dictation_card_model.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_qml_types.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/foundation/clock.h"
#include "tests/support/reference_image.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUuid>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Phase = DictationActivity::Phase;

// Activity times below are offsets from this value, so an elapsed time comes out the same on each
// run.
const double kSnapshotNow = secondsSinceReferenceDate(1'800'000'000);

// The card, the ear and the peek drawn at one fixed moment, against the pictures in
// references/ (ORBLY_UPDATE_REFERENCES=1 writes them anew).
class DictationSnapshots : public ::testing::Test {
protected:
    void SetUp() override {
        registerAppQmlTypes();
        registerDictationQmlTypes();
        corvana::prepareEngine(engine);
        // The shared look and the activity views each take the time from their own source. Both
        // are set from the same constant, or one picture could mix two moments.
        NotchLook::shared().setSnapshotDate(ActivityGlyphs::dateAt(kSnapshotNow));
        DictationActivityViews::of(engine).setServices({&live, [] { return kSnapshotNow; }, {}});
    }
    // The look is shared across the process, so a date left set would reach tests that run later.
    void TearDown() override { NotchLook::shared().setSnapshotDate({}); }

    // A failed ASSERT leaves this function but not the test that called it. The comparison returns
    // an empty string for a match and otherwise the text to report.
    void check(const QByteArray& qml, const QVariantMap& properties, const char* name, double width, double height) {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/orbly-test/DictationSnapshot.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(component, properties, true, width, height, 0.3);
        ASSERT_EQ(fresh.size(), QSize(int(width), int(height)));
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           QString::fromLatin1(name) + QStringLiteral(".png"),
                                                           "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // The picture size follows the kind of content: 408 by 112 for the live card, 388 by 152 for
    // the others. A new size here needs new reference pictures.
    void checkCard(const DictationCardModel::Content& content, const char* name) {
        card.setContent(content);
        // Hidden: the snapshot still draws it whole.
        card.setVisible(false);
        // The wrapper binds parent.card and parent.live because a bare name inside the view would
        // mean the view's own property and bind it to itself.
        check(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject card
    property QtObject live
    color: "#3a4a5a"
    DictationCardView { anchors.fill: parent; card: parent.card; live: parent.live }
})"),
              {{QStringLiteral("card"), QVariant::fromValue<QObject*>(&card)},
               {QStringLiteral("live"), QVariant::fromValue<QObject*>(&live)}},
              name, content.kind == DictationCardModel::Content::Kind::live ? 408 : 388,
              content.kind == DictationCardModel::Content::Kind::live ? 112 : 152);
    }

    // The scenes get plain pointers to these members, which live until the test ends and so
    // outlast each render.
    QQmlEngine engine;
    DictationLiveState live;
    DictationCardModel card;
    NotchViewModel model{NotchViewModel::Services{}};
};

TEST_F(DictationSnapshots, TheLiveCardWithAHeadCutText) {
    DictationLiveText text;
    text.final = QStringLiteral("so the plan for next week is to ship the card first and then the ear and the peek "
                                "with their buttons once the review");
    text.volatileText = QStringLiteral("is done");
    text.truncated = true;
    live.setLiveText(text);
    checkCard(DictationCardModel::Content::live(), "card-live");
    // Clearing the text on the same live state gives the second picture, the card before any words
    // have arrived.
    live.setLiveText({});
    checkCard(DictationCardModel::Content::live(), "card-listening");
}

TEST_F(DictationSnapshots, TheLinkQuestion) {
    checkCard(DictationCardModel::Content::confirm(QStringLiteral("Firefox")), "card-confirm");
}

TEST_F(DictationSnapshots, TheEarWhileListeningHandsFree) {
    // The start lies 83 seconds before the pinned time, so the elapsed time is 1 minute 23
    // seconds.
    const DictationActivity activity{Phase::listening(), kSnapshotNow - 83, true};
    check(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property var activity
    color: "black"
    Row {
        anchors.centerIn: parent
        spacing: 10
        DictationEarGlyph { activity: parent.parent.activity; size: 18; anchors.verticalCenter: parent.verticalCenter }
        DictationEarValue { activity: parent.parent.activity; anchors.verticalCenter: parent.verticalCenter }
    }
})"),
          {{QStringLiteral("activity"), DictationActivityViews::toVariant(activity)}}, "ear-listening", 120, 32);
}

TEST_F(DictationSnapshots, TheInsertedPeekWithItsButtons) {
    // The id is random, so the picture must not depend on its value. It reaches the peek through
    // the services set in SetUp, as the wrapper passes in the view model alone.
    live.setCorrectionEntryID(QUuid::createUuid());
    model.setPeek(LiveActivity(DictationActivity{Phase::inserted(QStringLiteral("Notes")), kSnapshotNow - 20, false}));
    check(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject viewModel
    color: "black"
    PeekView { anchors.fill: parent; viewModel: parent.viewModel; notchWidth: 180; notchHeight: 32 }
})"),
          {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)}}, "peek-inserted", 420, 80);
}

}  // namespace
}  // namespace orbly
