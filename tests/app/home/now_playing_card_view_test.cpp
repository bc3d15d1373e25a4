/*
 * Checks the now playing card in two ways: drawn offscreen at a fixed date and compared with
 * stored pictures, and loaded live with its controls driven. Sessions enter through the fake
 * provider's report, reach the card model through the service, and QML shows that model; commands
 * come back out in provider->sent. Artwork and lyrics depend on queued background work, which a
 * test has to run before the card can show them. SetUp puts the fixed date into the shared
 * NotchLook, so each live test clears it before loading its QML.
 */
#include "app/shell/morph_shape_item.h"
#include "app/compose/app_qml_types.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/media/now_playing_settings.h"
#include "tests/app/home/card_fixture.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_dir.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Used both as the key of the fake client's player entry and as the bus the lyrics lookup is
// given; the two must match for the track's file to be found.
const QString kMusicBus = QStringLiteral("org.mpris.MediaPlayer2.xplayer");

// The opaque gradient covers the whole rectangle, which matters because a QImage of a given size
// starts with uninitialised pixels. Its reds are strong enough for the tests to expect a tint from
// it.
QByteArray artworkPng() {
    QImage image(96, 96, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 96);
    gradient.setColorAt(0, QColor(210, 40, 60));
    gradient.setColorAt(1, QColor(120, 20, 90));
    painter.fillRect(image.rect(), gradient);
    // Painting ends before the image is encoded, so save reads finished pixels with no painter
    // still attached.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The card drawn offscreen at one fixed moment against the pictures in references/, and
// its controls driven as a user would.
class NowPlayingCardView : public testing::CardFixture {
protected:
    void SetUp() override {
        // The QML types are registered before any component is compiled; without them "import
        // Orbly.App" would not resolve in render.
        registerAppQmlTypes();
        corvana::prepareEngine(engine);
        // The date comes from the fixture's own clock in UTC, so the pictures depend neither on
        // the day nor on the time zone of the machine.
        NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(qint64(clock.now()), Qt::UTC));
        folder = QString::fromStdString(dir.path().string());
    }

    // Spotify plays a track with artwork; the service decodes it and takes its tint.
    void playWithArtwork() {
        NowPlayingInfo info = testing::track(QStringLiteral("Hoppípolla"), true, 42, 268);
        info.artworkData = artworkPng();
        // The second session has another bundle identifier, so it counts as a separate player, and
        // it is paused, which leaves the playing track as the one to follow.
        NowPlayingInfo video = testing::track(QStringLiteral("Clip"), false, 0, 200, QStringLiteral("org.example.Video"));
        provider->report({info, video});
        // Decoding is only queued by the report. Until the queue has run and its results are
        // delivered, the card has neither artwork nor tint.
        background.runAll();
    }

    // The music player plays a local file with synced lyrics beside it.
    void playWithLyrics() {
        QFile lrc(folder + QStringLiteral("/Song.lrc"));
        ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
        // The time stamps are at 2, 5 and 9 seconds. With the playhead at 6 seconds the second
        // line is current, because 5 <= 6 < 9. The accented letters also put text outside ASCII
        // through the reader.
        lrc.write("[00:02.00]Fyrsta lína, svolítið löng\n[00:05.00]Önnur lína\n[00:09.00]Þriðja\n");
        // Closing flushes the text to disk before the lyrics job opens the same file.
        lrc.close();
        lyricsBus = kMusicBus;
        // The player's metadata names Song.mp3 in the temporary folder. That file is never
        // created: only its path matters, since the lyrics lie beside it as Song.lrc.
        client.players[kMusicBus] = {
            QStringLiteral("x-player"),
            QVariantMap{{QStringLiteral("Metadata"),
                         QVariantMap{{QStringLiteral("xesam:title"), QStringLiteral("Song")},
                                     {QStringLiteral("xesam:url"),
                                      QUrl::fromLocalFile(folder + QStringLiteral("/Song.mp3")).toString()}}}}};
        settings.setValue(QString(nowPlayingLyricsShownKey), true);
        // The track is paused at 6 seconds, so the current lyric line cannot move on while the
        // picture is drawn.
        provider->report({testing::track(QStringLiteral("Song"), false, 6, 200, QStringLiteral("com.apple.Music"),
                                         NowPlayingInfo::Source::music)});
        // The snapshot asks for nothing: the card's creator would have, before.
        service->lyrics().request(service->info());
        background.runAll();
        // A fatal assertion leaves only this helper and not the calling test, so the caller checks
        // lyricsShowing for itself before it draws.
        ASSERT_TRUE(service->lyrics().loadedIdentity().has_value());
    }

    // Builds the card from inline QML and draws it with the current model, so a picture shows
    // whatever state the calls before it have set up. The black rectangle behind the card gives
    // transparent parts a fixed background.
    QImage render(double width = 360, double height = 104) {
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject model
    color: "black"
    NowPlayingCard { anchors.fill: parent; model: parent.model }
})"),
                          QUrl(QStringLiteral("qrc:/orbly-test/CardSnapshot.qml")));
        // A non-fatal check is needed here: the fatal ASSERT macros return without a value and so
        // do not compile in a function that returns an image.
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        return corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(card.get())}}, true, width, height, 0.3);
    }

    void check(const QString& name) {
        const QImage fresh = render();
        // The size is checked first and fatally, so that a wrongly scaled image is reported as
        // such and not as a long list of differing pixels.
        ASSERT_EQ(fresh.size(), QSize(360, 104));
        // An empty string means the picture matches; otherwise the string describes the difference
        // and becomes the test's message.
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           name + QStringLiteral(".png"), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Members of this class are destroyed before those of the base fixture, so the engine goes
    // while the card model its objects refer to still exists.
    QQmlEngine engine;
    orbly::testing::TempDir dir;
    QString folder;
};

