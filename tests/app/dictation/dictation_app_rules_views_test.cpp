/*
 * Drives the dictation app rules section through a real QML window, with fake platform services
 * and an in-memory settings store behind its model. Each test calls open(), which builds the
 * model, hands it to the wrapper QML and lets the view settle; tests that need rules beforehand
 * save them to the store first. Items are then found by object name, clicked with simulated mouse
 * events, and checked both in the view and in the model.
 */
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_app_rules_section_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/settings_store.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

// The root's aliases let a test hand over the model and the width as properties at load time. The
// root is 900 wide so that the widest case still fits inside the window.
const QByteArray sectionWrapper = R"(
import QtQuick
import Orbly.App
Item {
    width: 900
    height: 640
    property alias section: rules.section
    property alias sectionWidth: rules.width
    DictationAppRulesSection { id: rules; width: 460 }
}
)";

// Member order matters: members are destroyed in reverse, so the view and its QML items go before
// the section they show, and the section goes before the store and fakes it was built from.
struct SectionViewFixture : ::testing::Test {
    MemorySettingsStore store;
    platform::FakeWorkspace workspace;
    platform::FakeInstalledApps installed;
    std::unique_ptr<DictationAppRulesSectionModel> section;
    test::QmlFixture view;

    void open(qreal width = 460) {
        section = std::make_unique<DictationAppRulesSectionModel>(DictationAppRulesSectionModel::Environment{
            store, workspace, installed, {QStringLiteral("/nonexistent")}, [] { return std::optional<QString>(); }});
        registerAppQmlTypes();
        corvana::prepareEngine(view.engine());
        // A failed load returns from open() only, not from the test that called it.
        ASSERT_TRUE(view.loadData(sectionWrapper, {{QStringLiteral("section"), QVariant::fromValue<QObject*>(section.get())},
                                                   {QStringLiteral("sectionWidth"), width}}))
            << view.errors().toStdString();
        view.settle(20);
    }
    QList<QQuickItem*> all(const QString& name) const {
        QList<QQuickItem*> found;
        // A std::function held by name, so that the lambda can call itself. It lists a parent
        // before its children and also searches below a match, so first() yields the outermost
        // item on the first matching branch.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                if (child->objectName() == name) {
                    found << child;
                }
                walk(child);
            }
        };
        walk(view.window()->contentItem());
        return found;
    }
    QQuickItem* first(const QString& name) const {
        const auto found = all(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // False both when no such item exists and when it or one of its ancestors is hidden.
    bool shows(const QString& name) const {
        QQuickItem* item = first(name);
        return item && item->isVisible();
    }
    QString text(QQuickItem* item) const { return item ? item->property("text").toString() : QString(); }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        // The item's centre in scene coordinates, so the click lands wherever layout put the item.
        // It must therefore be laid out before the call.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre.toPoint());
        view.settle(20);
    }
};

TEST_F(SectionViewFixture, AWebsiteAddedThroughTheSheetShowsItsGlobeAndHostAndGoesWhenRemoved) {
    open();
    EXPECT_TRUE(shows(QStringLiteral("appRulesEmpty")));
    EXPECT_TRUE(shows(QStringLiteral("appRulesAddApp")));
    click(first(QStringLiteral("appRulesAddWebsite")));
    ASSERT_NE(section->sheet(), nullptr);
    EXPECT_EQ(section->sheet()->kind(), DictationAppRuleKind::website);
    EXPECT_TRUE(shows(QStringLiteral("addAppRuleSheet")));
    // The popup takes the sheet's width: its list rows can be clicked.
    EXPECT_EQ(first(QStringLiteral("addAppRuleSheet"))->width(), 400);
    EXPECT_FALSE(first(QStringLiteral("addRuleAdd"))->isEnabled());

    // An upper-case scheme, a www prefix, a port and a path are all given here; the row's title
    // below must be just example.com.
    section->sheet()->setHost(QStringLiteral("HTTPS://www.Example.com:8080/path"));
    section->sheet()->setMode(1);
    // Lets the Add button follow the new host and become enabled before it is clicked.
    view.settle(20);
    click(first(QStringLiteral("addRuleAdd")));
    EXPECT_EQ(section->sheet(), nullptr);
    EXPECT_FALSE(shows(QStringLiteral("appRulesEmpty")));
    const auto rows = all(QStringLiteral("appRuleRow"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(first(QStringLiteral("appRuleTitle"))), QStringLiteral("example.com"));
    // A website's title already is its host, so the row has no second line, unlike the missing
    // app's row further down.
    EXPECT_FALSE(shows(QStringLiteral("appRuleSubtitle")));
    EXPECT_EQ(first(QStringLiteral("ruleIconSymbol"))->property("name").toString(), QStringLiteral("globe"));

    click(first(QStringLiteral("appRuleRemove")));
    EXPECT_TRUE(all(QStringLiteral("appRuleRow")).isEmpty());
    EXPECT_TRUE(shows(QStringLiteral("appRulesEmpty")));
}

TEST_F(SectionViewFixture, CancellingTheSheetAddsNothing) {
    open();
    click(first(QStringLiteral("appRulesAddApp")));
    ASSERT_NE(section->sheet(), nullptr);
    click(first(QStringLiteral("addRuleCancel")));
    EXPECT_EQ(section->sheet(), nullptr);
    EXPECT_TRUE(section->rules().rules().isEmpty());
}

TEST_F(SectionViewFixture, AMissingAppShowsTheDashedSymbolAndItsIdentifierTwice) {
    // Saved before open() so that the rule is there when the model is built. Nothing is added to
    // the fake installed apps, so the identifier has no app to take a name or icon from.
    DictationAppRules::save({DictationAppRule(u"org.example.gone", DictationAppRule::Target::Kind::app,
                                              DictationMode::formal, std::nullopt)},
                            store);
    open();
    EXPECT_EQ(text(first(QStringLiteral("appRuleTitle"))), QStringLiteral("org.example.gone"));
    EXPECT_TRUE(shows(QStringLiteral("appRuleSubtitle")));
    EXPECT_EQ(text(first(QStringLiteral("appRuleSubtitle"))), QStringLiteral("org.example.gone"));
    EXPECT_EQ(first(QStringLiteral("ruleIconSymbol"))->property("name").toString(), QStringLiteral("app.dashed"));
}

TEST_F(SectionViewFixture, NarrowRowsStackStyleAboveType) {
    DictationAppRules::save({DictationAppRule(u"example.com", DictationAppRule::Target::Kind::website,
                                              DictationMode::formal, std::nullopt)},
                            store);
    struct Case {
        qreal width;
        bool stacked;
    };
    for (const Case c : {Case{900, false}, Case{200, true}}) {
        // The view is destroyed and rebuilt in place, giving each width a fresh window. This has
        // to come before open(), which replaces the section that the old QML items still use. The
        // new object is the one the fixture later destroys.
        view.~QmlFixture();
        new (&view) test::QmlFixture();
        open(c.width);
        QQuickItem* style = first(QStringLiteral("appRuleStyle"));
        QQuickItem* type = first(QStringLiteral("appRuleType"));
        ASSERT_TRUE(style && type);
        // Stacked, the type is lower than the style and no further right; side by side, it is
        // further right and no lower. The width is printed to tell which case failed.
        EXPECT_EQ(type->y() > style->y(), c.stacked) << c.width;
        EXPECT_EQ(type->x() > style->x(), !c.stacked) << c.width;
    }
}

}  // namespace
}  // namespace orbly
