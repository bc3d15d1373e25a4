// The palette's settings section: pinning within eight names, the stored form, the
// double-Control warning over fake probes, and the section in the General tab.
#include "app/palette/palette_settings_model.h"
#include "app/palette/shortcut_runner.h"
#include "app/settings/permission_center.h"
#include "kit/foundation/settings_store.h"
#include "platform/permissions/fake_permission_probes.h"
#include "platform/permissions/permission_probes.h"
#include "tests/app/palette/palette_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orbly {
namespace {

using testing::waitFor;
using testing::writeScript;

// Puts the section over an in-memory store and a runner on a temporary folder. The section is
// built by make() in each test, because one of them needs its own permissions object.
class PaletteSettingsTest : public ::testing::Test {
protected:
    // The order of these members matters: they are destroyed from the last to the first, so the
    // model goes before the runner and the store it was given, and the folder goes last.
    QTemporaryDir dir;
    MemorySettingsStore settings;
    std::unique_ptr<AppShortcutRunner> runner;
    std::unique_ptr<PaletteSettingsModel> model;

    PaletteSettingsTest() {
        AppShortcutRunner::Environment env;
        env.folder = dir.path();
        env.settings = &settings;
        runner = std::make_unique<AppShortcutRunner>(std::move(env));
    }
    // Runs before the members are destroyed, so a listing still under way can end while the runner
    // and its folder exist.
    ~PaletteSettingsTest() override { waitFor([&] { return !runner->isLoading(); }); }
    // A second call destroys the earlier model, so references from earlier calls must not be used
    // afterwards.
    PaletteSettingsModel& make(QObject* permissions = nullptr) {
        model = std::make_unique<PaletteSettingsModel>(settings, *runner, permissions);
        return *model;
    }
    // The placeholder tells a key that was never written from one holding an empty text.
    QString stored() const { return settings.stringValue(AppShortcutRunner::favoritesKey).value_or("<none>"); }
    void store(const QString& text) { settings.setValue(AppShortcutRunner::favoritesKey, text); }
};

TEST_F(PaletteSettingsTest, AtMostEightPinnedInStoredOrder) {
    PaletteSettingsModel& section = make();
    EXPECT_EQ(section.pinnedSummary(), "None");
    // Ten different names, plus a blank line and a second "a". Both extras are dropped and the
    // first eight names kept, so "i" and "j" fall outside.
    store("a\n\nb\na\nc\nd\ne\nf\ng\nh\ni\nj");
    EXPECT_EQ(section.pinnedSummary(), "8 of 8");
    EXPECT_EQ(section.pinned(), (QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // Full: the others cannot be switched on and a try changes nothing.
    EXPECT_FALSE(section.canToggle("i"));
    // A full list still lets a pinned name be toggled, since that only frees a place.
    EXPECT_TRUE(section.canToggle("a"));
    section.toggle("i");
    EXPECT_EQ(section.pinned().size(), 8);
    EXPECT_FALSE(section.isPinned("i"));
    // The first change writes the normalised form; unpinning one frees a place.
    section.toggle("c");
    // Writing stores only the names that counted. "i" and "j" were in the old text but are gone
    // now, so the freed place is not filled by itself and "i" has to be pinned again, at the end.
    EXPECT_EQ(stored(), "a\nb\nd\ne\nf\ng\nh");
    EXPECT_TRUE(section.canToggle("i"));
    section.toggle("i");
    EXPECT_EQ(stored(), "a\nb\nd\ne\nf\ng\nh\ni");
}

TEST_F(PaletteSettingsTest, UnpinningANameStoredTwiceRemovesBoth) {
    PaletteSettingsModel& section = make();
    store("x\ny\nx");
    // Removing only the first match would leave "y\nx" and the name would still be pinned.
    section.toggle("x");
    EXPECT_EQ(stored(), "y");
    // Spaces belong to the name.
    section.toggle(" y");
    // The name is not trimmed, so " y" differs from "y": it is added as a second name instead of
    // unpinning the first.
    EXPECT_EQ(stored(), "y\n y");
}

TEST_F(PaletteSettingsTest, ExpandingListsAgainAndTheEmptyTextNamesTheFolder) {
    PaletteSettingsModel& section = make();
    EXPECT_EQ(section.listState(), "empty");
    EXPECT_EQ(section.emptyText(),
              QStringLiteral("No Shortcuts found. Put an executable script in %1, then reopen this list.")
                  .arg(AppShortcutRunner::displayFolder(dir.path())));
    writeScript(dir.path(), "Backup", "true");
    section.setExpanded(true);
    // Checked before the event loop runs again: expanding only starts the listing, and its result
    // arrives during the wait below.
    EXPECT_EQ(section.listState(), "loading");
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    EXPECT_EQ(section.listState(), "names");
    EXPECT_EQ(section.names(), (QStringList{"Backup"}));

    // Each expansion lists again, inside the 30 s too.
    writeScript(dir.path(), "Clean", "true");
    // Collapsed first, so that the next call is a new expansion.
    section.setExpanded(false);
    section.setExpanded(true);
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    EXPECT_EQ(section.names(), (QStringList{"Backup", "Clean"}));
}

// Goes through all four combinations of the switch and the access. Only the switch on without
// access gives the warning.
TEST_F(PaletteSettingsTest, TheWarningShowsOnlyWithTheSwitchOnAndNoRecording) {
    struct Case {
        bool doubleControl;
        bool record;
        bool warning;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                          Case{false, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "switch " << c.doubleControl << ", record " << c.record);
        platform::PermissionProbes probes;
        auto input = std::make_unique<platform::FakeInputMonitoringProbe>();
        input->record = c.record;
        probes.inputMonitoring = std::move(input);
        // Called after the chosen probe is in place. The hasAccess() check below shows that this
        // probe is still the one being asked.
        probes.fillWithFakes();
        // The work is run at once on the calling thread, so its results are there for the checks
        // without spinning the event loop.
        PermissionCenter center(probes, nullptr, [](std::function<void()> work) { work(); });
        PaletteSettingsModel& section = make(&center);
        section.setDoubleControl(c.doubleControl);
        EXPECT_EQ(settings.boolValue(PaletteSettingsModel::doubleControlKey), c.doubleControl);
        EXPECT_EQ(section.hasAccess(), c.record);
        EXPECT_EQ(section.showsAccessWarning(), c.warning);
        // The model was given a pointer to the center, which ends with this pass of the loop, so
        // the model has to go first.
        model.reset();
    }
}

}  // namespace
}  // namespace orbly
