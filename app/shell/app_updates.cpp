/*
 * Connects the update checker to the app. frameworkMaker() returns a function that builds the
 * checker from the settings, the info table and the seams; start() hands that function to the
 * updater, then starts it with the feed to use. The checker is built only when the function is
 * called.
 */
#include "app/shell/app_updates.h"

#include "app/shell/app_links.h"
#include "app/shell/settings_update_storage.h"

#include "corvana/updates/corvana_updater.h"
#include "corvana/updates/https_feed_fetcher.h"
#include "corvana/updates/update_feed.h"
#include "corvana/updates/update_windows.h"

namespace orbly::AppUpdates {

corvana::UpdateFrameworkMaker frameworkMaker(SettingsStore& settings, const QVariantMap& info, Seams seams) {
    // The table and the seams are copied into the function, but the settings are held by reference
    // and must outlive it.
    return [&settings, info, seams](const corvana::FeedURLDelegate& feed, corvana::GentleReminderDelegate& ui) {
        corvana::FeedUpdateFramework::Options options;
        options.appName = QStringLiteral("Orbly");
        options.shortVersion = info.value(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")).toString();
        // The build version falls back to the short one, so with neither entry both are "1.0".
        options.buildVersion = info.value(QStringLiteral("CFBundleVersion"), options.shortVersion).toString();
        options.publicKey =
            corvana::UpdaterSetup::publicKey(info.value(QLatin1String(corvana::kPublicKeyEntry))).value_or(QByteArray());
        options.storage = std::make_unique<SettingsUpdateStorage>(settings);
        options.fetcher = seams.fetcher ? seams.fetcher() : std::make_unique<corvana::HttpsFeedFetcher>();
        options.windows = seams.windows ? seams.windows() : std::make_unique<corvana::WidgetUpdateWindows>();
        // An unset timer or deadline leaves what the options hold by default.
        if (seams.timer) {
            options.timer = seams.timer();
        }
        if (seams.deadline) {
            options.deadline = seams.deadline();
        }
        return std::make_unique<corvana::FeedUpdateFramework>(feed, ui, std::move(options));
    };
}

void start(corvana::CorvanaUpdater& updater, SettingsStore& settings, const QVariantMap& info, Seams seams) {
    updater.setFrameworkMaker(frameworkMaker(settings, info, std::move(seams)));
    std::optional<QUrl> feed;
    // The entry's presence decides, not its value: when it is there, `feed` stays empty and the
    // website is not consulted.
    if (!info.contains(QLatin1String(corvana::kFeedURLEntry))) {
        if (const std::optional<QUrl> site = AppLinks::website(info)) {
            feed = corvana::CorvanaUpdateFeed::url(QStringLiteral("orbly"), corvana::CorvanaUpdateFeed::endpoint(*site));
        }
    }
    updater.start(feed, info);
}

}  // namespace orbly::AppUpdates
