/*
 * Builds the short texts that report a size change and a count of items with their total size.
 * Both write sizes through one helper, so they follow the same locale and style.
 */
#include "kit/shelf/byte_delta.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"

#include <cmath>

namespace orbly::ByteDelta {
namespace {

QString size(std::int64_t bytes) {
    return IcuFormat::fileByteCount(bytes, L10n::bundle()->locale());
}

}  // namespace

QString text(std::int64_t before, std::int64_t after) {
    const QString sizes = size(before) + QStringLiteral(" \u2192 ") + size(after);
    // Leaves before the division below, which needs a size above zero.
    if (before < 1) {
        return sizes;
    }
    const double percent =
        std::round((static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(before) * 100);
    // The sign follows the rounded value, so a change of under half a percent shows as "±0".
    const QString sign = percent > 0 ? QStringLiteral("+") : percent < 0 ? QStringLiteral("\u2212") : QStringLiteral("\u00B1");
    return sizes + QStringLiteral(" (") + sign + QString::number(saturatingInt64(std::fabs(percent))) +
           QStringLiteral(" %)");
}

QString summary(const QString& title, std::int64_t count, std::optional<std::int64_t> bytes) {
    const QString items = count == 1 ? L10n::string(QStringLiteral("1 item"))
                                     : L10n::format(QStringLiteral("%lld items"), {static_cast<long long>(count)});
    QString result = title + u' ' + items;
    if (bytes) {
        result += QStringLiteral(" \u00B7 ") + size(*bytes);
    }
    return result;
}

}  // namespace orbly::ByteDelta
