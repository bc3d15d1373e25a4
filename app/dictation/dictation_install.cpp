/*
 * Builds the dictation feature and connects its parts through callbacks. install() registers
 * setting defaults and an engine factory, then, given a bus, makes the shared parts in the order
 * they need each other and adds hooks for launch and for the coming and going of the notch
 * controller. The dictation controller comes later from makeController(), which hands it services,
 * a delivery and commands that reach back into those parts. The feature's factory holds the shared
 * parts strongly, so they can outlast a controller; hooks and callbacks that must not extend a
 * life hold weak pointers.
 */
#include "app/dictation/dictation_install.h"

#include "app/dictation/app_context_capture.h"
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/dictation_card_controller.h"
#include "app/dictation/dictation_qml_types.h"
#include "app/dictation/dictation_commands.h"
#include "app/dictation/dictation_controller.h"
#include "app/dictation/dictation_ducking_controller.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_library.h"
#include "app/dictation/dictation_library_host.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_permission_link.h"
#include "app/dictation/dictation_refiner_factory.h"
#include "app/dictation/dictation_settings_install.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/dictation/microphone_authorization.h"
#include "app/dictation/final_text_delivery.h"
#include "app/dictation/recognition_backend_factory.h"
#include "app/dictation/text_inserter.h"
#include "app/dictation/voice_note_router.h"
#include "app/shell/feature_context.h"
#include "app/shell/modifier_key_tap.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/foundation/log_categories.h"
#include "platform/feedback/screen_reader.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "platform/platform.h"

#include <QPointer>

#include <unistd.h>

#include <memory>
#include <utility>