// One card goes through all its states in turn, so the order counts: the empty picture has to come
// before the first report, and each later state starts from what the previous one left.
TEST_F(NowPlayingCardView, Snapshots) {
    check(QStringLiteral("card-empty"));

    playWithArtwork();
    // Confirms the state before drawing, so a failure tells missing artwork apart from a change in
    // the drawing.
    ASSERT_TRUE(card->hasArtwork());
    ASSERT_TRUE(card->tinted());
    check(QStringLiteral("card-playing-tinted"));

    // The devices as the card's appearance would have read them; a snapshot reads nothing.
    outputs.beginUse();
    card->toggleList(QStringLiteral("outputs"));
    ASSERT_EQ(card->rows().size(), 2u);
    check(QStringLiteral("card-output-list"));
    card->closeList();
    // Balances beginUse above. The list is closed first, so it does not cover the lyrics in the
    // next picture.
    outputs.endUse();

    // The new report replaces the provider's whole list: the two earlier sessions are gone and the
    // local file becomes the followed track.
    playWithLyrics();
    ASSERT_TRUE(card->lyricsShowing());
    EXPECT_EQ(card->lyricsLines()->current(), QStringLiteral("Önnur lína"));
    check(QStringLiteral("card-lyrics"));
}

// The live card (no snapshot date): what shows in each state, and clicks on its controls.
TEST_F(NowPlayingCardView, ShowsTheStatesAndTakesClicks) {
    // A null date undoes what SetUp stored, which makes the card live. This test also uses the QML
    // fixture's engine and not the member one, so that engine needs its own preparation.
    NotchLook::shared().setSnapshotDate({});
    test::QmlFixture qml;
    corvana::prepareEngine(qml.engine());
    ASSERT_TRUE(qml.loadData(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject model
    width: 360; height: 104
    color: "black"
    NowPlayingCard { objectName: "card"; anchors.fill: parent; model: parent.model }
})"),
                             {{QStringLiteral("model"), QVariant::fromValue<QObject*>(card.get())}}))
        << qml.errors().toStdString();
    qml.settle();
    EXPECT_TRUE(qml.findItem(QStringLiteral("emptyState"))->isVisible());
    EXPECT_EQ(qml.find(QStringLiteral("emptyTitle"))->property("text").toString(), QStringLiteral("Nothing playing"));
    EXPECT_FALSE(qml.findItem(QStringLiteral("playingState"))->isVisible());
    // With nothing playing the card holds no claim on the output devices. The count rises to 1
    // below once a track shows, so devices are not watched for an empty card.
    EXPECT_EQ(outputs.users(), 0);

    provider->report({testing::track(QStringLiteral("Hoppípolla"), true, 60, 240)});
    qml.settle();
    EXPECT_TRUE(qml.findItem(QStringLiteral("playingState"))->isVisible());
    EXPECT_EQ(qml.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Hoppípolla"));
    EXPECT_EQ(qml.find(QStringLiteral("subtitle"))->property("text").toString(), QStringLiteral("Sigur Rós"));
    EXPECT_EQ(outputs.users(), 1);
    // The tick moves the scrub bar between reports, so it has to run while the track plays.
    EXPECT_TRUE(card->scrub()->tickTimer().isActive());

    // Play/pause, then a press and release at a quarter of the bar.
    QQuickItem* play = qml.findItem(QStringLiteral("transport1"));
    ASSERT_NE(play, nullptr);
    // Emits the button's signal directly without a mouse event, so this step tests what the button
    // is wired to and not where it lies.
    QMetaObject::invokeMethod(play, "clicked");
    QQuickItem* strip = qml.findItem(QStringLiteral("scrubStrip"));
    ASSERT_NE(strip, nullptr);
    // The model gets the position and the width in the same units, so only their ratio counts: a
    // quarter of a 240 second track is 60 seconds, the value expected below.
    card->scrub()->release(strip->width() / 4, strip->width());
    ASSERT_EQ(provider->sent.size(), 2u);
    EXPECT_EQ(provider->sent[0].first, NowPlayingCommand::togglePlayPause());
    EXPECT_EQ(provider->sent[1].first, NowPlayingCommand::setPosition(60));

    // The output list opens over the card; the catcher closes it.
    card->toggleList(QStringLiteral("outputs"));
    qml.settle(300);
    EXPECT_TRUE(qml.findItem(QStringLiteral("listOverlay"))->isVisible());
    EXPECT_EQ(card->listRows().size(), 2);
    QQuickItem* list = qml.findItem(QStringLiteral("cardList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The list has its own coordinates, so its rectangle is mapped into the card before its edges
    // are compared. The right edge should be at 360 - 6 = 354, give or take half a unit for
    // rounding.
    const QRectF inCard = list->mapRectToItem(qml.findItem(QStringLiteral("card")), list->boundingRect());
    EXPECT_GT(inCard.height(), 50);
    EXPECT_NEAR(inCard.right(), 360 - 6, 0.5);  // 6 pt from the trailing edge
}

// A click on the source badge opens the source list when there is another player to
// choose, and does nothing when the followed one is alone.
TEST_F(NowPlayingCardView, BadgeClickOpensTheSourceList) {
    NotchLook::shared().setSnapshotDate({});
    struct Case {
        const char* name;
        bool otherPlayer;
        QString tooltip;
        QString openList;
    };
    const Case cases[] = {
        {"two players", true, QStringLiteral("Playing from Spotify. Click to choose the source."),
         QStringLiteral("sources")},
        {"one player", false, QStringLiteral("Spotify"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The card model outlives the loop's passes, and the first case leaves its source list
        // open. Without this the second case would start with a list already showing.
        card->closeList();
        test::QmlFixture qml;
        corvana::prepareEngine(qml.engine());
        ASSERT_TRUE(qml.loadData(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject model
    width: 360; height: 104
    color: "black"
    NowPlayingCard { anchors.fill: parent; model: parent.model }
})"),
                                 {{QStringLiteral("model"), QVariant::fromValue<QObject*>(card.get())}}))
            << qml.errors().toStdString();
        // The playing track comes from the default Spotify identifier in both cases; only the
        // paused second player differs, so the followed session stays the same.
        std::vector<NowPlayingInfo> sessions{testing::track(QStringLiteral("Hoppípolla"), true, 60, 240)};
        if (c.otherPlayer) {
            sessions.push_back(
                testing::track(QStringLiteral("Clip"), false, 0, 200, QStringLiteral("org.example.Video")));
        }
        // A report is the provider's full list, so in the second case leaving the clip out removes
        // the other player of the first case.
        provider->report(sessions);
        qml.settle();
        QQuickItem* badge = qml.findItem(QStringLiteral("sourceBadge"));
        ASSERT_NE(badge, nullptr);
        ASSERT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->property("clickable").toBool(), c.otherPlayer);
        EXPECT_EQ(card->badge().value(QStringLiteral("tooltip")).toString(), c.tooltip);

        // A real click is sent here, at whole pixels in window coordinates. It passes through hit
        // testing, so it would also fail if another item covered the badge.
        const QPoint centre = badge->mapToScene(QPointF(badge->width() / 2, badge->height() / 2)).toPoint();
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre);
        qml.settle(300);
        EXPECT_EQ(card->openListName(), c.openList);
        EXPECT_EQ(qml.findItem(QStringLiteral("listOverlay"))->isVisible(), !c.openList.isEmpty());
        if (!c.openList.isEmpty()) {
            // The list offers both players.
            EXPECT_EQ(card->listRows().size(), 2);
        }
    }
}

