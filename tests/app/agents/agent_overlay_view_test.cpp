/*
 * Drives the QML overlay view over a real view model in an offscreen window and checks what it
 * draws, how large it asks to be and what its clicks report. A test hands an AgentDisplay to
 * show(), which sets the model, loads the view the first time and fits root and window to it; the
 * checks then read items by object name or ask the model for its strings. Clicks run the other
 * way, from view through model to two callbacks that record into answers and dismissals. The
 * contrast flag sits in the shared NotchLook, outside the fixture, so TearDown() has to put it
 * back.
 */
#include "app/agents/agent_overlay_view_model.h"
#include "app/compose/app_qml_types.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"

#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

const QUrl kView(QStringLiteral("qrc:/Orbly/App/agents/qml/AgentOverlayView.qml"));

// The session key is fixed, so requests differ just in what the caller passes. A preview of
// nullopt means the request has none, which stays distinct from an empty string.
PendingApproval request(std::uint64_t id, QString project, std::optional<QString> preview, QString tool = "Bash") {
    PendingApproval approval;
    approval.id = id;
    approval.key = {CodingAgent::claude, QStringLiteral("s1")};
    approval.project = std::move(project);
    approval.tool = std::move(tool);
    approval.preview = std::move(preview);
    return approval;
}

// queued counts the requests behind the shown one, so card(1) leads to the badge "+1". The id is
// fixed at 7, which the button test expects back in its answers.
AgentDisplay card(std::int64_t queued, std::optional<QString> preview = QStringLiteral("rm -rf build && make"),
                  QString project = QStringLiteral("shop")) {
    return AgentDisplay::Approval{request(7, std::move(project), std::move(preview)), queued};
}

// The view over its model, offscreen, in a window as large as the view asks for.
class AgentOverlayViewTest : public ::testing::Test {
protected:
    // The theme goes onto the engine before show() loads any QML into it, and the callbacks are in
    // place before a click can happen.
    void SetUp() override {
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        model.onAnswer = [this](std::uint64_t id, AgentDecision decision) { answers.push_back({id, decision}); };
        model.onDismiss = [this] { ++dismissals; };
    }
    // NotchLook::shared() outlives the fixture. The contrast test ends with the flag on, and
    // without this reset a later test in the same process would see stronger outlines and other
    // opacities.
    void TearDown() override {
        NotchLook::shared().setIncreaseContrast(false);
    }

    // The view is loaded by the first call and kept; later calls swap the display on the live
    // view, so a test with several displays also covers the change between them. A failed ASSERT
    // in here leaves show() but not the test that called it.
    void show(const AgentDisplay& display) {
        model.setDisplay(display);
        if (!fixture.root()) {
            // The shell's look, which the well reads.
            registerAppQmlTypes();
            // The QML resolves its imports while it loads, so types and engine have to be ready
            // before load().
            corvana::prepareEngine(fixture.engine());
            ASSERT_TRUE(fixture.load(kView, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}))
                << fixture.errors().toStdString();
        }
        // Text lays out once it has its width: the size is read after that.
        fixture.settle();
        const auto size = fitting();
        auto* root = qobject_cast<QQuickItem*>(fixture.root());
        // Root and window get the same size, so a grabbed picture holds the view without a margin.
        // toSize() rounds the window to whole pixels.
        root->setSize(size);
        fixture.window()->resize(size.toSize());
        fixture.settle(250);
        // The loader's previous view goes now, so look-ups find only the shown one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads what the view asks for, not the item's width and height, which show() itself sets. It
    // needs a loaded root, so show() has to come first.
    QSizeF fitting() const {
        return {fixture.root()->property("fittingWidth").toDouble(), fixture.root()->property("fittingHeight").toDouble()};
    }

