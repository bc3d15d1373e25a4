// The welcome window's values and decisions: pager, motion, rows, model and the shell's state.
#include "corvana/ui/onboarding/onboarding_model.h"
#include "corvana/ui/onboarding/onboarding_pager.h"
#include "corvana/ui/onboarding/onboarding_shell_state.h"
#include "corvana/ui/onboarding/onboarding_theme.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace corvana {
namespace {

using Pager = CorvanaOnboardingPager;
using Direction = Pager::Direction;
using Key = Pager::Key;
using Action = Pager::Action;
using State = CorvanaOnboardingPermissionState;

// A pager has at least one page and its page stays within 0 to count - 1, whatever it is given:
// count 0 with page 5 becomes 1 and 0, and page 9 of 3 becomes 2. The direction starts as forward
// even when the page had to be clamped.
TEST(OnboardingPager, BuildingClampsCountAndPage) {
    struct Case {
        std::int64_t count, page, wantCount, wantPage;
    };
    for (const Case c : {Case{0, 5, 1, 0}, Case{-3, -1, 1, 0}, Case{1, 1, 1, 0}, Case{3, -2, 3, 0}, Case{3, 9, 3, 2},
                         Case{3, 1, 3, 1}}) {
        const Pager pager(c.count, c.page);
        EXPECT_EQ(pager.pageCount, c.wantCount) << c.count << "," << c.page;
        EXPECT_EQ(pager.page, c.wantPage) << c.count << "," << c.page;
        EXPECT_EQ(pager.direction, Direction::forward);
    }
    // The same rule on bare numbers: 9 of 5 gives 4, and a count of 0 gives page 0 and not -1.
    EXPECT_EQ(Pager::clampedPage(4, 1), 0);
    EXPECT_EQ(Pager::clampedPage(4, 0), 0);
    EXPECT_EQ(Pager::clampedPage(-4, 5), 0);
    EXPECT_EQ(Pager::clampedPage(9, 5), 4);
}

// advance() and retreat() return whether the page moved. At either end they leave the direction
// alone as well as the page, because the direction decides which side a page slides in from.
TEST(OnboardingPager, MovesKeepTheDirectionWhenTheyCannotHappen) {
    Pager pager(3, 2);
    // Set against the way advance() would turn it, so the refused move below would show if it
    // touched the direction.
    pager.direction = Direction::backward;
    EXPECT_FALSE(pager.advance());
    EXPECT_EQ(pager.page, 2);
    EXPECT_EQ(pager.direction, Direction::backward);
    EXPECT_TRUE(pager.retreat());
    EXPECT_EQ(pager.page, 1);
    EXPECT_EQ(pager.direction, Direction::backward);
    EXPECT_TRUE(pager.advance());
    EXPECT_EQ(pager.page, 2);
    EXPECT_EQ(pager.direction, Direction::forward);

    Pager first(3, 0);
    first.direction = Direction::forward;
    EXPECT_FALSE(first.retreat());
    EXPECT_EQ(first.page, 0);
    EXPECT_EQ(first.direction, Direction::forward);
}

TEST(OnboardingPager, GoClampsAndSetsTheDirectionOnlyWhenItMoves) {
    Pager pager(3, 1);
    ASSERT_TRUE(pager.retreat());
    // Already on page 0 after the retreat, so this moves nothing and the direction stays backward.
    pager.go(0);
    EXPECT_EQ(pager.direction, Direction::backward);

    Pager fromStart(3, 0);
    // A new pager already points forward, so it is turned round first; otherwise the check below
    // would prove nothing.
    fromStart.direction = Direction::backward;
    // The target is clamped before it is compared with the current page: 7 becomes 2, which lies
    // after 0, hence forward. In the same way -1 becomes 0 below, which lies before 2, hence
    // backward.
    fromStart.go(7);
    EXPECT_EQ(fromStart.page, 2);
    EXPECT_EQ(fromStart.direction, Direction::forward);

    Pager fromEnd(3, 2);
    fromEnd.go(-1);
    EXPECT_EQ(fromEnd.page, 0);
    EXPECT_EQ(fromEnd.direction, Direction::backward);
}

// The direction is part of equality, so code comparing pagers sees a turn even when the page is
// the same.
TEST(OnboardingPager, PagersDifferingInDirectionAreUnequal) {
    Pager a(3, 1);
    Pager b(3, 1);
    EXPECT_EQ(a, b);
    b.direction = Direction::backward;
    EXPECT_NE(a, b);
}

TEST(OnboardingPager, KeysToActions) {
    struct Case {
        std::int64_t count, page;
        Key key;
        // action is what pager.action() must give, monitor what monitorAction() must give with its
        // flag false. The two differ only for Return, which the monitor leaves alone.
        Action action, monitor;
    };
    // Arrows stop at the ends, Return turns into finish on the last page and Escape dismisses from
    // any page listed. With a single page, first and last are the same, so both arrows do nothing
    // and Return finishes.
    const Case table[] = {
        {3, 0, Key::leftArrow, Action::none, Action::none},
        {3, 1, Key::leftArrow, Action::back, Action::back},
        {3, 1, Key::rightArrow, Action::next, Action::next},
        {3, 2, Key::rightArrow, Action::none, Action::none},
        {3, 0, Key::returnKey, Action::next, Action::none},
        {3, 1, Key::returnKey, Action::next, Action::none},
        {3, 2, Key::returnKey, Action::finish, Action::none},
        {3, 0, Key::escape, Action::dismiss, Action::dismiss},
        {3, 2, Key::escape, Action::dismiss, Action::dismiss},
        {1, 0, Key::leftArrow, Action::none, Action::none},
        {1, 0, Key::rightArrow, Action::none, Action::none},
        {1, 0, Key::returnKey, Action::finish, Action::none},
    };
    for (const Case& c : table) {
        const Pager pager(c.count, c.page);
        EXPECT_EQ(pager.action(c.key), c.action) << c.count << "/" << c.page << " key " << int(c.key);
        EXPECT_EQ(pager.monitorAction(c.key, false), c.monitor) << c.count << "/" << c.page << " key " << int(c.key);
    }
    // With the flag true the monitor gives up every key, even those that would act on this middle
    // page. Looping over allKeys takes in keys added there later.
    for (const Key key : Pager::allKeys) {
        EXPECT_EQ(Pager(3, 1).monitorAction(key, true), Action::none);
    }
}

TEST(OnboardingMotion, ReduceMotionMeansNoSlideAndNoSpring) {
    // The sign carries the side: a forward page comes in from +24, a backward one from -24. With
    // reduced motion both become 0, so the direction no longer shows.
    EXPECT_EQ(CorvanaOnboardingMotion::insertionOffset(Direction::forward, false), 24);
    EXPECT_EQ(CorvanaOnboardingMotion::insertionOffset(Direction::backward, false), -24);
    EXPECT_EQ(CorvanaOnboardingMotion::insertionOffset(Direction::forward, true), 0);
    EXPECT_EQ(CorvanaOnboardingMotion::insertionOffset(Direction::backward, true), 0);
    EXPECT_EQ(CorvanaOnboardingMotion::curve(true), SoftMotionCurve(SoftEaseInOut{0.15}));
    EXPECT_EQ(CorvanaOnboardingMotion::curve(false), SoftMotionCurve(SoftSpring{0.3, 0.85}));
}

// Builds a row whose title and action can be left out one by one, since both are optional and the
// rules below depend on which are there.
CorvanaOnboardingPermission row(QString id, State state, bool title, bool action) {
    CorvanaOnboardingPermission permission{id, id, QString(), QStringLiteral("calendar"), state, std::nullopt, {}, std::nullopt};
    if (title) {
        permission.actionTitle = QStringLiteral("Allow…");
    }
    if (action) {
        // Does nothing when run; the rows built here only need an action to be present.
        permission.action = [](CorvanaOnboardingModel&) {};
    }
    return permission;
}

TEST(OnboardingRows, OnlyNotYetWithTitleAndActionIsActionable) {
    struct Case {
        State state;
        bool title, action, shows;
    };
    // The first case meets all three conditions and each of the others breaks exactly one: no
    // title, no action, or a state other than notYet.
    for (const Case c : {Case{State::notYet, true, true, true}, Case{State::notYet, false, true, false},
                         Case{State::notYet, true, false, false}, Case{State::granted, true, true, false},
                         Case{State::askedOnFirstUse, true, true, false}}) {
        EXPECT_EQ(onboardingShowsAction(row(QStringLiteral("x"), c.state, c.title, c.action)), c.shows)
            << toString(c.state).toStdString() << c.title << c.action;
    }
    // Continue loses its primary look only when the flag is true and the count is above zero. A
    // count of -1 works like 0, and with the flag false even 2 open rows change nothing.
    EXPECT_FALSE(onboardingContinueIsPrimary(true, 2));
    EXPECT_TRUE(onboardingContinueIsPrimary(true, 0));
    EXPECT_TRUE(onboardingContinueIsPrimary(true, -1));
    EXPECT_TRUE(onboardingContinueIsPrimary(false, 2));
}

TEST(OnboardingModel, FixedStateClampsThePageAndIgnoresActivation) {
    // The window has three pages, so 7 ends on page 2 and -1 on page 0.
    EXPECT_EQ(CorvanaOnboardingModel(7, {}).page(), 2);
    EXPECT_EQ(CorvanaOnboardingModel(-1, {}).page(), 0);

    // Built from a ready list and not from a probe, so neither refresh() nor an activation has
    // anything to ask again.
    CorvanaOnboardingModel model(1, {row(QStringLiteral("a"), State::notYet, true, true)});
    QSignalSpy changes(&model, &CorvanaOnboardingModel::permissionsChanged);
    model.refresh();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model.permissions().size(), 1u);
    EXPECT_FALSE(model.continueIsPrimary());
}

