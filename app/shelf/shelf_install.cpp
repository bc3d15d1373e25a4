#include "app/shelf/shelf_install.h"

#include "app/shelf/shelf_store.h"
#include "app/shell/feature_context.h"
#include "kit/activities/drive_filter.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/user_name.h"
#include "platform/platform.h"

namespace orbly::shelf {

void install(FeatureContext& context) {
    context.services[ServiceSlot::shelf] = [&context](NotchServices& services) {
        AppShelfStore::Environment shelf;
        if (const auto folder = appFolder()) {
            shelf.dataFolder = folder->parent_path();
        }
        shelf.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
        shelf.volumeRoots = DriveFilter::mountRoots(currentUserName());
        shelf.clipboard = &context.platform.clipboard();
        services.shelf = std::make_unique<AppShelfStore>(std::move(shelf));
    };
}

}  // namespace orbly::shelf
