/*
 * Compares a render with a stored picture and reports the result as text. The comparison runs only
 * after both pictures are known to have the same size, which the pixel loop relies on since it
 * takes its bounds from the first one.
 */
#include "tests/support/reference_image.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>

namespace orbly::test {

double differingShare(const QImage& a, const QImage& b, int threshold) {
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The worst channel decides, alpha included: if only green differs, 10 against 40, d
            // is 30 and exceeds a threshold of 24.
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > threshold) {
                ++differing;
            }
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

QString compareWithReference(const QImage& fresh, const QString& folder, const QString& fileName,
                             const char* updateVariable) {
    const QDir references(folder);
    // Being set is enough, whatever the value, so even 0 rewrites the reference.
    if (qEnvironmentVariableIsSet(updateVariable)) {
        QDir().mkpath(references.path());
        return fresh.save(references.filePath(fileName)) ? QString()
                                                         : QStringLiteral("cannot write ") + fileName;
    }
    const QImage reference = QImage(references.filePath(fileName)).convertToFormat(QImage::Format_ARGB32);
    // Converting a null image gives a null image, so this check still catches a file that did not
    // load.
    if (reference.isNull()) {
        return QStringLiteral("missing %1 (render with %2=1)").arg(fileName, QString::fromLatin1(updateVariable));
    }
    if (reference.size() != fresh.size()) {
        return QStringLiteral("%1 has another size").arg(fileName);
    }
    const double share = differingShare(fresh.convertToFormat(QImage::Format_ARGB32), reference, 24);
    // The limit itself fails: in a 100 by 100 picture 19 differing pixels pass and 20 do not.
    if (share >= 0.002) {
        return QStringLiteral("%1 differs in %2 % of its pixels").arg(fileName).arg(share * 100, 0, 'f', 2);
    }
    return {};
}

}  // namespace orbly::test
