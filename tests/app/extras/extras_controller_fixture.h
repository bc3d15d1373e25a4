/*
 * Assembles an extras controller that tests can drive without a desktop, and offers a scope that
 * records Qt warnings. The ControllerFixture constructor registers the default settings, builds
 * the overlay, the snippet store and the translate command, and creates the controller last, since
 * it is handed pointers to them. A test then changes settings or fakes and reads the effects
 * through the helpers and public members. The snippet store and the translate command share one
 * message list, so their messages stand in the order they were sent.
 */
#pragma once

#include "app/extras/extras_color_picker.h"
#include "app/extras/extras_controller.h"
#include "app/extras/extras_hot_key.h"
#include "app/extras/extras_pasteboard.h"
#include "app/extras/extras_snippet_store.h"
#include "app/extras/extras_translate_command.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/extras/extras_defaults.h"
#include "kit/notch/notch_message.h"
#include "platform/clipboard/key_poster.h"
#include "platform/feedback/screen_reader.h"
#include "platform/input/fake_global_hot_keys.h"
#include "tests/app/extras/extras_fixture.h"
#include "tests/app/extras/translation_fakes.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace orbly::testing {

// Warnings logged while it lives.
struct WarningLog {
    WarningLog() {
        // The list is static and outlives each log, so warnings from an earlier one have to be
        // cleared.
        lines().clear();
        // Qt takes a plain function pointer, so the lambda can't capture and the state lives in
        // statics. Only one log may live at a time: a second would save this handler as the
        // previous one, and the original would never come back.
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // Messages of other types are dropped while the log lives, as nothing is passed on to
            // the previous handler.
            if (type == QtWarningMsg) {
                lines().append(message);
            }
        });
    }
    ~WarningLog() { qInstallMessageHandler(previous()); }
    static QStringList& lines() {
        static QStringList list;
        return list;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

// The extras controller over fake hot keys, clipboard, keys, sampler and translator, with
// a real overlay and registry and a manual clock.
struct ControllerFixture : OverlayFixture {
    ControllerFixture() {
        // Done before the objects below are built on these settings, so the defaults are there
        // from the start.
        settings.registerDefaults(ExtrasDefaults::registrationDefaults());
        make(false);
        // Only English to Spanish is offered, and text is detected as English. The preferred
        // language starts as de-DE, which has no mode here, so a test can change either side.
        apertium->modes = {QStringLiteral("eng-spa")};
        detector->language = QStringLiteral("en");
        ExtrasSnippetStore::Environment store;
        store.settings = &settings;
        store.pasteboard = &pasteboard;
        store.clipboard = &clipboard;
        store.keys = &keys;
        store.scheduler = clock.scheduler();
        store.showMessage = [this](const NotchMessage& message) { messages.push_back(message); };
        snippets = std::make_unique<ExtrasSnippetStore>(std::move(store));

        ExtrasTranslateCommand::Environment translate;
        translate.settings = &settings;
        translate.pasteboard = &pasteboard;
        translate.keys = &keys;
        // Reads the member on each call, so a test can change the languages after construction.
        translate.preferredLanguages = [this] { return preferredLanguages; };
        translate.showMessage = [this](const NotchMessage& message) { messages.push_back(message); };
        translate.services.apertium = apertium;
        translate.services.detector = detector;
        // Runs the task on the calling thread before returning, which keeps translation tests free
        // of waiting.
        translate.services.background = [](std::function<void()> task) { task(); };
        translate.scheduler = clock.scheduler();
        translator = std::make_unique<ExtrasTranslateCommand>(std::move(translate));

        ExtrasController::Services services;
        services.settings = &settings;
        services.overlay = overlay.get();
        services.hotKey = &hotKey;
        services.snippets = snippets.get();
        services.picker = &picker;
        services.translator = translator.get();
        services.extensions = [this] { return &registry; };
        services.translationAvailable = [this] { return apertium->present; };
        controller = std::make_unique<ExtrasController>(std::move(services));
    }
    ~ControllerFixture() {
        // The controller holds a raw pointer to the overlay and must go first. The overlay belongs
        // to the base and would otherwise outlive all the members declared here.
        controller.reset();
        overlay.reset();
    }

    // Writes the stored setting and doesn't call the controller, so a test covers the way from the
    // setting to its effect.
    void setTool(ExtraTool tool, bool on) { settings.setValue(enabledKey(tool), on); }
    QStringList paletteIDs() const {
        QStringList ids;
        for (const PaletteItem& item : registry.items()) {
            ids.append(item.id);
        }
        return ids;
    }
    QStringList messageTitles() const {
        QStringList titles;
        for (const NotchMessage& message : messages) {
            titles.append(message.title());
        }
        return titles;
    }

    // The order of the members matters: hotKey, pasteboard and picker are each initialised from
    // members above them.
    platform::FakeGlobalHotKeys globalKeys;
    ExtrasHotKey hotKey{globalKeys};
    platform::FakeSystemClipboard clipboard;
    platform::FakeKeyPoster keys;
    platform::FakeWorkspace workspace;
    ExtrasPasteboard pasteboard{{&clipboard, &keys, &workspace, clock.scheduler(), 1}};
    platform::FakeColorSampler sampler;
    platform::FakeScreenReader reader;
    // No message callback is given here, so the picker's messages don't appear in the list below.
    ExtrasColorPicker picker{{&sampler, &pasteboard, &settings, &reader}};
    PaletteExtensionRegistry registry;
    // Shared with the translate command, so changes a test makes through this pointer reach the
    // command too.
    std::shared_ptr<FakeApertium> apertium = std::make_shared<FakeApertium>();
    std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
    QStringList preferredLanguages{QStringLiteral("de-DE")};
    std::vector<NotchMessage> messages;
    std::unique_ptr<ExtrasSnippetStore> snippets;
    std::unique_ptr<ExtrasTranslateCommand> translator;
    std::unique_ptr<ExtrasController> controller;
};

}  // namespace orbly::testing
