/*
 * Renders the notch's peek and ear views off screen and compares the images with stored reference
 * pictures. A test puts an activity or an ear layout into the view model, then calls check, which
 * wraps the named view in a small QML document, renders it and compares. Everything that could
 * vary with time is pinned to kSnapshotNow, both in the activities and in the shared NotchLook.
 */
#include "app/activities/activity_actions.h"
#include "app/compose/app_qml_types.h"
#include "app/activities/activity_glyphs.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_overlay.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/foundation/clock.h"
#include "kit/notch/notch_message.h"
#include "tests/support/reference_image.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace orbly {
namespace {

namespace G = ActivityGlyphs;

// In seconds since the reference date, the unit that G::dateAt and a timer's end take.
const double kSnapshotNow = secondsSinceReferenceDate(1'800'000'000);

// Each peek kind and the ears with a timer, music and a download, drawn at one fixed
// moment on the notch's black, against the pictures in references/.
class ActivitySnapshots : public ::testing::Test {
protected:
    // The types must be registered before check compiles a document that imports Orbly.App.
    void SetUp() override {
        registerAppQmlTypes();
        corvana::prepareEngine(engine);
        NotchLook::shared().setSnapshotDate(G::dateAt(kSnapshotNow));
        ActivityActions::of(engine).setCanAddToShelf(true);
        ActivityActions::of(engine).setMicMuteEnabled(true);
    }
    void TearDown() override {
        // NotchLook is shared by the whole process, so a date left here would freeze the time for
        // later tests too.
        NotchLook::shared().setSnapshotDate({});
        ActivityActions::of(engine).setMicMuteEnabled(false);
    }
    // The picture's name is also its file name, without the extension. An ASSERT in here returns
    // from check alone; the calling test goes on to its next picture.
    void check(const char* view, const QString& name, double width, double height) {
        QQmlComponent component(&engine);
        // %1 becomes the view type. %2 becomes the ear widths, which are set for EarsView and left
        // out for other views.
        component.setData(QStringLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject viewModel
    property QtObject overlay
    color: "black"
    %1 {
        anchors.fill: parent
        viewModel: parent.viewModel
        notchWidth: 180
        notchHeight: 32
        %2
    }
})")
                              .arg(QString::fromLatin1(view),
                                   QString::fromLatin1(view) == QLatin1String("EarsView")
                                       ? QStringLiteral("leftSpace: 88; rightSpace: 88")
                                       : QStringLiteral(""))
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)}}, true, width, height,
            0.3);
        // One pixel per unit is expected; a wrong size stops here, before the pixels are compared.
        ASSERT_EQ(fresh.size(), QSize(int(width), int(height)));
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           name + QStringLiteral(".png"), "ORBLY_UPDATE_REFERENCES");
        // An empty string means a match; otherwise the text says what differed.
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Declared before the model, so the model is destroyed while the engine still exists.
    QQmlEngine engine;
    NotchViewModel model{NotchViewModel::Services{}};
};

TEST_F(ActivitySnapshots, EachPeekKind) {
    // Renaming an entry means renaming its reference picture. Some titles hold umlauts, accents or
    // an emoji, so their drawing is compared as well.
    const struct {
        const char* name;
        LiveActivity activity;
    } peeks[] = {
        {"peek-charging", LiveActivity::Charging{82, true}},
        {"peek-bluetooth", LiveActivity::Bluetooth{QStringLiteral("Kopfhörer Élan 🎧"), BluetoothKind::headphones, 64, true}},
        {"peek-volume", LiveActivity::Volume{0.5, false}},
        {"peek-reminder", LiveActivity::Reminder{QStringLiteral("Rückruf an Zoë"), G::dateAt(kSnapshotNow)}},
        {"peek-download", LiveActivity::DownloadFinished{QStringLiteral("résumé-2026.pdf"),
                                                         QStringLiteral("/tmp/résumé-2026.pdf"), 48'000}},
        {"peek-drive", DriveActivity{QStringLiteral("USB Stick"), QStringLiteral("/media/usb"), 3'200'000'000,
                                     DriveActivity::Phase::mounted()}},
        {"peek-battery", LiveActivity::BatteryAlert{4, BatteryAlertKind::critical}},
        {"peek-capslock", LiveActivity::CapsLock{true}},
        {"peek-custom", CustomActivity(QStringLiteral("b"), QStringLiteral("Building"), QStringLiteral("hammer"),
                                       std::nullopt, CustomActivity::State::failed, QStringLiteral("exit 2"))},
    };
    for (const auto& p : peeks) {
        // check runs once per entry, so its failures need the entry's name to be told apart.
        SCOPED_TRACE(p.name);
        model.setPeek(p.activity);
        check("PeekView", QString::fromLatin1(p.name), 420, 72);
    }
}

TEST_F(ActivitySnapshots, EarsWithATimerMusicAndADownload) {
    EarLayout layout;
    // 150 of 600 s left, which draws three quarters of the ring.
    layout.primary = LiveActivity::Timer{QStringLiteral("Tea"), kSnapshotNow + 150, 600};
    layout.secondary = LiveActivity::NowPlaying{QStringLiteral("Song"), QStringLiteral("Band"), true};
    layout.tertiary = DownloadActivity(QStringLiteral("1"), QStringLiteral("a.iso"), 0.42, 1);
    layout.privacy.microphone = true;
    layout.privacy.camera = true;
    model.setEars(layout);
    // The width is left ear, notch and right ear, 88 + 180 + 88 = 356. It has to agree with
    // leftSpace, notchWidth and rightSpace in the QML of check.
    check("EarsView", QStringLiteral("ears-timer-music-download"), 88 * 2 + 180, 32);
}

}  // namespace
}  // namespace orbly