TEST(OnboardingModel, ProbesAtOnceAndOnEveryActivation) {
    int calls = 0;
    State calendar = State::notYet;
    // The probe reads this variable by reference, so changing it later acts like a grant made
    // outside the app, unseen until the next probe.
    CorvanaOnboardingModel model([&] {
        ++calls;
        return std::vector{row(QStringLiteral("calendars"), calendar, true, true)};
    });
    EXPECT_EQ(calls, 1);
    model.setPage(1);
    EXPECT_EQ(model.actionableCount(), 1);
    EXPECT_FALSE(model.continueIsPrimary());

    // Granted elsewhere; coming back to the app reads it.
    calendar = State::granted;
    // Attached only now, so it leaves out changes from the setup above and counts just the flip
    // caused by the grant.
    QSignalSpy primary(&model, &CorvanaOnboardingModel::continueIsPrimaryChanged);
    // Emitting the application's own signal stands for leaving and coming back. Going inactive
    // must not probe.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(calls, 1);
    // Each activation probes, so the count goes from 1 to 3. Only the first finds a new answer,
    // which is why continueIsPrimaryChanged comes once and not twice.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(model.actionableCount(), 0);
    EXPECT_TRUE(model.continueIsPrimary());
    EXPECT_EQ(primary.count(), 1);
    EXPECT_EQ(model.permissionRows().at(0).toMap().value(QStringLiteral("state")), QStringLiteral("granted"));
}