// A track's title and artist come from the player: markup in them shows as typed, on the
// card and in the tooltips that carry them whole.
TEST_F(NowPlayingCardView, MarkupInATrackShowsAsTyped) {
    NotchLook::shared().setSnapshotDate({});
    test::QmlFixture qml;
    corvana::prepareEngine(qml.engine());
    ASSERT_TRUE(qml.loadData(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
NowPlayingCard { width: 360; height: 104 }
)"),
                             {{QStringLiteral("model"), QVariant::fromValue<QObject*>(card.get())}}))
        << qml.errors().toStdString();
    // If a text item took this for rich text, the tag would vanish from view and only change the
    // style. The same string is given to the checker, which looks for it in what is shown.
    const QString markup = QStringLiteral("<font color=red size=7>");
    NowPlayingInfo info = testing::track(markup + QStringLiteral("Hoppípolla"), true, 60, 240);
    info.artist = markup + QStringLiteral("Sigur Rós");
    provider->report({info});
    qml.settle();
    const test::PlainTextReport report = test::checkPlainText(qml.root(), markup);
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();
    // An empty list of faults would also result if no text had been found at all. The lower bounds
    // make sure that the title and artist, and their tooltips, were really checked.
    EXPECT_GE(report.texts, 2) << "title and artist";
    EXPECT_GE(report.toolTips, 2) << "title and artist";
}

