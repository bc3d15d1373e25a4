/*
 * Checks the Jars model without a view: the facts behind the rows, the Open on choice, moves, and
 * the clipboard, timer and calendar options. The layout is held as text under one key of an
 * in-memory store, and the fixture reads it back through the model's own static reader. Rules that
 * need no store are tested on static functions that take a JarLayout. The rest goes through a
 * model instance and then looks at the store, where a refused change shows as unchanged text.
 */
#include "app/settings/jars_settings_model.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace orbly::test {
namespace {

namespace D = OrblyDefaults;

QString jarsKey(QLatin1String name) {
    return QString(name);
}

// The model over registered defaults in memory.
class JarsSettingsTest : public ::testing::Test {
protected:
    // The model is a member and already built by now, so the defaults arrive after its constructor
    // has run.
    void SetUp() override { settings.registerDefaults(D::registrationDefaults()); }

    // Writes past the model, so none of its checks apply and a test can set up a layout that the
    // model itself would refuse to produce.
    void storeLayout(const JarLayout& layout) { settings.setValue(jarsKey(D::jarLayout), layout.storageString()); }
    JarLayout stored() const { return JarsSettingsModel::currentLayout(settings); }
    // An unknown jar gives an empty map, whose values read as false through toBool(). Expecting
    // false therefore says something only about a jar that has a row.
    QVariantMap row(const QString& jar) const {
        for (const QVariant& entry : model.rows()) {
            if (entry.toMap().value(QStringLiteral("jar")) == jar) {
                return entry.toMap();
            }
        }
        return {};
    }
    QStringList optionRaws() const {
        QStringList raws;
        for (const QVariant& option : model.openOnOptions()) {
            raws << option.toMap().value(QStringLiteral("raw")).toString();
        }
        return raws;
    }

    // The store comes first because the model is built on it and must be destroyed before it.
    MemorySettingsStore settings;
    JarsSettingsModel model{settings};
};

// Which checkboxes and recorder a row shows, per jar, in the default layout and with the
// jar switched off.
TEST_F(JarsSettingsTest, EachJarShowsItsOwnChecksOnlyWhileOn) {
    // The three flags are what a row shows while its jar is on; while it is off they are all
    // expected to be false.
    struct Case {
        Jar jar;
        bool panel;
        bool ears;
        bool recorder;
    };
    const Case cases[] = {
        {Jar::home, true, true, true},        {Jar::shelf, true, false, true},      {Jar::clipboard, true, false, true},
        {Jar::calendar, true, true, true},    {Jar::timers, true, true, true},      {Jar::scratchpad, true, false, true},
        {Jar::mirror, false, false, false},   {Jar::charging, false, true, false},  {Jar::bluetooth, false, true, false},
        {Jar::privacy, false, true, false},   {Jar::volumeHUD, false, true, false}, {Jar::dictation, false, true, false},
        {Jar::callNotes, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.jar).toStdString());
        JarLayout on = JarLayout::standard();
        // Some jars, bluetooth for one, are off in the standard layout. Without this line their
        // rows would show nothing and the table could not be checked.
        on.setEnabled(true, c.jar);
        const auto facts = JarsSettingsModel::rowFacts(on, c.jar);
        EXPECT_EQ(facts.showsPanel, c.panel);
        EXPECT_EQ(facts.showsEars, c.ears);
        EXPECT_EQ(facts.showsRecorder, c.recorder);
        // This flag is the sum of the other three. Mirror and callNotes have none of them, so it
        // is false for those two even while they are on.
        EXPECT_EQ(facts.showsChecks, c.panel || c.ears || c.recorder);
        EXPECT_EQ(facts.symbolColor, QColor(69, 227, 211));

        // A copy that differs in the switch alone, so a difference in the facts can come from
        // nothing else.
        JarLayout off = on;
        off.setEnabled(false, c.jar);
        const auto hidden = JarsSettingsModel::rowFacts(off, c.jar);
        EXPECT_FALSE(hidden.showsChecks || hidden.showsPanel || hidden.showsEars || hidden.showsRecorder);
        // QColor keeps 16 bits per channel and compares them exactly. An alpha of 0.45 is stored
        // as 29491, while the nearest 8-bit value, 115, would be stored as 29555 and not be equal.
        EXPECT_EQ(hidden.symbolColor, QColor::fromRgbF(1, 1, 1, 0.45f));
        EXPECT_EQ(JarsSettingsModel::tileColor(), QColor(0, 0, 0));
    }
}

