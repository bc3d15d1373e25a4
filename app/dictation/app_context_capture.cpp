/*
 * Finds the application that dictation is aimed at and describes it by bundle id, name, pid and,
 * for browsers, the host of the page. The frontmost application is used unless it is this app
 * itself; then the last other one seen takes its place. That memory is filled between start() and
 * stop() by the workspace's activation signal.
 */
#include "app/dictation/app_context_capture.h"

#include "platform/clipboard/key_poster.h"
#include "platform/observers/app_identity.h"

#include <QUrl>

namespace orbly {

AppContextCapture::AppContextCapture(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

// An application without a pid is never taken for our own.
bool AppContextCapture::isOwn(const platform::RunningApplication& app) const {
    return app.pid && *app.pid == services_.ownPid;
}

void AppContextCapture::start() {
    if (observer_) {
        return;
    }
    // Seeds the memory with the application already in front, which sends no activation signal
    // until it is next activated. The early return above keeps a second start() from connecting
    // twice.
    if (auto front = services_.workspace.frontmostApplication(); front && !isOwn(*front)) {
        lastOtherApp_ = std::move(front);
    }
    observer_ = connect(&services_.workspace, &platform::Workspace::didActivateApplication, this,
                        &AppContextCapture::activated);
}

void AppContextCapture::stop() {
    if (observer_) {
        disconnect(observer_);
    }
    observer_ = {};
    lastOtherApp_.reset();
}

void AppContextCapture::activated() {
    if (auto front = services_.workspace.frontmostApplication(); front && !isOwn(*front)) {
        lastOtherApp_ = std::move(front);
    }
}

// Asks the workspace afresh on each call. A remembered application whose process has ended gives
// nullopt.
std::optional<platform::RunningApplication> AppContextCapture::targetApplication() {
    if (auto front = services_.workspace.frontmostApplication(); front && !isOwn(*front)) {
        return front;
    }
    // A remembered app without a pid cannot be checked; it counts as still running.
    if (lastOtherApp_ && (!lastOtherApp_->pid || services_.keys.isRunning(*lastOtherApp_->pid))) {
        return lastOtherApp_;
    }
    return std::nullopt;
}

DictationContext AppContextCapture::context() {
    return contextOf(targetApplication());
}

// One lookup serves both halves, so the context and the application cannot disagree. The context
// is built before `app` is moved from.
DictationTarget AppContextCapture::target() {
    auto app = targetApplication();
    DictationContext context = contextOf(app);
    return DictationTarget{std::move(context), std::move(app)};
}

DictationContext AppContextCapture::contextOf(const std::optional<platform::RunningApplication>& app) {
    if (!app) {
        return DictationContext::unknown();
    }
    const std::optional<QString> bundleID =
        app->identity.bundleID.isEmpty() ? std::nullopt : std::optional(app->identity.bundleID);
    std::optional<QString> host;
    // The tests run from cheap to costly; the accessibility tree is read only for a browser with a
    // pid, once access is granted.
    if (DictationAppCategories::isBrowser(bundleID) && app->pid && services_.accessibilityTrusted &&
        services_.accessibilityTrusted()) {
        host = browserHost(*app->pid);
    }
    std::optional<QString> name;
    if (bundleID) {
        name = services_.apps.displayName(*bundleID);
    }
    return DictationAppCategories::context(bundleID, name, app->pid, host, overrides ? overrides() : DictationCategoryOverrides{});
}

// Climbs from the focused element through its parents, reading at most hostWalkLimit elements. A
// web document without a usable URL lets the climb go on; one whose URL has no host, such as a
// local file, ends it with nullopt.
std::optional<QString> AppContextCapture::browserHost(std::int32_t pid) {
    const platform::AccessibilityCallTimeout timeout(readTimeout);
    auto& client = services_.accessibility;
    const auto application = client.application(pid);
    if (!application) {
        return std::nullopt;
    }
    auto element = client.focusedElement(*application);
    for (int read = 0; element && read < hostWalkLimit; ++read) {
        if (client.role(*element) == platform::kAccessibleRoleDocumentWeb) {
            if (const auto url = urlAttribute(*element)) {
                if (url->host().isEmpty()) {
                    return std::nullopt;
                }
                return DictationAppCategories::normalizedHost(url->host());
            }
        }
        element = client.parent(*element);
    }
    return std::nullopt;
}

// "URI" is read only when "DocURL" is absent; a "DocURL" that does not parse gives nullopt without
// trying the other.
std::optional<QUrl> AppContextCapture::urlAttribute(const platform::AccessibleElement& element) {
    auto address = services_.accessibility.documentAttribute(element, QStringLiteral("DocURL"));
    if (!address) {
        address = services_.accessibility.documentAttribute(element, QStringLiteral("URI"));
    }
    if (!address) {
        return std::nullopt;
    }
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace orbly