TEST(OnboardingModel, EmptyProbeGivesNoRowsAndContinueStaysPrimary) {
    // A probe may return no rows at all. The open count is then 0, so Continue stays primary on
    // the same page where an open row would take that from it.
    CorvanaOnboardingModel model([] { return std::vector<CorvanaOnboardingPermission>{}; });
    model.setPage(1);
    EXPECT_TRUE(model.permissionRows().isEmpty());
    EXPECT_EQ(model.actionableCount(), 0);
    EXPECT_TRUE(model.continueIsPrimary());
}

TEST(OnboardingModel, ActionsRunOnlyForActionableRowsAndScheduledRefreshesQueue) {
    int probes = 0;
    int ran = 0;
    CorvanaOnboardingModel model([&] {
        ++probes;
        // Made without an action so that one which counts its runs can be put in; with its title
        // and the notYet state that makes the row actionable.
        auto asked = row(QStringLiteral("camera"), State::notYet, true, false);
        asked.action = [&](CorvanaOnboardingModel& m) {
            ++ran;
            // Called from inside the row's own action. As the refresh is only queued, the rows are
            // not replaced while that action is still running.
            m.scheduleRefresh();
        };
        return std::vector{asked, row(QStringLiteral("calendars"), State::granted, true, true)};
    });
    // This row has a title and an action but is already granted, so runAction() refuses it, just
    // as it refuses an id that no row has.
    EXPECT_FALSE(model.runAction(QStringLiteral("calendars")));
    EXPECT_FALSE(model.runAction(QStringLiteral("missing")));
    EXPECT_TRUE(model.runAction(QStringLiteral("camera")));
    EXPECT_EQ(ran, 1);
    // The refresh waits for the main loop.
    EXPECT_EQ(probes, 1);
    // Lets the queued refresh run, which brings the second probe.
    QCoreApplication::processEvents();
    EXPECT_EQ(probes, 2);
}

