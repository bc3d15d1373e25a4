// The teleprompter's text view in an offscreen window, driven by its controller.
#include "app/calls/teleprompter_controller.h"
#include "app/calls/teleprompter_text_view.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/foundation/clock.h"

#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Records the keys its child let through.
class KeyCatcher : public QQuickItem {
public:
    // Each entry holds the key with its modifiers, in order of arrival.
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.append(event->keyCombination());
        // Accepting ends the key's way up through the parent items, so nothing above sees it.
        event->accept();
    }
};

// The view is a child of the key catcher, so a key the view ignores travels up to it and is
// recorded. The controller runs on a manual clock: frames alone do not advance its time, and a
// test has to move the clock for the text to run.
class TeleprompterViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        // Against black, the background's grey level is 0, which inkOf() counts as neither bright
        // nor dimmed.
        window.setColor(Qt::black);
        catcher = new KeyCatcher;
        catcher->setParentItem(window.contentItem());
        catcher->setSize({400, 300});
        view = new TeleprompterTextView(catcher);
        // The tests rely on these numbers: the height of 200 gives the top inset of 56, and the
        // width of 400 is the axis length for mirroring.
        view->setSize({400, 200});
        TeleprompterController::Environment environment;
        environment.clock = &clock;
        controller = std::make_unique<TeleprompterController>(prefs, std::move(environment));
        controller->attachView(view);
        window.show();
        view->forceActiveFocus();
    }
    // Lets the window draw `count` frames with the clock moving on before each, as it does
    // while the text runs: a link still attached would move the text.
    bool drawFrames(int count) {
        // The window emits this signal once for each frame it prepares, so the count shows that
        // frames really came and not just that time passed.
        QSignalSpy frames(&window, &QQuickWindow::afterAnimating);
        return QTest::qWaitFor([&] {
            clock.setUptime(clock.uptime() + 0.1);
            // Asks for another frame on each poll. With the text at rest nothing else may request
            // one, and the wait would run into its timeout.
            window.update();
            return frames.count() >= count;
        }, 10000);
    }
    // The event is delivered before this returns, so its effect can be checked on the next line.
    // It goes to the item with active focus, and no release follows.
    void press(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&window, &event);
    }

    // The controller holds a plain pointer to the clock. Being declared last, it is destroyed
    // first, while the clock, the preferences and the window still exist.
    CallNotesPreferences prefs;
    ManualClock clock{10};
    QQuickWindow window;
    KeyCatcher* catcher = nullptr;
    TeleprompterTextView* view = nullptr;
    std::unique_ptr<TeleprompterController> controller;
};

TEST_F(TeleprompterViewTest, OneLineSharesItsHeightAmongItsWords) {
    controller->loadScript(QStringLiteral("one two three four"));
    const auto& y = view->wordY();
    // There is one entry for each word and one more for the bottom of the text, so four words give
    // five.
    ASSERT_EQ(y.size(), 5u);
    EXPECT_EQ(y[0], 0);
    EXPECT_GT(y[1], 0);
    // Words on one line get evenly spaced heights: word i lies i quarters of the line down.
    // Scrolling therefore glides through a line instead of jumping at its end.
    EXPECT_NEAR(y[2] - y[1], y[1], 1e-9);
    EXPECT_NEAR(y[3] - y[2], y[1], 1e-9);
    // The line's height with its spacing of a quarter of the size, and the text's bottom.
    EXPECT_NEAR(y[4], 4 * y[1], 1e-9);
    view->scrollTo(0.5);
    // Position 0.5 lies halfway between the first two entries, 0 and y[1], so the offset is y[1] /
    // 2.
    EXPECT_NEAR(view->scrollOffset(), y[1] / 2, 1e-9);
    EXPECT_DOUBLE_EQ(view->topInset(), 56);  // min(0.28 × 200, 56)
}