    QQuickItem* item(const char* name) const { return fixture.findItem(QString::fromLatin1(name)); }
    // A missing item gives "<missing name>" and not an empty string, so the failed comparison
    // names the item and a check for empty text can't pass by accident.
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
    // isVisible() takes the parents into account, so an item under a hidden parent counts as not
    // shown, the same as one that doesn't exist.
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Sends a press and release to the window at the item's centre. The scene decides who gets it,
    // so the named item needs no handler of its own and something lying on top would take the
    // click.
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
        fixture.settle();
    }

    // Order matters: theme is built from settings, and fixture comes after the theme and the model
    // its view uses, so the view is destroyed before them.
    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme{settings};
    AgentOverlayViewModel model;
    test::QmlFixture fixture;
    // Kept as a list in click order, so a doubled or unexpected answer fails the comparison too.
    std::vector<std::pair<std::uint64_t, AgentDecision>> answers;
    int dismissals = 0;
};

// Zero further requests hide the badge, and the label switches from singular to plural: 1 gives "1
// more request waiting", 3 gives "3 more requests waiting".
TEST_F(AgentOverlayViewTest, TheBadgeCountsFurtherRequests) {
    struct Case {
        std::int64_t queued;
        bool badge;
        QString text;
        QString label;
    };
    const Case cases[] = {
        {0, false, QString(), QString()},
        {1, true, QStringLiteral("+1"), QStringLiteral("1 more request waiting")},
        {3, true, QStringLiteral("+3"), QStringLiteral("3 more requests waiting")},
    };
    // One live view goes through the rows, so the badge has to appear on the step from 0 to 1 and
    // not just on load. Title and tool must stay the same whatever the count.
    for (const auto& c : cases) {
        show(card(c.queued));
        EXPECT_EQ(shown("agentCardBadge"), c.badge) << c.queued;
        EXPECT_EQ(model.badgeText(), c.text) << c.queued;
        EXPECT_EQ(model.badgeLabel(), c.label) << c.queued;
        EXPECT_EQ(text("agentCardTitle"), QStringLiteral("Claude Code · shop"));
        EXPECT_EQ(text("agentCardTool"), QStringLiteral("Bash"));
    }
}

// A missing preview and an empty one both hide the well. The accented letter and the emoji have to
// reach the label and the drawn text unchanged.
TEST_F(AgentOverlayViewTest, APreviewWellOnlyForAPreviewWithText) {
    struct Case {
        std::optional<QString> preview;
        bool well;
        QString label;
    };
    const Case cases[] = {
        {std::nullopt, false, QString()},
        {QString(), false, QString()},
        {QStringLiteral("git push --force ü 🚀"), true, QStringLiteral("Details: git push --force ü 🚀")},
    };
    for (const auto& c : cases) {
        show(card(0, c.preview));
        EXPECT_EQ(shown("agentCardPreviewWell"), c.well) << c.preview.value_or("<none>").toStdString();
        EXPECT_EQ(model.previewLabel(), c.label);
        // The row that expects a well is the one whose preview has text, so the optional can be
        // dereferenced here.
        if (c.well) {
            EXPECT_EQ(text("agentCardPreview"), *c.preview);
        }
    }
    // Without the well the card is shorter.
    show(card(0, std::nullopt));
    // Copied out now, as fitting() reads the live view and the next show() changes it.
    const double without = fitting().height();
    show(card(0, QStringLiteral("ls")));
    EXPECT_GT(fitting().height(), without);
}

// The separator goes with the project: "Claude Code · shop" becomes "Claude Code". The card label
// uses that full name, while the allow hint says just "Claude".
TEST_F(AgentOverlayViewTest, AnEmptyProjectLeavesTheAgentsNameAlone) {
    show(card(0, std::nullopt, QString()));
    EXPECT_EQ(text("agentCardTitle"), QStringLiteral("Claude Code"));
    EXPECT_EQ(model.cardLabel(), QStringLiteral("Claude Code wants to use Bash"));
    EXPECT_EQ(model.allowHint(), QStringLiteral("Lets Claude run this Bash call once"));
    EXPECT_EQ(model.denyHint(), QStringLiteral("Blocks this Bash call"));
    // A notice's title follows the same rule, and its symbol is the bell where a finished peek has
    // the checkmark.
    show(AgentDisplay::Peek{AgentPeek::Notice{CodingAgent::codex, QString(), QStringLiteral("Needs input")}});
    EXPECT_EQ(text("agentPeekTitle"), QStringLiteral("Codex"));
    EXPECT_EQ(text("agentPeekMessage"), QStringLiteral("Needs input"));
    EXPECT_EQ(model.peekSymbol(), QStringLiteral("bell.fill"));
}