// With one tab left in the panel, only that row's switch and "Panel" are locked.
TEST_F(JarsSettingsTest, TheLastTabCannotBeSwitchedOffOrTakenOut) {
    // The standard panel has six tabs; taking out these five leaves timers alone.
    JarLayout layout = JarLayout::standard();
    for (const Jar jar : {Jar::home, Jar::shelf, Jar::clipboard, Jar::calendar, Jar::scratchpad}) {
        layout.setInPanel(false, jar);
    }
    storeLayout(layout);
    struct Case {
        Jar jar;
        bool locked;
    };
    // Home and shelf are out of the panel but still on, so switching them off would not empty it.
    // Charging and mirror have no tab at all.
    for (const Case& c : {Case{Jar::timers, true}, Case{Jar::home, false}, Case{Jar::shelf, false},
                          Case{Jar::charging, false}, Case{Jar::mirror, false}}) {
        SCOPED_TRACE(toString(c.jar).toStdString());
        const QVariantMap r = row(toString(c.jar));
        EXPECT_EQ(r.value(QStringLiteral("switchEnabled")).toBool(), !c.locked);
        // This value reports the lock alone: it is true for charging too, although that row has no
        // Panel check.
        EXPECT_EQ(r.value(QStringLiteral("panelEnabled")).toBool(), !c.locked);
    }
    // The locked switches change nothing when asked anyway; another row still does.
    const QString before = settings.stringValue(jarsKey(D::jarLayout)).value();
    // The refusal has to be in the model, since these calls do not pass through a disabled
    // control.
    model.setEnabled(QStringLiteral("timers"), false);
    model.setInPanel(QStringLiteral("timers"), false);
    EXPECT_EQ(stored().storageString(), before);
    model.setInPanel(QStringLiteral("home"), true);
    EXPECT_TRUE(stored().state(Jar::home).inPanel);
    // With home back there are two tabs in the panel, so timers is no longer the last one and its
    // switch is released.
    EXPECT_EQ(row(QStringLiteral("timers")).value(QStringLiteral("switchEnabled")).toBool(), true);
}

// Off hides a tab jar's checks; on again brings back what was stored for them.
TEST_F(JarsSettingsTest, SwitchingOffKeepsTheStoredChecks) {
    // The ears check is changed from its default first. If switching off and on reset the checks,
    // inEars would come back as true and the last expectation of this step would fail.
    model.setInEars(QStringLiteral("calendar"), false);
    model.setEnabled(QStringLiteral("calendar"), false);
    QVariantMap r = row(QStringLiteral("calendar"));
    EXPECT_FALSE(r.value(QStringLiteral("showsChecks")).toBool());
    // Entry 3, counted from 0, is calendar. The middle digit is the panel choice, still 1 while
    // the jar is off.
    EXPECT_EQ(settings.stringValue(jarsKey(D::jarLayout))->section(u',', 3, 3), QStringLiteral("calendar:010"));
    model.setEnabled(QStringLiteral("calendar"), true);
    r = row(QStringLiteral("calendar"));
    EXPECT_TRUE(r.value(QStringLiteral("showsPanel")).toBool());
    EXPECT_TRUE(r.value(QStringLiteral("inPanel")).toBool());
    EXPECT_FALSE(r.value(QStringLiteral("inEars")).toBool());
    // Unknown jars and switches a jar does not have write nothing new.
    model.setInPanel(QStringLiteral("charging"), true);
    // Jar names are matched with their case: the capital letter makes this an unknown jar, so
    // charging stays on.
    model.setEnabled(QStringLiteral("Charging"), false);
    EXPECT_FALSE(stored().state(Jar::charging).inPanel);
    EXPECT_TRUE(stored().state(Jar::charging).enabled);
}