TEST_F(TeleprompterViewTest, ScrollingReachesTheBottomAndNeverGoesAboveTheTop) {
    controller->loadScript(QStringLiteral("A first sentence that runs long enough to wrap. Then a second one follows "
                                          "it and wraps again. And a third closes the script."));
    const auto& y = view->wordY();
    const auto words = qsizetype(y.size()) - 1;
    // Makes sure the text has wrapped; on a single line the checks below would say little about
    // scrolling.
    ASSERT_GT(y.back(), y.front() + 100);  // several lines
    // Words of a later line sit lower.
    EXPECT_GT(y[words - 1], y[0]);
    struct Case {
        double position;
        double offset;
    };
    // Positions are clamped at both ends: the word count and five beyond it both give the bottom,
    // while -3 gives 0 just as 0 does.
    for (const Case& c : {Case{double(words), y.back()}, Case{words + 5.0, y.back()}, Case{-3, 0}, Case{0, 0}}) {
        view->scrollTo(c.position);
        EXPECT_DOUBLE_EQ(view->scrollOffset(), c.offset) << c.position;
    }
}

TEST_F(TeleprompterViewTest, TheSameHighlightRecoloursOnceUntilTheScriptOrSizeChanges) {
    controller->loadScript(QStringLiteral("one two three four"));
    const int base = view->recolourCount();
    view->highlight(2);
    view->highlight(2);
    EXPECT_EQ(view->recolourCount(), base + 1);
    // The words and the highlight are the same as before, yet the next highlight must colour the
    // text again, because a newly set script has lost its colours. Setting the script and
    // highlighting add one to the count between them.
    view->setScript(TeleprompterScript(QStringLiteral("one two three four")), 30);
    view->highlight(2);
    EXPECT_EQ(view->recolourCount(), base + 2);
    // Only the size differs now. Again one recolouring is added, and the repeated highlight adds
    // none.
    view->setScript(TeleprompterScript(QStringLiteral("one two three four")), 32);
    view->highlight(2);
    view->highlight(2);
    EXPECT_EQ(view->recolourCount(), base + 3);
}

// Pixels of the text the window drew: bright ones (words ahead) and dimmed ones (read).
struct Ink {
    int bright = 0;
    int dimmed = 0;
};

Ink inkOf(const QImage& picture) {
    Ink ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int level = qGray(picture.pixel(x, y));
            // Levels from 130 to 200 count as neither, which keeps the two kinds of ink clearly
            // apart.
            if (level > 200) {
                ++ink.bright;
            } else if (level > 60 && level < 130) {
                ++ink.dimmed;
            }
        }
    }
    return ink;
}

TEST_F(TeleprompterViewTest, TheTextIsDrawnWhilePlayingWithWhatWasReadDimmed) {
    prefs.prompterWPM = 220;
    controller->loadScript(QStringLiteral("Read this aloud slowly. Then the second sentence comes along, and a third "
                                          "one after it closes the short script."));
    // The window must be on screen before its picture is taken, or there may be nothing drawn to
    // count.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const Ink still = inkOf(window.grabWindow());
    ASSERT_GT(still.bright, 200) << "the script is drawn before it plays";

    controller->perform(TeleprompterCommand::togglePlay);
    // A few words on, each frame highlighting the word being read.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        clock.setUptime(clock.uptime() + 0.05);
        // The first sentence has four words, so past position 4 it has been read while the rest is
        // still ahead, and the picture should hold both kinds of ink.
        return controller->model().position() > 4;
    }, 10000));
    const Ink playing = inkOf(window.grabWindow());
    EXPECT_GT(playing.bright, 200) << "the words ahead are drawn while the text moves";
    EXPECT_GT(playing.dimmed, 50) << "the words read are drawn dimmed";

    // Pausing comes first, so the restart is drawn from a text at rest at its beginning, with the
    // words ahead of the reader again.
    controller->perform(TeleprompterCommand::togglePlay);
    controller->perform(TeleprompterCommand::restart);
    EXPECT_GT(inkOf(window.grabWindow()).bright, 200) << "paused and started over, the text is still there";
}