namespace orbly::dictation {

namespace {

// What the app's install makes once for its dictation feature.
struct AppShared {
    // Shared because the launch hook holds it as well as this struct.
    std::shared_ptr<DictationDuckingController> ducking;
    std::unique_ptr<DictationHotKey> hotKey;
    std::unique_ptr<ModifierKeyTap> keyTap;
    // Null without a capture shield (no desktop: no panels).
    std::shared_ptr<DictationCardController> card;
    // The app's dictation library and its windows, made when first asked for.
    std::unique_ptr<DictationLibraryHost> library;
    std::unique_ptr<AppContextCapture> capture;
    // Made from the capture above. Members are destroyed in reverse order, so this one goes before
    // the capture does.
    std::unique_ptr<TextInserter> inserter;
    std::unique_ptr<VoiceNoteRouter> router;
    // Set once the notch controller is made: its notes and its palette registry.
    QPointer<NotchActions> actions;
    NotchController* notch = nullptr;
    // The current controller's delivery (the library's Insert Again goes through it while
    // the feature is on).
    std::weak_ptr<FinalTextDelivery> delivery;
    // Opens the "Set Up Dictation" window.
    std::function<void()> showSetup;
    // What the card, the ears and the peek read while a run listens: the engine's, or one of
    // its own without views.
    std::unique_ptr<DictationLiveState> ownLive;
    // Points at the engine's state or at ownLive. install() sets it before a controller can be
    // made, so makeController() uses it without a check.
    DictationLiveState* live = nullptr;
    // Tells the controller that a shortcut recorder records.
    DictationShortcutRecording recording;
};

// A run's engine on the microphone over the backend the stored choice resolves to; with a
// ducking controller, other audio is lowered while it listens.
std::unique_ptr<DictationEngine> makeMicrophoneEngine(platform::Platform& platform, const Clock& clock,
                                                      DictationDuckingController* ducking,
                                                      DictationPurpose purpose = DictationPurpose::dictation) {
    SettingsStore& settings = platform.settings();
    RecognitionBackendFactory factory = RecognitionBackendFactory::forApp(settings);
    // The choice is resolved anew on every call, so a changed setting takes effect with the next
    // engine that is made, and the purpose can lead to another kind than the stored one.
    const DictationEngineKind kind = DictationEngineSelector::resolve(
        DictationEngineSelector::storedKind(settings), purpose, factory.currentEnvironment());
    // The on-device engine takes over: the user is told why in the settings, the log says so.
    if (const auto notice = factory.externalEngineNotice()) {
        qCWarning(lcDictationEngine).noquote() << *notice;
    }
    CapturingDictationEngine::Environment environment{settings,
                                                      CapturingDictationEngine::microphoneCaptures(platform.audio()),
                                                      microphoneAuthorizationFrom(*platform.permissions().microphone)};
    environment.ducking = ducking;
    // The deleter does nothing: this shared pointer only borrows the clock, which must outlive the
    // engine.
    environment.clock = std::shared_ptr<const Clock>(&clock, [](const Clock*) {});
    return std::make_unique<CapturingDictationEngine>(factory.makeRecognitionBackend(kind), std::move(environment));
}

// Null until the notch controller is made, and again once its actions are destroyed, because the
// QPointer clears itself. Look it up at the time of use and check the result rather than keep it.
PaletteExtensionRegistry* registryOf(AppShared& shared) {
    return shared.actions ? &PaletteExtensionRegistry::of(*shared.actions) : nullptr;
}

// The delivery and the commands are made first because the controller's callbacks capture them;
// they get the controller's pointer only at the end, once it exists. Many callbacks hold plain
// pointers or references into shared, so shared must outlive the controller returned here.
std::unique_ptr<DictationController> makeController(FeatureContext& context, AppShared& shared) {
    platform::Platform& platform = context.platform;
    DictationController::Services services(platform.settings(), context.clock);
    DictationDuckingController* ducking = shared.ducking.get();
    services.makeEngine = [&platform, &clock = context.clock, ducking] {
        return makeMicrophoneEngine(platform, clock, ducking);
    };
    services.hotKey = shared.hotKey.get();
    // Asks the library on each call instead of keeping a dictionary here, so later changes to the
    // library are not missed by a stored copy.
    services.compiledDictionary = [library = shared.library.get()] { return library->library().compiledDictionary(); };
    services.keyTap = shared.keyTap.get();
    services.shortcutRecording = &shared.recording;
    services.permissions = dictationPermissionsOf(context.permissionsObject, mainThreadTimerScheduler());
    services.screenReader = &platform.screenReader();
    services.liveState = shared.live;
    services.card = shared.card;
    // Running programs are derived from the window list: a program without a window does not
    // appear, and one with three windows appears three times. When there is no window list the
    // result is empty.
    services.runningBundleIDs = [&platform] {
        QStringList running;
        if (const auto windows = platform.workspace().windowList()) {
            for (const platform::WindowInfo& window : *windows) {
                // A pid of 0 or less names no process, and the pid is the only thing the lookup
                // below is given.
                if (window.snapshot.ownerPID > 0) {
                    running << platform.installedApps().resolve({window.snapshot.ownerPID, {}, {}, {}}).bundleID;
                }
            }
        }
        return running;
    };
    services.fnKeyHasSystemAction = [] { return ModifierKeyTap::fnKeyHasSystemAction(); };
    services.isScreenLocked = [&platform] { return platform.systemEvents().isScreenLocked(); };
    services.captureTarget = [capture = shared.capture.get()] { return capture->target(); };
    services.makeRefiner = [&settings = platform.settings()](const DictationRequest& request) {
        return makeDictationRefiner(request, settings);
    };
    services.resolveLocale = [&platform](const DictationSettings& settings) {
        return resolvedRunLocale(platform, settings);
    };
    // Without a setup function the service keeps the default it was constructed with instead of
    // being overwritten by an empty one.
    if (shared.showSetup) {
        services.showSetup = shared.showSetup;
    }
    services.needsSpeechRecognition = [&context] { return runNeedsSpeechRecognition(context); };

    FinalTextDelivery::Services deliveryServices(context.clock);
    TextInserter* inserter = shared.inserter.get();
    deliveryServices.insert = [inserter](const QString& text, const DictationTarget& target,
                                         TextInserter::Completion done) { inserter->insert(text, target, std::move(done)); };
    deliveryServices.copyToClipboard = [inserter](const QString& text) { inserter->copyToClipboard(text); };
    deliveryServices.router = shared.router.get();
    deliveryServices.history = &shared.library->history();
    deliveryServices.liveState = shared.live;
    // Calling an empty std::function throws, so a missing beep is replaced by one that does
    // nothing.
    deliveryServices.beep = context.beep ? context.beep : [] {};
    // Copied while services is still filled; it is moved into the controller further down.
    // Controller and delivery thus ask the same capture for their target.
    deliveryServices.captureTarget = services.captureTarget;
    auto delivery = std::make_shared<FinalTextDelivery>(std::move(deliveryServices));
    shared.delivery = delivery;

    DictationCommands::Services commandServices(context.clock);
    commandServices.card = shared.card;
    DictationLibraryHost* library = shared.library.get();
    commandServices.openHistory = [library] { library->showHistoryWindow(); };
    commandServices.openDictionary = [library] { library->showDictionaryWindow(); };
    // This is the chord in force, not the wanted one: while the shortcut is suspended or was
    // refused, registeredSpec() is empty although spec() may hold a chord.
    commandServices.registeredShortcut = [hotKey = shared.hotKey.get()] { return hotKey->registeredSpec(); };
    // The name is looked up by bundle id, so a target without one gives no name, just as no target
    // does.
    commandServices.targetAppName = [capture = shared.capture.get(), &platform]() -> std::optional<QString> {
        const auto app = capture->targetApplication();
        if (!app || app->identity.bundleID.isEmpty()) {
            return std::nullopt;
        }
        return platform.installedApps().displayName(app->identity.bundleID);
    };
    commandServices.openSetup = shared.showSetup;
    auto commands = std::make_shared<DictationCommands>(std::move(commandServices));

    // This callback owns the delivery together with enabledChanged, so the delivery lives as long
    // as the controller's services do. Callbacks stored outside the controller hold it weakly.
    services.deliver = [delivery](DictationDeliveryRequest request,
                                  std::function<void(std::optional<DictationActivity::Phase>)> end) {
        delivery->deliver(std::move(request), std::move(end));
    };
    services.runStarting = [weak = std::weak_ptr<DictationCommands>(commands)] {
        if (const auto commands = weak.lock()) {
            commands->dismissLinkConfirmation(false);
        }
    };
    // Going to sleep dismisses an open link confirmation just as the start of a run does.
    services.willSleep = services.runStarting;
    // Switching off takes back what switching on set up, the insert handler and the palette
    // commands, and also forgets the last inserted text. The registry is looked up on each change,
    // since the notch controller may not have existed when this callback was made; without a
    // registry the palette steps are left out.
    services.enabledChanged = [&shared, delivery, commands](bool enabled) {
        PaletteExtensionRegistry* registry = registryOf(shared);
        if (!enabled) {
            commands->dismissLinkConfirmation(false);
            delivery->forgetLastInserted();
            // With an empty handler the history window's Insert Again falls back to the
            // insertAgain function of its own environment.
            shared.library->setInsertHandler({});
            if (registry) {
                DictationCommands::unregisterFrom(*registry);
            }
            return;
        }
        // While the feature is on, the history's Insert Again types through delivery.
        shared.library->setInsertHandler([weak = std::weak_ptr<FinalTextDelivery>(delivery)](const QString& text) {
            // The library can outlast this delivery. A weak pointer keeps the handler from
            // prolonging the delivery's life, and a call that comes too late does nothing.
            if (const auto delivery = weak.lock()) {
                delivery->insertAgain(text);
            }
        });
        if (registry) {
            DictationCommands::registerIn(*registry, commands);
        }
    };
    // The live state may belong to the engine and outlast the controller, so the two callbacks set
    // on it check that the delivery still exists before they act.
    shared.live->copyLast = [weak = std::weak_ptr<FinalTextDelivery>(delivery)] {
        if (const auto delivery = weak.lock()) {
            delivery->copyLastInserted();
        }
    };
    // The finished dictation's correction opens its entry in the history window.
    shared.live->addCorrection = [weak = std::weak_ptr<FinalTextDelivery>(delivery),
                                                  library](const QUuid& id) {
        // The delivery itself is not needed here; its expiry tells that the controller which set
        // this callback is gone.
        if (!weak.expired()) {
            // The two id types meet as text. QUuid writes braces around the id by default, and
            // they are left off for Uuid to parse.
            library->showHistoryWindow(Uuid::parse(id.toString(QUuid::WithoutBraces).toStdString()));
        }
    };
    services.liveModifierFlags = [&platform] { return platform.keyTap().currentFlags(); };
    // Unknown flags count as no modifier held here, whereas liveModifierFlags above passes the
    // unknown on as an empty optional.
    services.currentModifiers = [&platform] {
        return hotKeyModifiersOf(platform.keyTap().currentFlags().value_or(platform::ModifierFlags{}));
    };
    auto controller = std::make_unique<DictationController>(std::move(services));
    delivery->setController(controller.get());
    commands->setController(controller.get());
    return controller;
}

}  // namespace

// Goes through the table row by row and collects what is set: control with shift gives exactly
// those two. A flag without a row is dropped, and no flags give an empty set.
HotKeyModifiers hotKeyModifiersOf(platform::ModifierFlags flags) {
    using platform::ModifierFlags;
    const std::pair<ModifierFlags, HotKeyModifiers> table[] = {
        {ModifierFlags::control, HotKeyModifiers::control},
        {ModifierFlags::option, HotKeyModifiers::option},
        {ModifierFlags::shift, HotKeyModifiers::shift},
        {ModifierFlags::command, HotKeyModifiers::command},
    };
    HotKeyModifiers modifiers;
    for (const auto& [flag, modifier] : table) {
        if (flags.contains(flag)) {
            modifiers.insert(modifier);
        }
    }
    return modifiers;
}

void install(FeatureContext& context) {
    platform::Platform& platform = context.platform;
    // The app's one ducking controller: a volume a crash left lowered comes back at launch.
    auto ducking = std::make_shared<DictationDuckingController>(platform.audio(), context.clock);
    // Added before the check for a bus below, so the volume is restored even where install()
    // returns early. The hook's own pointer keeps the ducking controller alive until then.
    context.launching.push_back([ducking, &platform] { ducking->restoreLeftoverMarker(platform.settings()); });

    platform.settings().registerDefaults(DictationController::defaultSettings());
    // Other areas' listening (the teleprompter's voice pacing) leaves the call's audio as it is.
    context.makeDictationEngine = [&platform, &clock = context.clock](DictationPurpose purpose) {
        return makeMicrophoneEngine(platform, clock, nullptr, purpose);
    };
    if (!context.bus) {
        // No app around it: the type brings its defaults and makes nothing.
        context.addFeatureType(DictationController::featureType(nullptr));
        return;
    }
    auto shared = std::make_shared<AppShared>();
    if (context.engine) {
        shared->live = &DictationLiveState::of(*context.engine);
    } else {
        shared->ownLive = std::make_unique<DictationLiveState>();
        shared->live = shared->ownLive.get();
    }
    shared->ducking = ducking;
    shared->hotKey = std::make_unique<DictationHotKey>(&platform.hotKeys());
    shared->keyTap = std::make_unique<ModifierKeyTap>(&platform.keyTap());
    context.qmlTypes.push_back(registerDictationQmlTypes);
    if (context.shield) {
        DictationCardController::Environment card;
        card.screens = &platform.screens();
        card.panels = &platform.panels();
        card.shield = context.shield;
        card.engine = context.engine;
        card.live = shared->live;
        shared->card = std::make_shared<DictationCardController>(std::move(card));
        context.controllerMade.push_back([shared](NotchController& notch) { shared->card->setModel(&notch.model()); });
        // The model belongs to the notch controller, so the card closes and lets go of it before
        // that controller goes.
        context.beforeNotchGoes.push_back([shared] {
            shared->card->close();
            shared->card->setModel(nullptr);
        });
    }
    // Must exist before installSettings() below and before any controller is made, since both
    // dereference it unchecked.
    shared->library = std::make_unique<DictationLibraryHost>(DictationLibraryHost::Environment{
        platform, context.clock, context.engine, context.shield, context.permissionsObject, context.beep});
    // Without an accessibility probe the answer stays no. The capture and the inserter get the
    // same check, so they judge the permission alike.
    std::function<bool()> trusted = [] { return false; };
    if (platform::AccessibilityProbe* probe = platform.permissions().accessibility.get()) {
        trusted = accessibilityTrustFrom(*probe);
    }
    shared->capture = std::make_unique<AppContextCapture>(AppContextCapture::Services{
        platform.workspace(), platform.accessibility(), platform.keyPoster(), platform.installedApps(), trusted,
        static_cast<std::int32_t>(::getpid())});
    shared->inserter = std::make_unique<TextInserter>(TextInserter::Services{
        context.bus, *shared->capture, platform.workspace(), platform.accessibility(), platform.clipboard(),
        platform.keyPoster(), platform.installedApps(), platform.settings(), trusted, mainThreadTimerScheduler()});
    VoiceNoteRouter::Services routerServices;
    routerServices.tasks = platform.tasks();
    // There are three answers: nothing when no notch controller or scratchpad is there, otherwise
    // the true or false that addNote() gives. The pointer is weak because shared owns the router
    // that stores this function; a strong one would close a cycle and neither would ever be freed.
    routerServices.addNote = [weak = std::weak_ptr<AppShared>(shared)](const QString& text) -> std::optional<bool> {
        const auto link = weak.lock();
        ScratchpadStore* notes = link && link->notch ? link->notch->services().scratchpad.get() : nullptr;
        if (!notes) {
            return std::nullopt;
        }
        return notes->addNote(text);
    };
    shared->router = std::make_unique<VoiceNoteRouter>(std::move(routerServices));
    // Stored before the feature type is added, because makeController() copies the function into
    // the controller's services and the commands; one set later would not reach them.
    shared->showSetup =
        installSettings(context, *shared->library, *shared->router, *shared->hotKey, shared->recording);
    context.controllerMade.push_back([weak = std::weak_ptr<AppShared>(shared)](NotchController& notch) {
        if (const auto link = weak.lock()) {
            // From here on voice notes can reach the scratchpad, and registryOf() finds the
            // palette registry.
            link->notch = &notch;
            link->actions = &notch.actions();
        }
    });
    // The capture is made above but starts only at launch. If the shared parts are gone by then,
    // the hook does nothing.
    context.launching.push_back([weak = std::weak_ptr<AppShared>(shared)] {
        if (const auto link = weak.lock()) {
            link->capture->start();
        }
    });
    // The controller is made when the hub attaches the feature.
    context.addFeatureType(DictationController::featureType([&context, shared] {
        // The context is held by reference, here and in callbacks of the controller, so it must
        // outlive the feature. The shared parts are held by value, which keeps them alive for as
        // long as this factory or the deferred feature exists, even between two controllers.
        return std::make_unique<DeferredFeature>(Jar::dictation,
                                                 [&context, shared] { return makeController(context, *shared); });
    }));
}

}  // namespace orbly::dictation