// A request's tool, project and command, and a notice's project and message, come from
// the agent: markup in them shows as typed, in the card, the row and their tooltips (where
// the user reads the whole command the well cuts).
TEST_F(AgentOverlayViewTest, MarkupFromTheAgentShowsAsTyped) {
    // An opening tag that goes in front of the agent's texts. Read as rich text, it would vanish
    // from the display and restyle what follows.
    const QString markup = QStringLiteral("<font color=red size=7>");
    show(AgentDisplay::Approval{request(7, markup + QStringLiteral("shop"), markup + QStringLiteral("rm -rf ~"),
                                        markup + QStringLiteral("RedTool")),
                                0});
    test::PlainTextReport report = test::checkPlainText(fixture.root(), markup);
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();
    // The counts guard against an empty pass: a search that met none of the texts would report no
    // faults either.
    EXPECT_GE(report.texts, 3) << "title, tool and preview";
    EXPECT_GE(report.toolTips, 3) << "title, tool and preview";

    show(AgentDisplay::Peek{AgentPeek::Notice{CodingAgent::codex, markup + QStringLiteral("shop"),
                                              markup + QStringLiteral("Needs input")}});
    report = test::checkPlainText(fixture.root(), markup);
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(report.texts, 2) << "title and message";
    EXPECT_GE(report.toolTips, 2) << "title and message";
}

TEST_F(AgentOverlayViewTest, TheChipCutsALongProjectInTheMiddleAndCountsSessions) {
    const QString project = QStringLiteral("a-very-long-project-name-with-many-parts");
    show(AgentDisplay::Working{CodingAgent::claude, project, 1});
    const QString chip = text("agentChipText");
    // The project has 40 characters and is cut to 28: the first 14, the ellipsis and the last 13.
    // The agent's name in front is not part of that limit, which is why the next check takes it
    // off.
    EXPECT_EQ(chip, QStringLiteral("Claude · a-very-long-pr…th-many-parts"));
    EXPECT_EQ(chip.size() - QStringLiteral("Claude · ").size(), 28);
    EXPECT_DOUBLE_EQ(fitting().height(), 22);
    // With two sessions neither agent nor project is named, as one name would not fit both.
    show(AgentDisplay::Working{CodingAgent::codex, project, 2});
    EXPECT_EQ(text("agentChipText"), QStringLiteral("2 agents working"));
}