TEST_F(TeleprompterViewTest, KeysPlayPauseOrGoOnToTheParent) {
    controller->loadScript(QStringLiteral("one two three four five six"));
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool toggles;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", true},
        {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier, " ", true},
        {"Alt+Space", Qt::Key_Space, Qt::AltModifier, " ", false},
        {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, " ", false},
        {"a letter", Qt::Key_A, Qt::NoModifier, "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catcher->keys.clear();
        // The playing state carries over from case to case: Return starts, Enter pauses and
        // Shift+Space starts again. Each case is therefore judged by the change and not by the
        // state itself.
        const bool before = controller->isPlaying();
        press(c.key, c.modifiers, c.text);
        EXPECT_EQ(controller->isPlaying() != before, c.toggles);
        // A key does exactly one of two things: it toggles playback and stops at the view, or it
        // changes nothing and reaches the parent.
        EXPECT_EQ(catcher->keys.isEmpty(), c.toggles);
    }
    press(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+");
    EXPECT_EQ(controller->fontSize(), 32);
    press(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(controller->wpm(), 150);
    controller->perform(TeleprompterCommand::forwardSentence);
    // With Ctrl held, R produces the control character 0x12 as its text instead of a letter.
    press(Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12"));
    EXPECT_EQ(controller->model().position(), 0);
}

TEST_F(TeleprompterViewTest, AClickTogglesAndTakesFocus) {
    controller->loadScript(QStringLiteral("one two three"));
    // Focus is moved away first, so that the click has to bring it back to the view.
    catcher->forceActiveFocus();
    ASSERT_FALSE(view->hasActiveFocus());
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_TRUE(view->hasActiveFocus());
}

TEST_F(TeleprompterViewTest, MirroringFlipsWithinTheWidthAndOffIsTheIdentity) {
    controller->setMirrored(true);
    // The flip maps x to 400 - x and leaves y alone: 0 becomes 400 and 100 becomes 300. A flip
    // without the shift by the width would put the text left of the view.
    EXPECT_EQ(view->mirrorTransform().map(QPointF(0, 5)), QPointF(400, 5));
    EXPECT_EQ(view->mirrorTransform().map(QPointF(100, 5)), QPointF(300, 5));
    controller->setMirrored(false);
    EXPECT_TRUE(view->mirrorTransform().isIdentity());
}

TEST_F(TeleprompterViewTest, TheWindowsFramesMoveTheText) {
    prefs.prompterWPM = 120;
    controller->loadScript(QStringLiteral("one two three four five six"));
    controller->perform(TeleprompterCommand::togglePlay);
    ASSERT_TRUE(controller->hasLink());
    // Frames come while the link runs; the clock decides how far each moves.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        clock.setUptime(clock.uptime() + 0.1);
        return controller->model().position() > 0.5;
    }, 10000));
    controller->perform(TeleprompterCommand::togglePlay);
    EXPECT_FALSE(controller->hasLink());
    // The position must stay exactly here although drawFrames() moves the clock on with its
    // frames; a link still attached would carry the text further.
    const double stopped = controller->model().position();
    ASSERT_TRUE(drawFrames(3));
    EXPECT_EQ(controller->model().position(), stopped);

    // A view that goes takes its frames with it; the next view starts them again.
    controller->perform(TeleprompterCommand::togglePlay);
    ASSERT_TRUE(controller->hasLink());
    // Deletes the view while the controller is playing. The link must be gone at once, since its
    // frames came from the window through this view.
    delete view;
    EXPECT_FALSE(controller->hasLink());
    const double orphaned = controller->model().position();
    ASSERT_TRUE(drawFrames(3));
    EXPECT_EQ(controller->model().position(), orphaned);
    view = new TeleprompterTextView(catcher);
    view->setSize({400, 200});
    controller->attachView(view);
    // No toggle is needed: the controller was still playing without a view, so attaching the new
    // one is enough to start the frames.
    EXPECT_TRUE(controller->hasLink());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        clock.setUptime(clock.uptime() + 0.1);
        return controller->model().position() > orphaned;
    }, 10000));
}

}  // namespace
}  // namespace orbly::test
