#include "kit/activities/download_activity.h"

#include "kit/activities/canonical_text.h"
#include "kit/foundation/c_number.h"

#include <algorithm>
#include <cmath>

namespace orbly {

std::optional<double> clampedFraction(std::optional<double> value) {
    if (!value || std::isnan(*value)) {
        return std::nullopt;
    }
    return std::clamp(*value, 0.0, 1.0);
}

std::int64_t wholePercentDown(double fraction) {
    if (!std::isfinite(fraction)) {
        return 0;
    }
    // The product can land a hair off the whole number the fraction stands for; settle
    // on the per cent whose own fraction is the last one not above the given one.
    double percent = std::floor(fraction * 100);
    if ((percent + 1) / 100 <= fraction) {
        percent += 1;
    } else if (percent / 100 > fraction) {
        percent -= 1;
    }
    return saturatingInt64(percent);
}

DownloadActivity::DownloadActivity(QString id, QString name, std::optional<double> fraction, std::int64_t bytes)
    : id(std::move(id)), name(std::move(name)), fraction(clampedFraction(fraction)), bytes(std::max<std::int64_t>(bytes, 0)) {}

bool DownloadActivity::operator==(const DownloadActivity& other) const {
    return canonical::equal(id, other.id) && canonical::equal(name, other.name) && fraction == other.fraction &&
           bytes == other.bytes;
}

}  // namespace orbly
