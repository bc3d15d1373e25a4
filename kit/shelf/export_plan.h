#pragma once

#include "kit/shelf/shelf_action.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace orbly {

// Output encodings of image conversions; the raw value is the case name.
enum class ImageFormat { jpeg, png, heic };

inline constexpr std::array<ImageFormat, 3> kAllImageFormats = {ImageFormat::jpeg, ImageFormat::png,
                                                                ImageFormat::heic};

QString toString(ImageFormat format);
std::optional<ImageFormat> imageFormatFromString(QStringView rawValue);

namespace ImageFormats {
QString fileExtension(ImageFormat format);   // "jpg", "png", "heic"
QString typeIdentifier(ImageFormat format);  // "public.jpeg", …
QString title(ImageFormat format);           // "JPEG", …; not localised
}  // namespace ImageFormats

// How an image conversion writes its output.
struct ImageExportPlan {
    ImageFormat format = ImageFormat::jpeg;
    // Lossy quality 0…1; none for lossless output.
    std::optional<double> quality;
    // Longest side in pixels; none keeps the size.
    std::optional<std::int64_t> maxPixelSize;
    // Added to the output name as " (suffix)".
    std::optional<QString> suffix;

    // The plans of compressImage and convertToJPEG/PNG/HEIC; none for other actions.
    static std::optional<ImageExportPlan> plan(ShelfAction action);
    // The longest side to scale to: the limit when the image exceeds it, else none.
    std::optional<std::int64_t> targetPixelSize(std::int64_t width, std::int64_t height) const;

    bool operator==(const ImageExportPlan&) const = default;
};

// How an audio or video conversion writes its output. Presets and file types are the
// identifiers of the platform's media export, passed on unchanged for the app to map.
struct MediaExportPlan {
    struct Method {
        enum class Kind { exportSession, linearPCM };
        Kind kind = Kind::exportSession;
        QString preset;          // exportSession
        bool bigEndian = false;  // linearPCM

        static Method exportSession(QString preset) { return {Kind::exportSession, std::move(preset), false}; }
        static Method linearPCM(bool bigEndian) { return {Kind::linearPCM, {}, bigEndian}; }

        bool operator==(const Method&) const = default;
    };

    Method method;
    QString fileType;
    QString fileExtension;
    std::optional<QString> suffix;
    QString formatTitle;

    // The plans of videoToMP4 … audioToAIFF; none for other actions.
    static std::optional<MediaExportPlan> plan(ShelfAction action);

    bool operator==(const MediaExportPlan&) const = default;
};

}  // namespace orbly
