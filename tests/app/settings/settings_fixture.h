/*
 * Provides the shared base for settings view tests: an in-memory store, fakes for the platform
 * services, the General tab's models built over them, and a QML fixture to load views into. SetUp
 * prepares the theme, locale, defaults and keyboard layout. After that a test either calls
 * loadGeneral for the whole General view or calls makeModels and loads a view of its own. The
 * models work on the same settings store, so a change made in a view can be checked there. The
 * remaining helpers find items by object name, read them and click them.
 */
#pragma once

#include "app/clipboard/clipboard_view_models.h"
#include "app/settings/app_icon_provider.h"
#include "app/settings/appearance_settings_model.h"
#include "app/settings/general_settings_model.h"
#include "app/settings/hidden_apps_settings_model.h"
#include "app/settings/hot_key_recorder_model.h"
#include "app/settings/screen_capture_settings_model.h"
#include "app/shell/capture_shield.h"
#include "app/shell/hot_key_center.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/keyboard_layout.h"
#include "platform/login/login_item.h"
#include "platform/observers/app_identity.h"
#include "platform/panel/panel_window_system.h"
#include "tests/support/qml_test_helper.h"

#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orbly::test {

// The General tab's models over fakes: registered defaults in memory, a login item, the
// installed apps, a desktop that cannot keep windows out of captures, and English (US).
class GeneralSettingsFixture : public ::testing::Test {
protected:
    // A derived fixture with its own SetUp has to call this one before it makes any models, so
    // that they find the registered defaults.
    void SetUp() override {
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        // Saved before the change below, because the default locale belongs to the whole process
        // and TearDown has to put it back for the tests that follow.
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        settings.registerDefaults(OrblyDefaults::registrationDefaults());
        settings.registerDefaults(OrblyDefaults::panelDefaults());
        layout.unshiftedKeysyms = platform::FakeKeyboardLayout::usLayout();
        // The Jars tab places the clipboard's rows.
        registerClipboardQmlTypes();
    }
    void TearDown() override {
        QLocale::setDefault(previousLocale);
    }

    // Makes the models (the general one reads the login item now) and loads the view.
    bool loadGeneral(platform::LoginItem& item) {
        // The models have to exist before the load, because the view receives raw pointers to them
        // as its initial properties.
        makeModels(item);
        corvana::prepareEngine(fixture.engine());
        AppIconProvider::install(fixture.engine());
        const bool loaded = fixture.load(
            QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/GeneralSettingsView.qml")),
            {{QStringLiteral("general"), QVariant::fromValue<QObject*>(general.get())},
             {QStringLiteral("appearance"), QVariant::fromValue<QObject*>(appearance.get())},
             {QStringLiteral("capture"), QVariant::fromValue<QObject*>(capture.get())},
             {QStringLiteral("hiddenApps"), QVariant::fromValue<QObject*>(hiddenApps.get())},
             {QStringLiteral("recorder"), QVariant::fromValue<QObject*>(recorder.get())},
             {QStringLiteral("width"), 540}});
        // A failed load skips the window work and returns false, leaving the caller to assert on
        // it and print the fixture's errors.
        if (loaded) {
            fixture.window()->resize(540, 1600);
            fixture.settle(20);
        }
        return loaded;
    }
    // Builds the models without loading anything, for tests that bring their own view. Calling it
    // again replaces the earlier models, so a view that still points at them must not be in use.
    void makeModels(platform::LoginItem& item) {
        general = std::make_unique<GeneralSettingsModel>(settings, item);
        appearance = std::make_unique<AppearanceSettingsModel>(settings);
        capture = std::make_unique<ScreenCaptureSettingsModel>(settings, shield);
        hiddenApps = std::make_unique<HiddenAppsSettingsModel>(settings, apps);
        recorder = std::make_unique<HotKeyRecorderModel>(HotKeyRecorderModel::Environment{settings, layout, &center, {}});
    }

    // A missing name is recorded as a test failure, but execution goes on and null is returned.
    // The helpers below use the result directly, so they need a name that exists in the loaded
    // view.
    QQuickItem* item(const char* name) {
        QQuickItem* found = fixture.findItem(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) { return item(name)->property("text").toString(); }
    bool shown(const char* name) { return item(name)->isVisible(); }
    // Clicks the middle of the item, mapped from its own coordinates to the scene because
    // mouseClick expects a window position, then lets the view settle so the caller can check the
    // outcome straight away.
    void click(QQuickItem* target) {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
        fixture.settle();
    }
    void click(const char* name) { click(item(name)); }

    QLocale previousLocale;
    // Declared ahead of the theme, the shield and the models, which are built from it and so have
    // to be destroyed first. The same holds for keys and center below.
    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme{settings};
    platform::FakePanelWindowSystem windows;
    CaptureShield shield{settings, windows};
    platform::FakeInstalledApps apps;
    platform::FakeKeyboardLayout layout;
    platform::FakeGlobalHotKeys keys;
    HotKeyCenter center{keys};
    std::unique_ptr<GeneralSettingsModel> general;
    std::unique_ptr<AppearanceSettingsModel> appearance;
    std::unique_ptr<ScreenCaptureSettingsModel> capture;
    std::unique_ptr<HiddenAppsSettingsModel> hiddenApps;
    std::unique_ptr<HotKeyRecorderModel> recorder;
    // Last on purpose: members are destroyed in reverse order, so the engine and its view go
    // before the models, theme and store they refer to.
    QmlFixture fixture;
};

}  // namespace orbly::test