// Assistive technologies see the card with its four named actions, and the scrub bar's
// steps seek by ten seconds.
TEST_F(NowPlayingCardView, AccessibleActions) {
    NotchLook::shared().setSnapshotDate({});
    test::QmlFixture qml;
    corvana::prepareEngine(qml.engine());
    ASSERT_TRUE(qml.loadData(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
NowPlayingCard { width: 360; height: 104 }
)"),
                             {{QStringLiteral("model"), QVariant::fromValue<QObject*>(card.get())}}))
        << qml.errors().toStdString();
    provider->report({testing::track(QStringLiteral("Hoppípolla"), true, 60, 240)});
    qml.settle();

    // Qt owns and caches the interface, so it must not be deleted here. The cache also makes the
    // pointer comparison with each child's parent below valid.
    QAccessibleInterface* cardElement = QAccessible::queryAccessibleInterface(qml.find(QStringLiteral("playingState")));
    ASSERT_NE(cardElement, nullptr);
    EXPECT_EQ(cardElement->text(QAccessible::Name), QStringLiteral("Now Playing"));
    ASSERT_NE(cardElement->actionInterface(), nullptr);
    // The lists compare in order, so moving an action fails the test as renaming one does.
    EXPECT_EQ(cardElement->actionInterface()->actionNames(),
              (QStringList{QStringLiteral("Next Track"), QStringLiteral("Previous Track"),
                           QStringLiteral("Skip Forward 10 Seconds"), QStringLiteral("Skip Back 10 Seconds")}));
    // This is the first command sent, the seek(-10) at the head of the sequence checked at the
    // end.
    cardElement->actionInterface()->doAction(QStringLiteral("Skip Back 10 Seconds"));

    // Its children are the buttons and the bar, which name the card as their parent.
    ASSERT_GT(cardElement->childCount(), 0);
    // The slider is found by its role, so the test does not depend on its place among the buttons.
    QAccessibleInterface* slider = nullptr;
    for (int i = 0; i < cardElement->childCount(); ++i) {
        QAccessibleInterface* child = cardElement->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent(), cardElement);
        if (child->role() == QAccessible::Slider) {
            slider = child;
        }
    }
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Playback position"));
    ASSERT_NE(slider->actionInterface(), nullptr);
    slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    slider->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());

    // Only the commands are compared; the sessions sent with them are left out. Expected are one
    // step back from the card's action, then one step forward and one back from the slider.
    std::vector<NowPlayingCommand> sent;
    for (const auto& [command, info] : provider->sent) {
        sent.push_back(command);
    }
    EXPECT_EQ(sent, (std::vector<NowPlayingCommand>{NowPlayingCommand::seek(-10), NowPlayingCommand::seek(10),
                                                    NowPlayingCommand::seek(-10)}));
}

}  // namespace
}  // namespace orbly
