/*
 * Decides which new files belong on the shelf as screenshots or recordings, working on path texts
 * alone without touching the disk. The caller first turns the location setting into a folder, then
 * passes that folder with each new file to the staging test. The test runs its cheap exclusions
 * first and lets either the capture mark or a known name beginning settle the rest. Nothing is
 * kept between calls except the constant name list.
 */
#include "kit/shelf/screenshot_staging.h"

#include "kit/foundation/qstring_text.h"
#include "kit/shelf/shelf_output_naming.h"
#include "kit/shelf/shelf_path.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace orbly::ScreenshotStaging {
namespace {

constexpr std::array<const char16_t*, 10> kAcceptedExtensions{u"png",  u"jpg", u"jpeg", u"heic", u"tiff",
                                                               u"tif",  u"gif", u"pdf",  u"mov",  u"mp4"};

QString lowerExtension(QStringView path) {
    return text::lowercased(ShelfOutputNaming::pathExtension(path));
}

}  // namespace

const QStringList& namePrefixes() {
    static const QStringList prefixes{
        QStringLiteral("screenshot"), QStringLiteral("screen shot"), QStringLiteral("screen recording"),
        QStringLiteral("quillbay"),   QStringLiteral("cleanshot"),
    };
    return prefixes;
}

QString folder(const std::optional<QString>& setting, const QString& home) {
    const QString fallback = ShelfPath::standardized(QString(home + QStringLiteral("/Desktop")));
    if (!setting) {
        return fallback;
    }
    QString value = text::trimmed(*setting);
    if (value.isEmpty()) {
        return fallback;
    }
    // The URL is decoded first, so %20 becomes a space, and the result still passes the "~" and
    // absolute checks below.
    if (value.startsWith(QLatin1String("file://"))) {
        const QUrl url(value);
        if (url.isValid()) {
            value = url.path(QUrl::FullyDecoded);
        }
    }
    // With home "/home/a", "~/Shots" becomes "/home/a/Shots"; "~bob" is not expanded and so ends
    // at the fallback.
    if (value == u"~") {
        value = home;
    } else if (value.startsWith(QLatin1String("~/"))) {
        value = home + u'/' + value.sliced(2);
    }
    if (!value.startsWith(u'/')) {
        return fallback;
    }
    return ShelfPath::standardized(value);
}

bool shouldStage(QStringView path, QStringView folderPath, bool isScreenCapture, std::optional<double> created,
                 double maxAge, double now) {
    const QString standardized = ShelfPath::standardized(path);
    if (ShelfPath::parent(standardized) != ShelfPath::standardized(folderPath)) {
        return false;
    }
    const QString name = ShelfPath::lastComponent(standardized);
    if (name.startsWith(u'.')) {
        return false;
    }
    const QString extension = lowerExtension(name);
    if (std::none_of(kAcceptedExtensions.cbegin(), kAcceptedExtensions.cend(),
                     [&](const char16_t* accepted) { return extension == QStringView(accepted); })) {
        return false;
    }
    // An unknown creation time skips the age test, and a file exactly `maxAge` seconds old still
    // passes.
    if (created && now - *created > maxAge) {
        return false;
    }
    // The mark replaces only the name test; folder, hidden, extension and age rules have already
    // applied.
    if (isScreenCapture) {
        return true;
    }
    const QString lowerName = text::lowercased(name);
    return std::any_of(namePrefixes().cbegin(), namePrefixes().cend(),
                       [&](const QString& prefix) { return lowerName.startsWith(prefix); });
}

bool isRecording(QStringView path) {
    const QString extension = lowerExtension(path);
    return extension == u"mov" || extension == u"mp4";
}

}  // namespace orbly::ScreenshotStaging