// Takes the place of the desktop's URL handler. Qt calls the slot by its name as a string, so the
// class needs Q_OBJECT and the slot must keep the name open. Being declared in a .cpp file, it
// also needs the .moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(OnboardingModel, OpensSettingsOnlyForRealUrls) {
    UrlCatcher catcher;
    // From here on, URLs of this scheme go to the catcher and not out to the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("x-settings"), &catcher, "open");
    CorvanaOnboardingModel::openSystemSettings(QStringLiteral("x-settings:privacy?Camera"));
    CorvanaOnboardingModel::openSystemSettings(QStringLiteral("not a url at all"));
    CorvanaOnboardingModel::openSystemSettings(QString());
    // Qt keeps a bare pointer to the handler, so it is taken off before catcher goes out of scope,
    // and ahead of the ASSERT that could leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("x-settings"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.at(0), QUrl(QStringLiteral("x-settings:privacy?Camera")));
}

// The shell state gives the same answers as the pager for one page, only with keys and actions
// named by strings, as QML passes them.
TEST(OnboardingShellState, OnePageRun) {
    CorvanaOnboardingShellState state;
    state.setPageCount(1);
    EXPECT_EQ(state.dotCount(), 1);
    EXPECT_FALSE(state.showsBack());
    EXPECT_TRUE(state.showsFinish());
    EXPECT_EQ(state.keyAction(QStringLiteral("left")), QStringLiteral("none"));
    EXPECT_EQ(state.keyAction(QStringLiteral("right")), QStringLiteral("none"));
    EXPECT_EQ(state.keyAction(QStringLiteral("return")), QStringLiteral("finish"));
}

TEST(OnboardingShellState, OutOfRangeBindingShowsTheLastPage) {
    CorvanaOnboardingShellState state;
    state.setPageCount(3);
    state.setPage(5);
    // The page is clamped on reading, 5 of 3 to index 2, and the label counts from one, hence
    // "Page 3 of 3".
    EXPECT_EQ(state.currentPage(), 2);
    EXPECT_TRUE(state.showsFinish());
    EXPECT_EQ(state.positionLabel(), QStringLiteral("Page 3 of 3"));
    state.setPage(-4);
    EXPECT_EQ(state.currentPage(), 0);
    EXPECT_FALSE(state.showsBack());
    // Continue losing its primary look must not bring Back out on the first page.
    state.setContinueIsPrimary(false);
    EXPECT_FALSE(state.showsBack());
}