// "Open on": the panel's tabs in the jar order, titled by their jars; the selection falls
// back to the first tab without the stored text changing.
TEST_F(JarsSettingsTest, OpenOnFollowsThePanelTabs) {
    // A case applies its edit to the standard layout and then asks for the choice. An empty
    // defaultTab stands for a key without text, which differs from text that names no tab, though
    // both end at the first tab.
    struct Case {
        const char* name;
        std::function<void(JarLayout&)> edit;
        std::optional<QString> defaultTab;
        std::vector<NotchTab> options;
        NotchTab selection;
    };
    using T = NotchTab;
    const std::vector<NotchTab> all{T::home, T::shelf, T::clipboard, T::calendar, T::timers, T::scratchpad};
    // Taking home out while it is the default tab leaves shelf first, so shelf is selected.
    // Switching calendar off while it is the default leaves home first, so home is. A default tab
    // that is still in the panel stays selected wherever a move puts it, as shelf does after
    // timers goes to the front.
    const Case cases[] = {
        {"default", [](JarLayout&) {}, QStringLiteral("home"), all, T::home},
        {"stored tab", [](JarLayout&) {}, QStringLiteral("calendar"), all, T::calendar},
        {"no tab named", [](JarLayout&) {}, QStringLiteral("Calendar"), all, T::home},
        {"absent", [](JarLayout&) {}, std::nullopt, all, T::home},
        {"timers dragged above home", [](JarLayout& l) { l.move({4}, 0); }, QStringLiteral("shelf"),
         {T::timers, T::home, T::shelf, T::clipboard, T::calendar, T::scratchpad}, T::shelf},
        {"default tab out of the panel", [](JarLayout& l) { l.setInPanel(false, Jar::home); }, QStringLiteral("home"),
         {T::shelf, T::clipboard, T::calendar, T::timers, T::scratchpad}, T::shelf},
        {"default tab's jar off", [](JarLayout& l) { l.setEnabled(false, Jar::calendar); }, QStringLiteral("calendar"),
         {T::home, T::shelf, T::clipboard, T::timers, T::scratchpad}, T::home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JarLayout layout = JarLayout::standard();
        c.edit(layout);
        const auto choice = JarsSettingsModel::openOnChoice(layout, c.defaultTab);
        EXPECT_EQ(choice.options, c.options);
        EXPECT_EQ(choice.selection, c.selection);
    }

    // Through the model: titles are the jars' names and the stored text stays.
    settings.setValue(jarsKey(D::defaultTab), QStringLiteral("home"));
    model.setInPanel(QStringLiteral("home"), false);
    // The fallback is worked out on reading. As the stored text still says home, putting that tab
    // back makes it the selection again without a new choice.
    EXPECT_EQ(model.openOn(), QStringLiteral("shelf"));
    EXPECT_EQ(settings.stringValue(jarsKey(D::defaultTab)), QStringLiteral("home"));
    model.setInPanel(QStringLiteral("home"), true);
    EXPECT_EQ(model.openOnOptions().front().toMap().value(QStringLiteral("title")), QStringLiteral("Now Playing"));
    EXPECT_EQ(model.openOnOptions().back().toMap().value(QStringLiteral("title")), QStringLiteral("Notes"));
    model.chooseOpenOn(QStringLiteral("scratchpad"));
    EXPECT_EQ(settings.stringValue(jarsKey(D::defaultTab)), QStringLiteral("scratchpad"));
    // Notes is the title of scratchpad, not its raw name, so the call is ignored and the earlier
    // choice stays.
    model.chooseOpenOn(QStringLiteral("Notes"));
    EXPECT_EQ(settings.stringValue(jarsKey(D::defaultTab)), QStringLiteral("scratchpad"));
}

// A drag: timers above home becomes the first tab and the first option.
TEST_F(JarsSettingsTest, DraggingTimersAboveHomeMakesItTheFirstTab) {
    // The spies are attached before the move. One move changes both the rows and the options, and
    // is expected to send each signal once, not once for every row that shifted.
    QSignalSpy layoutSpy(&model, &JarsSettingsModel::layoutChanged);
    QSignalSpy openOnSpy(&model, &JarsSettingsModel::openOnChanged);
    model.move({4}, 0);
    EXPECT_EQ(layoutSpy.count(), 1);
    EXPECT_EQ(openOnSpy.count(), 1);
    EXPECT_EQ(model.rows().front().toMap().value(QStringLiteral("jar")), QStringLiteral("timers"));
    EXPECT_EQ(optionRaws().front(), QStringLiteral("timers"));
    EXPECT_EQ(stored().panelTabs().front(), NotchTab::timers);
    // Dropped below a row: it lands after it; positions outside the list are ignored.
    model.move({0}, 2);
    // The target counts gaps in the list as it was before the row was taken out. From timers,
    // home, shelf, moving row 0 to gap 2 puts it between home and shelf, which gives home, timers,
    // shelf.
    EXPECT_EQ(optionRaws().mid(0, 2), (QStringList{"home", "timers"}));
    // Neither entry names a row: 99 is past the 13 rows and x is not a number.
    model.move({QVariant(99), QVariant(QStringLiteral("x"))}, 0);
    EXPECT_EQ(optionRaws().mid(0, 2), (QStringList{"home", "timers"}));
}

// A layout that does not parse is shown as the default one; the first change stores the
// default layout with that change.
TEST_F(JarsSettingsTest, AnUnreadableLayoutIsEditedAsTheDefault) {
    settings.setValue(jarsKey(D::jarLayout), QStringLiteral("nonsense:???"));
    EXPECT_EQ(model.rows().size(), 13);
    EXPECT_EQ(row(QStringLiteral("bluetooth")).value(QStringLiteral("enabled")).toBool(), false);
    // Showing the default does not repair the store: the unreadable text stays until a change is
    // made.
    EXPECT_EQ(settings.stringValue(jarsKey(D::jarLayout)), QStringLiteral("nonsense:???"));
    model.setEnabled(QStringLiteral("bluetooth"), true);
    JarLayout expected = JarLayout::standard();
    expected.setEnabled(true, Jar::bluetooth);
    // The whole text is compared, so the other jars must have been written with their default
    // states as well.
    EXPECT_EQ(settings.stringValue(jarsKey(D::jarLayout)), expected.storageString());

    // A stored value that is not text reads the same way.
    settings.setValue(jarsKey(D::jarLayout), 12);
    EXPECT_EQ(JarsSettingsModel::currentLayout(settings), JarLayout::standard());
}

// The clipboard options: history off disables the two dependent controls (a view
// decision on the model's value) without touching what they store.
TEST_F(JarsSettingsTest, ClipboardOptionsReadAndWriteTheirKeys) {
    // These are the registered defaults: history on, remembering off, 24 hours.
    EXPECT_TRUE(model.clipboardHistory());
    EXPECT_FALSE(model.clipboardPersist());
    EXPECT_EQ(model.clipboardRetention(), QStringLiteral("24h"));
    model.setClipboardRetention(QStringLiteral("7d"));
    model.setClipboardPersist(true);
    // History goes off last, after the dependent values have left their defaults, so that a reset
    // of either would show in the next checks.
    model.setClipboardHistory(false);
    EXPECT_FALSE(model.clipboardHistory());
    EXPECT_EQ(settings.stringValue(jarsKey(D::clipboardRetention)), QStringLiteral("7d"));
    EXPECT_TRUE(settings.boolValue(jarsKey(D::clipboardPersistHistory)));
    // A value outside the options is refused on writing, so 7d stays. Written straight to the
    // store it gets in, and reading then gives the default 24h, not the earlier 7d.
    model.setClipboardRetention(QStringLiteral("forever"));
    EXPECT_EQ(settings.stringValue(jarsKey(D::clipboardRetention)), QStringLiteral("7d"));
    settings.setValue(jarsKey(D::clipboardRetention), QStringLiteral("forever"));
    EXPECT_EQ(model.clipboardRetention(), QStringLiteral("24h"));

    QStringList titles;
    for (const QVariant& option : model.retentionOptions()) {
        titles << option.toMap().value(QStringLiteral("title")).toString();
    }
    // The order counts too, as the comparison covers the list in sequence.
    EXPECT_EQ(titles, (QStringList{"After 24 hours", "After 7 days", "Never"}));

    model.setTimerSound(false);
    model.setIncludeAllDay(false);
    EXPECT_FALSE(settings.boolValue(jarsKey(D::timerSound)));
    EXPECT_FALSE(settings.boolValue(jarsKey(D::calendarIncludeAllDay)));
}

}  // namespace
}  // namespace orbly::test
