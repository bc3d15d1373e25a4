/*
 * Maps shelf actions to fixed recipes for writing converted images, audio and video. Image formats
 * are described by one table that the string, extension, type and title lookups share, indexed by
 * the enum value. The two plan functions are plain switches that return nothing for actions
 * outside their own group, so a caller can use the result to tell whether an action is an image or
 * a media conversion. Nothing is converted here; the plans are only data.
 */
#include "kit/shelf/export_plan.h"

#include <algorithm>
#include <cstddef>

namespace orbly {
namespace {

struct FormatRow {
    const char16_t* rawValue;
    const char16_t* fileExtension;
    const char16_t* typeIdentifier;
    const char16_t* title;
};

// Rows must stay in the order of ImageFormat, since row() uses the enum value as index without a
// check.
constexpr std::array<FormatRow, 3> kFormats{{
    {u"jpeg", u"jpg", u"public.jpeg", u"JPEG"},
    {u"png", u"png", u"public.png", u"PNG"},
    {u"heic", u"heic", u"public.heic", u"HEIC"},
}};

const FormatRow& row(ImageFormat format) {
    return kFormats[static_cast<std::size_t>(format)];
}

}  // namespace

QString toString(ImageFormat format) {
    return QString::fromUtf16(row(format).rawValue);
}

// Matches the raw value exactly, so "jpeg" is found while "jpg", which is the file extension, and
// "JPEG", the title, are not. Strings made by toString convert back to the same format.
std::optional<ImageFormat> imageFormatFromString(QStringView rawValue) {
    for (const ImageFormat format : kAllImageFormats) {
        if (rawValue == QStringView(row(format).rawValue)) {
            return format;
        }
    }
    return std::nullopt;
}

namespace ImageFormats {

QString fileExtension(ImageFormat format) {
    return QString::fromUtf16(row(format).fileExtension);
}

QString typeIdentifier(ImageFormat format) {
    return QString::fromUtf16(row(format).typeIdentifier);
}

QString title(ImageFormat format) {
    return QString::fromUtf16(row(format).title);
}

}  // namespace ImageFormats

std::optional<ImageExportPlan> ImageExportPlan::plan(ShelfAction action) {
    switch (action) {
    case ShelfAction::compressImage:
        // The only image plan with a size limit and a name suffix; the conversions below keep the
        // pixel size.
        return ImageExportPlan{ImageFormat::jpeg, 0.72, 2560, QStringLiteral("compressed")};
    case ShelfAction::convertToJPEG:
        return ImageExportPlan{ImageFormat::jpeg, 0.9, std::nullopt, std::nullopt};
    case ShelfAction::convertToPNG:
        // PNG is lossless, so there is no quality to set.
        return ImageExportPlan{ImageFormat::png, std::nullopt, std::nullopt, std::nullopt};
    case ShelfAction::convertToHEIC:
        return ImageExportPlan{ImageFormat::heic, 0.8, std::nullopt, std::nullopt};
    default:
        return std::nullopt;
    }
}

// Compares the longer side, so orientation does not matter. With a limit of 2560, 4000 × 3000 and
// 3000 × 4000 both give 2560, while 2560 × 1440 gives none because the comparison is strict.
// Smaller images are thus not scaled up.
std::optional<std::int64_t> ImageExportPlan::targetPixelSize(std::int64_t width, std::int64_t height) const {
    if (maxPixelSize && *maxPixelSize < std::max(width, height)) {
        return maxPixelSize;
    }
    return std::nullopt;
}

std::optional<MediaExportPlan> MediaExportPlan::plan(ShelfAction action) {
    // Video-to-audio and AAC conversion share preset, file type and extension; only the title
    // shown differs.
    const auto m4a = [](const char* title) {
        return MediaExportPlan{Method::exportSession(QStringLiteral("AVAssetExportPresetAppleM4A")),
                               QStringLiteral("com.apple.m4a-audio"), QStringLiteral("m4a"), std::nullopt,
                               QString::fromLatin1(title)};
    };
    switch (action) {
    case ShelfAction::videoToMP4:
        return MediaExportPlan{Method::exportSession(QStringLiteral("AVAssetExportPresetHighestQuality")),
                               QStringLiteral("public.mpeg-4"), QStringLiteral("mp4"), std::nullopt,
                               QStringLiteral("MP4")};
    case ShelfAction::videoToHEVC:
        return MediaExportPlan{Method::exportSession(QStringLiteral("AVAssetExportPresetHEVCHighestQuality")),
                               QStringLiteral("com.apple.quicktime-movie"), QStringLiteral("mov"),
                               QStringLiteral("HEVC"), QStringLiteral("HEVC")};
    case ShelfAction::videoToAudio:
        return m4a("M4A");
    case ShelfAction::audioToAAC:
        return m4a("AAC");
    case ShelfAction::audioToWAV:
        // WAV samples are stored little-endian and AIFF samples big-endian, hence the opposite
        // flags in these two cases.
        return MediaExportPlan{Method::linearPCM(false), QStringLiteral("com.microsoft.waveform-audio"),
                               QStringLiteral("wav"), std::nullopt, QStringLiteral("WAV")};
    case ShelfAction::audioToAIFF:
        return MediaExportPlan{Method::linearPCM(true), QStringLiteral("public.aiff-audio"), QStringLiteral("aiff"),
                               std::nullopt, QStringLiteral("AIFF")};
    default:
        return std::nullopt;
    }
}

}  // namespace orbly
