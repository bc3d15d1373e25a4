#include "app/shelf/shelf_app_converters.h"

#include "app/shelf/shelf_image_conversions.h"
#include "app/shelf/shelf_media_export.h"
#include "platform/text_recognition/text_recognition.h"

namespace orbly {

ShelfConverters shelfAppConverters() {
    ShelfConverters converters;
    // A started picture conversion runs to its end: it has no point to stop at.
    converters.convertImage = [](const QString& item, const ImageExportPlan& plan,
                                 const std::filesystem::path& temporary, ShelfCancelToken&) {
        return ShelfImageConversions::convertImage(item, plan, temporary);
    };
    // Recognition has no point to stop at either.
    converters.recognizeFileText = [](const QString& item, ShelfCancelToken&) {
        return platform::recognizeImageFile(item, {.level = platform::TextRecognitionOptions::Level::accurate});
    };
    converters.makePDF = &ShelfImageConversions::makePDF;
    converters.exportPDFPages = &ShelfImageConversions::exportPDFPages;
    converters.exportMedia = [](const QString& item, const MediaExportPlan& plan,
                                const std::filesystem::path& temporary, ShelfCancelToken& token,
                                const ShelfConversionProgress& progress) {
        return ShelfMediaExport::exportMedia(item, plan, temporary, token, progress);
    };
    return converters;
}

}  // namespace orbly