// perform() asks for a page through pageRequested, carrying the target index, and the test sets
// the page itself with setPage(), as the owner of the window would. A move that cannot happen
// sends no signal.
TEST(OnboardingShellState, PerformingMovesThePageAndPicksTheSide) {
    CorvanaOnboardingShellState state;
    state.setPageCount(3);
    QSignalSpy pages(&state, &CorvanaOnboardingShellState::pageRequested);
    QSignalSpy finishes(&state, &CorvanaOnboardingShellState::finishRequested);
    QSignalSpy dismisses(&state, &CorvanaOnboardingShellState::dismissRequested);

    state.perform(QStringLiteral("back"));
    EXPECT_EQ(pages.count(), 0);
    state.perform(QStringLiteral("next"));
    ASSERT_EQ(pages.count(), 1);
    // takeFirst() removes the signal it reads, so the spy is empty again and the later counts
    // start from 0.
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(state.insertionOffset(), 24);

    // Puts the state on the last page, where next has nowhere to go and back must ask for page 1.
    state.setPage(2);
    state.perform(QStringLiteral("next"));
    EXPECT_EQ(pages.count(), 0);
    state.perform(QStringLiteral("back"));
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(state.direction(), QStringLiteral("backward"));
    EXPECT_EQ(state.insertionOffset(), -24);

    // No dismiss handler: Escape finishes.
    state.perform(QStringLiteral("dismiss"));
    EXPECT_EQ(finishes.count(), 1);
    // With a dismiss handler the same action goes to its own signal, and the finish count stays at
    // 1.
    state.setHasDismiss(true);
    state.perform(QStringLiteral("dismiss"));
    EXPECT_EQ(dismisses.count(), 1);
    EXPECT_EQ(finishes.count(), 1);
    state.perform(QStringLiteral("none"));
    // One finish and one dismiss make 2; the page spy was emptied above, so "none" has added
    // nothing.
    EXPECT_EQ(pages.count() + finishes.count() + dismisses.count(), 2);
}

TEST(OnboardingShellState, ReduceMotionFadesOnlyIn150Milliseconds) {
    CorvanaOnboardingShellState state;
    state.setPageCount(3);
    state.setReduceMotion(true);
    // A real move forward, which would give an offset of 24 without reduced motion.
    state.perform(QStringLiteral("next"));
    EXPECT_EQ(state.insertionOffset(), 0);
    EXPECT_EQ(state.transitionDuration(), 150);
    state.setReduceMotion(false);
    // Only a lower bound, because the spring's length follows from its settings and is not fixed
    // here.
    EXPECT_GT(state.transitionDuration(), 150);
}

TEST(OnboardingTheme, UnsetColoursFallBackThroughTheirChain) {
    CorvanaOnboardingTheme theme;
    // Each fallback is a different colour, so a result shows which one was used.
    const CorvanaOnboardingTheme::Fallbacks environment{QColor(10, 20, 30), QColor(0, 0, 0), QColor(100, 100, 100),
                                                        QColor(250, 250, 250), QColor(200, 200, 200)};
    EXPECT_EQ(theme.color(QStringLiteral("icon"), environment), QColor(10, 20, 30));
    EXPECT_EQ(theme.color(QStringLiteral("currentDot"), environment), QColor(10, 20, 30));
    EXPECT_EQ(theme.color(QStringLiteral("background"), environment), QColor(250, 250, 250));
    // These three are faint tints, told apart by their alpha alone; the margin allows for rounding
    // in the colour.
    EXPECT_NEAR(theme.color(QStringLiteral("cardFill"), environment).alphaF(), 0.04, 0.005);
    EXPECT_NEAR(theme.color(QStringLiteral("cardBorder"), environment).alphaF(), 0.1, 0.005);
    EXPECT_NEAR(theme.color(QStringLiteral("otherDot"), environment).alphaF(), 0.35, 0.005);
    // The tile has no fallback: left unset it stays invalid, and hasIconTile() reads that as no
    // tile.
    EXPECT_FALSE(theme.color(QStringLiteral("iconTile"), environment).isValid());
    EXPECT_FALSE(theme.hasIconTile());

    // The theme's own accent now comes before the environment's for every colour that leans on it.
    theme.setProperty("accent", QColor(Qt::red));
    EXPECT_EQ(theme.color(QStringLiteral("icon"), environment), QColor(Qt::red));
    theme.setProperty("icon", QColor(Qt::blue));
    EXPECT_EQ(theme.color(QStringLiteral("icon"), environment), QColor(Qt::blue));
    // Setting icon changed the icon only; the current dot still takes the theme's accent. The
    // chain is the colour itself, then the theme's accent, then the environment.
    EXPECT_EQ(theme.color(QStringLiteral("currentDot"), environment), QColor(Qt::red));
    theme.setProperty("iconTile", QColor(Qt::gray));
    EXPECT_TRUE(theme.hasIconTile());
}

}  // namespace
}  // namespace corvana

#include "onboarding_values_test.moc"