TEST_F(AgentOverlayViewTest, SizesOfTheThreeViews) {
    show(card(0));
    EXPECT_DOUBLE_EQ(fitting().width(), 380);
    EXPECT_DOUBLE_EQ(item("agentCardFill")->property("radius").toDouble(), 16);
    show(AgentDisplay::Peek{AgentPeek::Finished{CodingAgent::codex, QStringLiteral("api")}});
    EXPECT_DOUBLE_EQ(fitting().width(), 320);
    // The peek's fill has the same object name as the card's. show() has deleted the card by now,
    // so this finds the peek's own, with radius 14 and not 16.
    EXPECT_DOUBLE_EQ(item("agentCardFill")->property("radius").toDouble(), 14);
    EXPECT_EQ(text("agentPeekTitle"), QStringLiteral("Codex finished in api"));
    // A finished peek carries no message, so the item may be hidden or absent; shown() gives false
    // for both.
    EXPECT_FALSE(shown("agentPeekMessage"));
    EXPECT_EQ(model.peekSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(model.peekSymbolColor(), NotchLook::accent());
}

// Increased contrast of the view strengthens the outline, the title and the preview; the
// badge, the "xmark" and the secondary texts follow the system flag only.
TEST_F(AgentOverlayViewTest, TheTwoContrastInputs) {
    // environment is the view's own contrast input, system the flag held by NotchLook. The other
    // fields are the values expected from the model for that pair.
    struct Case {
        bool environment;
        bool system;
        double border, width, title, preview, secondary, badge, terminal;
    };
    // Either input takes the outline from 0.09 to 0.4, but the texts differ. The environment lifts
    // the title to 1.0 and the preview from 0.82 to 1.0 and leaves secondary at 0.56; the system
    // flag lifts title and secondary to 0.8 and leaves the preview at 0.82.
    const Case cases[] = {
        {false, false, 0.09, 0.5, 0.56, 0.82, 0.56, 0.045, 0.32},
        {true, false, 0.4, 1.0, 1.0, 1.0, 0.56, 0.045, 0.32},
        {false, true, 0.4, 1.0, 0.8, 0.82, 0.8, 0.1, 0.6},
    };
    for (const auto& c : cases) {
        // Has to be set before the checks, because the methods without arguments go by this flag
        // and not by the row's values.
        NotchLook::shared().setIncreaseContrast(c.system);
        EXPECT_EQ(model.systemContrast(), c.system);
        EXPECT_DOUBLE_EQ(model.borderOpacity(c.environment, c.system), c.border);
        EXPECT_DOUBLE_EQ(model.borderWidth(c.environment, c.system), c.width);
        EXPECT_DOUBLE_EQ(model.titleOpacity(c.environment, c.system), c.title);
        EXPECT_DOUBLE_EQ(model.previewOpacity(c.environment), c.preview);
        EXPECT_DOUBLE_EQ(model.secondaryOpacity(), c.secondary);
        EXPECT_DOUBLE_EQ(model.badgeFillOpacity(), c.badge);
        EXPECT_DOUBLE_EQ(model.terminalOpacity(), c.terminal);
    }
    // The drawn outline follows the view's environment.
    NotchLook::shared().setIncreaseContrast(false);
    show(card(0));
    QQuickItem* outline = item("agentCardOutline");
    ASSERT_NE(outline, nullptr);
    EXPECT_DOUBLE_EQ(outline->property("border").value<QObject*>()->property("width").toDouble(), 0.5);
    // No new show() here: the outline already on screen has to follow the flag, which a value read
    // once at load would not do.
    NotchLook::shared().setIncreaseContrast(true);
    fixture.settle();
    EXPECT_DOUBLE_EQ(outline->property("border").value<QObject*>()->property("width").toDouble(), 1.0);
}

// The three buttons report the id of the shown request, and the terminal button answers ask. One
// more request is queued, yet the id stays 7 from click to click, since a new display comes from
// outside the view and none is set here.
TEST_F(AgentOverlayViewTest, ButtonsAnswerTheShownRequestAndARowTapDismisses) {
    show(card(1));
    click("agentAllow");
    click("agentDeny");
    click("agentCardTerminal");
    const std::vector<std::pair<std::uint64_t, AgentDecision>> expected{
        {7, AgentDecision::allow}, {7, AgentDecision::deny}, {7, AgentDecision::ask}};
    EXPECT_EQ(answers, expected);
    // A click on a button must not also count as a tap that dismisses.
    EXPECT_EQ(dismissals, 0);
    show(AgentDisplay::Peek{AgentPeek::Finished{CodingAgent::claude, QStringLiteral("shop")}});
    // The title is just a point inside the row; the row's tap takes the click.
    click("agentPeekTitle");
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(answers.size(), 3u) << "a peek answers nothing";
}

TEST_F(AgentOverlayViewTest, MatchesTheReferencePictures) {
    // A queue of 2 brings the badge into the card's picture beside the well, and accents and
    // symbols bring in text beyond ASCII.
    const std::pair<const char*, AgentDisplay> views[] = {
        {"agent-card.png", card(2, QStringLiteral("mysql -u admin --password=••• shop && deploy --region eu-west ✓"),
                                QStringLiteral("café-app"))},
        {"agent-peek.png",
         AgentDisplay::Peek{AgentPeek::Notice{CodingAgent::claude, QStringLiteral("shop"),
                                              QStringLiteral("Claude needs your permission to use Bash")}}},
        {"agent-chip.png", AgentDisplay::Working{CodingAgent::codex, QStringLiteral("api"), 1}},
    };
    for (const auto& [name, display] : views) {
        show(display);
        const QImage fresh = fixture.window()->grabWindow();
        ASSERT_FALSE(fresh.isNull()) << name;
        // The result is the reason for a mismatch and is empty on a match, so the check below can
        // print it as it is.
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           QString::fromLatin1(name), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
}

}  // namespace
}  // namespace orbly
