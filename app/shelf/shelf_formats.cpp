/*
 * Opens the formats module on first use and hands out its table of functions. A successful open is
 * kept in a static pointer behind a mutex, while a failure is returned as text and leaves that
 * pointer null.
 */
#include "app/shelf/shelf_formats.h"

#include "platform/modules/feature_module.h"

#include <mutex>

namespace orbly::ShelfFormats {

std::expected<const ShelfFormatFunctions*, QString> functions() {
    static std::mutex lock;
    static const ShelfFormatFunctions* loaded = nullptr;
    const std::lock_guard guard(lock);
    if (loaded != nullptr) {
        return loaded;
    }
    // The module stays for the process's life: its documents and pictures carry its code.
    auto module = platform::FeatureModule::open(QStringLiteral("orbly-shelf-formats"));
    if (!module) {
        return std::unexpected(module.error());
    }
    using Table = const ShelfFormatFunctions*();
    Table* table = (*module)->function<Table>("orbly_shelf_formats");
    if (table == nullptr) {
        return std::unexpected((*module)->path() + QStringLiteral(" has no orbly_shelf_formats: reinstall Orbly."));
    }
    loaded = table();
    return loaded;
}

std::unique_ptr<ShelfPdfDocument> openPdf(const QString& path, bool forExport) {
    auto formats = functions();
    // A module that cannot be opened gives null here and its message is dropped; otherwise the
    // caller owns the pointer the module returns.
    return std::unique_ptr<ShelfPdfDocument>(formats ? (*formats)->openPdf(path, forExport) : nullptr);
}

}  // namespace orbly::ShelfFormats
