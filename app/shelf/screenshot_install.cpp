/*
 * Wires the screenshot stager and its peek card to the app's services. The peek's environment is
 * filled first and moved into its controller, which then moves into the stager's environment, so
 * the returned stager owns both. Store, screens, panels and settings are passed as plain pointers
 * and must outlive it.
 */
#include "app/shelf/screenshot_install.h"

#include "app/shelf/screenshot_peek_controller.h"
#include "app/shelf/screenshot_stager.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_look.h"
#include "platform/platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orbly::shelf {

std::unique_ptr<AppScreenshotStager> makeScreenshotStager(FeatureContext& context, AppShelfStore& store,
                                                          std::function<ShelfInteraction*(QObject*)> makeInteraction) {
    platform::Platform& platform = context.platform;
    ScreenshotPeekController::Environment peek;
    peek.store = &store;
    if (NotchLook* look = context.look) {
        peek.haptic = [look](platform::HapticPattern pattern) { look->performHaptic(pattern); };
    }
    // An empty beep becomes one that does nothing, so the peek can call it without a check.
    peek.beep = context.beep ? context.beep : [] {};
    // The image and the file's URL in one write, image first.
    peek.writeClipboard = [](const ScreenshotPeekController::ClipboardFormats& formats) {
        auto* mime = new QMimeData;
        for (const auto& [format, bytes] : formats) {
            mime->setData(format, bytes);
        }
        // The clipboard takes ownership of the mime data.
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    };
    peek.screens = &platform.screens();
    peek.panels = &platform.panels();
    peek.shield = context.shield;
    peek.engine = context.engine;
    peek.makeInteraction = std::move(makeInteraction);

    AppScreenshotStager::Environment stager;
    stager.store = &store;
    stager.settings = &platform.settings();
    // The empty deleter makes this a borrowed pointer: the context keeps the clock and must
    // outlive the stager.
    stager.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
    stager.peek = std::make_unique<ScreenshotPeekController>(std::move(peek));
    return std::make_unique<AppScreenshotStager>(std::move(stager));
}

}  // namespace orbly::shelf
